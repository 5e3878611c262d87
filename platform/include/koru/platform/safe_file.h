// Creating the files we write, safely in folders that other users may share
// (/tmp, a scratch folder named in the environment, a settings value).
// Nothing is ever opened through a symbolic link; a file already at the path
// is only written when it is a regular file of ours with no other names; a
// folder that others may write to is used only when it has the sticky bit
// (so that nobody can rename or remove our files in it). Every refusal says
// which path was refused and why.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace koru::platform {

// A descriptor open on a file created or checked here, or -1 with a message
// that names the path. errno is kept from the failing call; a refusal of
// what is there sets EPERM (EEXIST when a new file was asked for).
struct SafeFile {
  int fd = -1;
  std::string error;
  explicit operator bool() const { return fd >= 0; }
};

// A message naming FOLDER when files must not be created in it: missing,
// not a folder, or writable by group or others without the sticky bit.
std::optional<std::string> refuse_folder(const std::string& folder);

// The message when PATH, already there, must not be written: a symbolic
// link, not a regular file, owned by another user, or with further names.
std::optional<std::string> refuse_existing(const std::string& path);

enum class Existing {
  kRefuse,  // only a new file will do
  kReuse,   // a file of ours already there is opened in place (not emptied)
};

// Opens PATH for ACCESS (O_WRONLY or O_RDWR), creating it with MODE (less
// the umask) when missing, after checking its folder. O_CLOEXEC always.
SafeFile create_file(const std::string& path, int access, int mode, Existing existing);

// A working file at PATH for this process alone (read and write, mode 0600):
// created new, or a file of ours that an earlier run left there taken over
// and emptied once its lock is held. Nothing is opened through a link or
// when someone else owns it. A descriptor, or -1 with errno: EACCES when
// another process holds the file, EPERM when what is there or its folder is
// refused (traced, with USE naming what the file is for).
int open_private_work_file(const std::string& path, const char* use);

// A file written whole: the bytes go to a fresh file of ours in the same
// folder, which commit() renames over PATH, so that nothing at PATH is ever
// written through and a reader never sees half a file. What is at PATH
// already must pass refuse_existing. Not committed, the fresh file is
// removed.
class ReplacingFile {
 public:
  explicit ReplacingFile(std::string path, int mode = 0666);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }
  // The errno of the failure: EPERM for a refusal, ENOSPC, EACCES, ...
  int error_code() const { return error_code_; }
  // Writes go to the fresh file (a stream in the failed state when !ok()).
  std::ostream& stream();
  // Flushes, closes and renames; false with error() when anything failed.
  bool commit();

 private:
  void discard();
  void fail(std::string message, int code);
  std::string path_, temp_, error_;
  int error_code_ = 0;
  int fd_ = -1;
  std::unique_ptr<std::streambuf> buffer_;
  std::unique_ptr<std::ostream> stream_;
};

// BYTES written whole to PATH as ReplacingFile does; false with ERROR (when
// given) naming the path.
bool write_file_replacing(const std::string& path, std::string_view bytes,
                          std::string* error = nullptr, int mode = 0666);

}  // namespace koru::platform
