// Whole-file reads and atomic replacement, for the small text files of the
// platform layer (profiles and settings).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace koru::platform::detail {

// Profile files are small; anything larger is not one of ours and is read only
// up to this size (and never rewritten).
inline constexpr std::size_t kMaxProfileBytes = 16u << 20;

enum class ReadStatus { kOk, kMissing, kUnreadable, kTooLarge };

// Reads a regular file (never a FIFO or a device, which could block or never
// end). OUT receives at most LIMIT bytes; kTooLarge when the file is longer.
ReadStatus read_small_file(const std::string& path, std::size_t limit, std::string& out);

// Replaces PATH with DATA: written to a temporary file beside it, synced and
// renamed over it, so that readers see either the old or the new contents.
// A symbolic link is followed, so that the file it names is replaced. The
// old file's permission bits are kept; a new file gets 0666 less the umask.
bool replace_file(const std::string& path, std::string_view data);

// Serialises read-modify-write cycles on the files of one folder, between
// threads and between processes (an advisory lock on the folder itself, so
// that no lock file is left behind). A holder that does not let go within a
// few seconds is given up on: the update then goes ahead unserialised.
class FolderWriteLock {
 public:
  explicit FolderWriteLock(const std::string& file_path);
  ~FolderWriteLock();
  FolderWriteLock(const FolderWriteLock&) = delete;
  FolderWriteLock& operator=(const FolderWriteLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace koru::platform::detail
