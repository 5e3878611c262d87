// File-system queries and opens, over native paths.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace koru::platform {

bool file_exists(const std::string& native);    // anything but a folder
bool folder_exists(const std::string& native);
bool path_exists(const std::string& native);     // file or folder

// Drive type of the file system holding PATH, with the engine's codes.
enum DriveType : int { kDriveNetwork = 0, kDriveCdRom = 1, kDriveRamDisk = 2, kDriveFixed = 3 };
// A path that does not exist yet is asked about through its nearest existing
// folder; kDriveNetwork (the code of an undetermined type) when none answers.
int drive_type(const std::string& native);

// The drive type of a file-system magic number as statfs reports it.
int drive_type_of_fs(unsigned long magic);

// Kilobytes free for an unprivileged user on the file system holding PATH
// (64-bit arithmetic, saturating); a path that does not exist yet is asked
// about through its nearest existing folder; nullopt when it cannot be asked.
std::optional<std::uint64_t> free_space_kb(const std::string& native);

// Last-modification time in local time; nullopt when the file is missing.
std::optional<std::tm> modified_local(const std::string& native);
// SECONDS since the epoch in local time.
std::optional<std::tm> local_time(std::int64_t seconds);

// Folder of the running executable, without trailing slash ("/" for the
// root, "." when /proc cannot tell).
std::string executable_dir();

// Raises the soft limit of open files to at least N when it is lower.
void ensure_open_file_limit(int n);

// Share modes of the original file layer, made of advisory locks: deny-write
// takes a shared lock, deny-read-write an exclusive one, without waiting.
// A conflict fails with errno EACCES ("access denied").
enum class Share { kDenyNone, kDenyWrite, kDenyReadWrite };

// open(2) with a share mode. Returns the descriptor, or -1 with errno set
// (EMFILE/ENFILE for too many open files, EACCES for a share conflict).
// The lock belongs to the open file description: a second open of the same
// file conflicts even within one process, as a second share-mode open does.
// O_TRUNC takes effect only once the lock is held, so a refused open never
// truncates the file that another holder is using. O_CLOEXEC is always added.
int open_shared(const std::string& native, int flags, Share share, int mode = 0600);

// Takes the lock of SHARE on an open descriptor, without waiting: false with
// errno EACCES when another open of the file holds a conflicting lock.
bool lock_shared(int fd, Share share);

// PATH names a folder: it and every missing folder above it are created
// (mode 0777 & ~umask); failures are ignored. To make the folders for a
// file, pass the file's folder.
void make_folders(const std::string& native);

// The private per-user scratch base for a textbase, as a native path:
// $XDG_RUNTIME_DIR/koru98/<name>, else ($TMPDIR or /tmp)/koru98-<uid>/<name>.
// Both folders are created with mode 0700 and refused (nullopt) when they are
// not owned by the user, are symbolic links, or are accessible to others.
// A '/' in the name becomes '_', and "." or ".." get a '_' in front.
std::optional<std::string> private_scratch_base(const std::string& textbase_name);

// A new folder of ours (mode 0700), made for this process alone, for when
// the private scratch base cannot be had (another user made a folder of
// its path first, or gave it the wrong mode): ($TMPDIR or /tmp)/koru98-
// <uid>-<name>-XXXXXX. Nullopt when none can be made.
std::optional<std::string> fresh_private_folder(const std::string& textbase_name);

// Private per-user folder for runtime files of the desktop program
// ($XDG_RUNTIME_DIR/koru98, else $XDG_CACHE_HOME/koru98 or ~/.cache/koru98),
// created with mode 0700 and checked as above.
std::optional<std::string> private_runtime_dir();

}  // namespace koru::platform
