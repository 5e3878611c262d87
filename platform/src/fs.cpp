/*
 * Wraps POSIX calls that report on host paths (existence, file-system kind, free space,
 * modification time) and that open, lock and create files and folders. drive_type and
 * free_space_kb first pass the path through existing_ancestor, so a path not yet created is judged
 * by the folder it would land in. open_shared opens the file, then takes a non-blocking flock
 * through lock_shared, and applies O_TRUNC only once that lock is held.
 */
#include "koru/platform/fs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace koru::platform {
namespace {

bool stat_ok(const std::string& p, struct stat& st) { return ::stat(p.c_str(), &st) == 0; }

// The nearest existing folder at or above PATH: the scratch file's folder,
// for one, is asked about before it is created.
std::string existing_ancestor(std::string path) {
  // Each pass drops the last component: for "a/b/c" where only "a" exists, it tries "a/b/c" and
  // "a/b" before returning "a"; a relative name with no slash left falls back to ".".
  while (!path.empty()) {
    struct stat st {};
    if (stat_ok(path, st)) return path;
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    path.resize(slash);
  }
  return ".";
}

}  // namespace

bool file_exists(const std::string& native) {
  struct stat st {};
  return stat_ok(native, st) && !S_ISDIR(st.st_mode);
}

bool folder_exists(const std::string& native) {
  struct stat st {};
  return stat_ok(native, st) && S_ISDIR(st.st_mode);
}

bool path_exists(const std::string& native) {
  struct stat st {};
  return stat_ok(native, st);
}

int drive_type_of_fs(unsigned long magic) {
  switch (magic) {
    case 0x9660:      // iso9660
    case 0x15013346:  // udf
      return kDriveCdRom;
    case 0x01021994:  // tmpfs
    case 0x858458f6:  // ramfs
      return kDriveRamDisk;
    case 0x6969:      // nfs
    case 0xFF534D42:  // cifs
    case 0xFE534D42:  // smb2
    case 0x517B:      // smb
      return kDriveNetwork;
    default:
      return kDriveFixed;
  }
}

int drive_type(const std::string& native) {
  struct statfs fs {};
  if (::statfs(existing_ancestor(native.empty() ? "." : native).c_str(), &fs) != 0) return kDriveNetwork;
  // f_type is a signed word whose magic numbers are 32-bit patterns.
  return drive_type_of_fs(static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFul);
}

std::optional<std::uint64_t> free_space_kb(const std::string& native) {
  struct statvfs vfs {};
  if (::statvfs(existing_ancestor(native.empty() ? "." : native).c_str(), &vfs) != 0) return std::nullopt;
  std::uint64_t blocks = vfs.f_bavail;
  // f_bavail counts blocks of f_frsize bytes; f_bsize is used where a file system reports that as
  // zero.
  std::uint64_t size = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
  // blocks * size / 1024 without overflowing 64 bits.
  std::uint64_t kb = 0;
  // Splitting the count at 1024 keeps the product small: 2050 blocks of 4096 bytes give whole =
  // 2*4096 = 8192 and part = 2*4096/1024 = 8, so 8200, the same as 2050*4096/1024.
  std::uint64_t whole = blocks / 1024 * size;
  std::uint64_t part = blocks % 1024 * size / 1024;
  // whole may already have wrapped; this check catches that case and saturates the result to
  // UINT64_MAX.
  if (size != 0 && blocks / 1024 > UINT64_MAX / size) return UINT64_MAX;
  if (__builtin_add_overflow(whole, part, &kb)) return UINT64_MAX;
  return kb;
}

std::optional<std::tm> modified_local(const std::string& native) {
  struct stat st {};
  if (!stat_ok(native, st)) return std::nullopt;
  return local_time(st.st_mtime);
}

std::optional<std::tm> local_time(std::int64_t seconds) {
  std::tm out {};
  const time_t t = static_cast<time_t>(seconds);
  if (::localtime_r(&t, &out) == nullptr) return std::nullopt;
  return out;
}

std::string executable_dir() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string exe(buf, static_cast<std::size_t>(n));
  std::size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return exe.substr(0, slash);
}

void ensure_open_file_limit(int n) {
  if (n <= 0) return;
  struct rlimit lim {};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return;
  rlim_t want = static_cast<rlim_t>(n);
  // An unlimited soft limit is left alone; otherwise it rises to N but no higher than a finite
  // hard limit, so soft 1024, hard 4096 and N 8192 give 4096.
  if (lim.rlim_cur != RLIM_INFINITY && lim.rlim_cur >= want) return;
  if (lim.rlim_cur == RLIM_INFINITY) return;
  lim.rlim_cur = (lim.rlim_max != RLIM_INFINITY && lim.rlim_max < want) ? lim.rlim_max : want;
  ::setrlimit(RLIMIT_NOFILE, &lim);
}

bool lock_shared(int fd, Share share) {
  if (share == Share::kDenyNone) return true;
  // kDenyWrite takes a shared flock and the other denying modes an exclusive one, without waiting;
  // EINTR retries, and a lock held elsewhere is reported as EACCES.
  int op = (share == Share::kDenyWrite ? LOCK_SH : LOCK_EX) | LOCK_NB;
  int rc;
  do rc = ::flock(fd, op);
  while (rc != 0 && errno == EINTR);
  if (rc != 0 && errno == EWOULDBLOCK) errno = EACCES;
  return rc == 0;
}

int open_shared(const std::string& native, int flags, Share share, int mode) {
  // Truncation waits until the lock is held: truncating first would destroy
  // the contents of a file that another process holds and denies to us.
  bool truncate = (flags & O_TRUNC) != 0 && share != Share::kDenyNone;
  if (truncate) flags &= ~O_TRUNC;
  int fd = ::open(native.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0 || share == Share::kDenyNone) return fd;
  if (!lock_shared(fd, share)) {
    // errno is saved first because close may change it before the caller reads it.
    int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  if (truncate && ::ftruncate(fd, 0) != 0) {
    int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

void make_folders(const std::string& native) {
  if (native.empty()) return;
  // A folder is made at each slash not preceded by another slash, and for the whole path: "/a//b/"
  // makes "/a" and then "/a//b"; mkdir errors, existing folders included, are ignored.
  for (std::size_t pos = 1; pos <= native.size(); ++pos) {
    if (pos < native.size() && native[pos] != '/') continue;
    if (native[pos - 1] == '/') continue;  // doubled or trailing slash
    ::mkdir(native.substr(0, pos).c_str(), 0777);
  }
}

}  // namespace koru::platform
