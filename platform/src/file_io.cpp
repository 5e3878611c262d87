/*
 * Reads small regular files whole, up to a byte limit. It replaces a file by writing a temporary
 * file beside it and renaming that over the target. It also makes writers to one folder take
 * turns. FolderWriteLock takes a process-wide mutex, then an exclusive flock on the file's folder,
 * so that both threads and other processes wait their turn; it holds both until it is destroyed.
 */
#include "file_io.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

namespace koru::platform::detail {
namespace {

// The process umask, read without changing it (umask(2) can only set it).
mode_t current_umask() {
  // The "Umask:" line gives the value in octal; when the file or the line is missing, 022 is
  // assumed.
  std::FILE* f = std::fopen("/proc/self/status", "re");
  mode_t mask = 022;
  if (f == nullptr) return mask;
  char line[256];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    unsigned value = 0;
    if (std::sscanf(line, "Umask: %o", &value) == 1) {
      mask = static_cast<mode_t>(value & 0777);
      break;
    }
  }
  std::fclose(f);
  return mask;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

ReadStatus read_small_file(const std::string& path, std::size_t limit, std::string& out) {
  out.clear();
  // O_NONBLOCK keeps the open of a FIFO or device from hanging; fstat then refuses anything but a
  // regular file.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ReadStatus::kMissing : ReadStatus::kUnreadable;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    // A folder counts as missing. When fstat fails, st stays zeroed, so the result is kUnreadable.
    return S_ISDIR(st.st_mode) ? ReadStatus::kMissing : ReadStatus::kUnreadable;
  }
  ReadStatus status = ReadStatus::kOk;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      status = ReadStatus::kUnreadable;
      break;
    }
    if (n == 0) break;
    // With limit 10, 8 bytes held and 5 read, 2 bytes are appended and the result is kTooLarge.
    std::size_t room = limit - out.size();
    if (static_cast<std::size_t>(n) > room) {
      out.append(buf, room);
      status = ReadStatus::kTooLarge;
      break;
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return status;
}

bool replace_file(const std::string& path, std::string_view data) {
  std::string target = path;
  struct stat st {};
  bool exists = ::lstat(path.c_str(), &st) == 0;
  // A link is resolved so that the rename replaces the file it points to and the link itself
  // stays.
  if (exists && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return false;
    target = resolved;
    exists = ::stat(target.c_str(), &st) == 0;
  }
  if (exists && !S_ISREG(st.st_mode)) return false;
  mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~current_umask());

  // The temporary sits in the target's folder so that rename stays within one file system.
  std::string tmp = target + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, data) && ::fsync(fd) == 0;
  // close can report a failed write, so its result counts.
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(tmp.c_str(), target.c_str()) == 0) return true;
  ::unlink(tmp.c_str());
  return false;
}

namespace {
std::mutex write_mutex;  // flock does not exclude threads sharing nothing but the process
}  // namespace

FolderWriteLock::FolderWriteLock(const std::string& file_path) {
  write_mutex.lock();
  std::size_t slash = file_path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file_path.substr(0, slash);
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  // If no lock is had within 300 tries 10 ms apart, fd_ ends as -1 but the mutex stays held until
  // destruction.
  for (int tries = 0; tries < 300; ++tries) {  // about three seconds
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    ::usleep(10000);
  }
  ::close(fd_);
  fd_ = -1;
}

FolderWriteLock::~FolderWriteLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  write_mutex.unlock();
}

}  // namespace koru::platform::detail
