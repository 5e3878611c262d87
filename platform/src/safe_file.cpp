/*
 * Guards writes into the user's files. refuse_folder and refuse_existing reject folders that
 * others may write to without a sticky bit, links, files of another owner and files with further
 * names; create_file creates with O_EXCL and O_NOFOLLOW and checks a reused file through its
 * descriptor. ReplacingFile writes into a hidden temporary file beside the target through a
 * buffered stream, and commit flushes it, closes it and renames it over the target; discard, also
 * run by the destructor, removes whatever is left. Each failure carries a message and sets errno
 * for the caller.
 */
#include "koru/platform/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <streambuf>

#include "koru/platform/fs.h"
#include "koru/platform/trace.h"

namespace koru::platform {
namespace {

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

// "a/b" gives "a", "/b" gives "/", and "b" gives ".".
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// errno is set last, after the message is moved in, so the caller reads the intended code right
// after the return.
SafeFile refused(std::string message, int error) {
  SafeFile f;
  f.error = std::move(message);
  errno = error;
  return f;
}

// Why a file of status ST at PATH must not be written by us: not a regular
// file, someone else's, or with further names; nullopt when it may.
std::optional<std::string> refuse_file_status(const struct stat& st, const std::string& path) {
  if (!S_ISREG(st.st_mode)) return "refused " + quoted(path) + ": not a regular file";
  if (st.st_uid != ::geteuid()) return "refused " + quoted(path) + ": owned by another user";
  // A further hard link would let our write reach the same data under another name.
  if (st.st_nlink != 1) return "refused " + quoted(path) + ": the file has other names";
  return std::nullopt;
}

// What is wrong with the file open on FD (reached without following a link)
// for writing by us; nullopt when nothing is.
std::optional<std::string> refuse_open_file(int fd, const std::string& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return "cannot check " + quoted(path) + ": " + std::strerror(errno);
  return refuse_file_status(st, path);
}

// Writes to a descriptor through a small buffer.
class DescriptorBuffer : public std::streambuf {
 public:
  // The whole array is the put area; overflow and sync empty it through drain.
  explicit DescriptorBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
  bool failed() const { return failed_; }

 protected:
  // Runs when the put area is full: drain it, then store C at the start of the emptied buffer; an
  // EOF argument only drains.
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  // write may take only part of the data, so it is called until all pending bytes are out. For
  // example, with 16384 pending and 10000 taken, the next call writes 6384. EINTR retries; a zero
  // or failing write sets failed_ and leaves the put area unreset.
  bool drain() {
    const char* p = pbase();
    while (p < pptr()) {
      const ssize_t n = ::write(fd_, p, static_cast<std::size_t>(pptr() - p));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failed_ = true;
        return false;
      }
      p += n;
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    return true;
  }
  int fd_;
  bool failed_ = false;
  char buffer_[16384];
};

}  // namespace

// stat follows links, so a link to a folder is judged by the folder it reaches.
std::optional<std::string> refuse_folder(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0)
    return "cannot use the folder " + quoted(folder) + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "refused " + quoted(folder) + ": not a folder";
  // Others who can write to the folder could rename or replace its entries unless the sticky bit
  // stops them: mode 1777 passes and 0775 is refused.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
    return "refused the folder " + quoted(folder) +
           ": others may write to it and it has no sticky bit";
  return std::nullopt;
}

std::optional<std::string> refuse_existing(const std::string& path) {
  struct stat st {};
  // lstat sees a link as a link; any failure, not only ENOENT, counts as nothing there.
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;  // nothing there
  if (S_ISLNK(st.st_mode)) return "refused " + quoted(path) + ": a symbolic link";
  return refuse_file_status(st, path);
}

// An exclusive create comes first; only EEXIST leads to refusing or reopening the existing file,
// depending on EXISTING.
SafeFile create_file(const std::string& path, int access, int mode, Existing existing) {
  if (auto why = refuse_folder(folder_of(path))) {
    struct stat st {};
    // A folder that is not there is not a refusal.
    return refused(std::move(*why), ::stat(folder_of(path).c_str(), &st) != 0 ? errno : EPERM);
  }
  // O_NOFOLLOW makes open fail with ELOOP when the last part of the path is a link.
  const int flags = access | O_CLOEXEC | O_NOFOLLOW;
  SafeFile f;
  f.fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, static_cast<mode_t>(mode));
  if (f.fd >= 0) return f;
  if (errno != EEXIST) {
    const int err = errno;
    return refused("cannot create " + quoted(path) + ": " + std::strerror(err), err);
  }
  if (existing == Existing::kRefuse) return refused(quoted(path) + " exists already", EEXIST);
  // Opened without creating or following, then checked through the
  // descriptor: what is checked is what gets written.
  f.fd = ::open(path.c_str(), flags);
  if (f.fd < 0) {
    const int err = errno;
    // ELOOP here means the name is a link, so it is reported as a refusal with EPERM.
    if (err == ELOOP) return refused("refused " + quoted(path) + ": a symbolic link", EPERM);
    return refused("cannot open " + quoted(path) + ": " + std::strerror(err), err);
  }
  if (auto why = refuse_open_file(f.fd, path)) {
    ::close(f.fd);
    return refused(std::move(*why), EPERM);
  }
  return f;
}

// Every failure goes through fail and returns before buffer_ is made, so stream gives a bad stream
// and nothing can be written.
ReplacingFile::ReplacingFile(std::string path, int mode) : path_(std::move(path)) {
  const std::string folder = folder_of(path_);
  if (auto why = refuse_folder(folder)) {
    struct stat st {};
    fail(std::move(*why), ::stat(folder.c_str(), &st) != 0 ? errno : EPERM);
    return;
  }
  if (auto why = refuse_existing(path_)) {
    fail(std::move(*why), EPERM);
    return;
  }
  std::random_device random;
  // Up to 64 random names are tried: EEXIST means the name is taken, and any other error ends at
  // once. For example, /d/a.ini gets /d/.a.ini.1f3c09ab, in the same folder as its target.
  for (int attempt = 0; attempt < 64 && fd_ < 0; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
    std::string temp = folder + "/." + name_of(path_) + suffix;
    fd_ = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 static_cast<mode_t>(mode));
    if (fd_ >= 0) {
      temp_ = std::move(temp);
    } else if (errno != EEXIST) {
      const int code = errno;
      fail("cannot write in the folder " + quoted(folder) + ": " + std::strerror(code), code);
      return;
    }
  }
  if (fd_ < 0) {
    fail("cannot write in the folder " + quoted(folder) + ": no fresh name", EEXIST);
    return;
  }
  buffer_ = std::make_unique<DescriptorBuffer>(fd_);
}

ReplacingFile::~ReplacingFile() { discard(); }

// Only the first failure is kept, so a later cleanup error does not hide its cause.
void ReplacingFile::fail(std::string message, int code) {
  if (error_.empty()) {
    error_ = std::move(message);
    error_code_ = code;
  }
}

// The stream is made on the first call and reused; without a buffer it is set bad, so writes to it
// do nothing.
std::ostream& ReplacingFile::stream() {
  if (!stream_) {
    stream_ = std::make_unique<std::ostream>(buffer_.get());
    if (!buffer_) stream_->setstate(std::ios::badbit);
  }
  return *stream_;
}

// The order is flush, then close, then rename, and rename happens only if every earlier step
// succeeded. temp_ is cleared on success so discard keeps the renamed file, and left set on
// failure so discard unlinks the temporary. A second call fails with EBADF.
bool ReplacingFile::commit() {
  if (fd_ < 0) {
    fail("cannot write " + quoted(path_) + ": already done", EBADF);
    return false;
  }
  // Cleared first, so a failure that sets no errno, such as the stream's badbit alone, falls back
  // to EIO.
  errno = 0;
  bool ok = buffer_->pubsync() == 0 && !static_cast<DescriptorBuffer*>(buffer_.get())->failed() &&
            (!stream_ || !stream_->bad());
  if (!ok) {
    const int code = errno != 0 ? errno : EIO;
    fail("cannot write " + quoted(path_) + ": " + std::strerror(code), code);
  }
  // close runs even after a failed flush, but its error is recorded only when everything before it
  // succeeded.
  if (::close(fd_) != 0 && ok) {
    ok = false;
    const int code = errno;
    fail("cannot write " + quoted(path_) + ": " + std::strerror(code), code);
  }
  fd_ = -1;
  if (ok && ::rename(temp_.c_str(), path_.c_str()) != 0) {
    ok = false;
    const int code = errno;
    fail("cannot replace " + quoted(path_) + ": " + std::strerror(code), code);
  }
  if (ok) temp_.clear();
  discard();
  return ok;
}

void ReplacingFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

// ERROR, when given, is set only on failure, to the first failure's text.
bool write_file_replacing(const std::string& path, std::string_view bytes, std::string* error,
                          int mode) {
  ReplacingFile file(path, mode);
  if (file.ok()) file.stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const bool ok = file.ok() && file.commit();
  if (!ok && error != nullptr) *error = file.error();
  return ok;
}

// Reuses an existing file of the same user, locks it with Share::kDenyReadWrite, then truncates it
// so no earlier contents remain. Only EPERM refusals are traced; on failure the errno of the
// failing step survives the close.
int open_private_work_file(const std::string& path, const char* use) {
  SafeFile f = create_file(path, O_RDWR, 0600, Existing::kReuse);
  if (!f) {
    if (errno == EPERM) trace("velt: %s: %s", use, f.error.c_str());
    return -1;
  }
  if (!lock_shared(f.fd, Share::kDenyReadWrite) || ::ftruncate(f.fd, 0) != 0) {
    const int error = errno;
    ::close(f.fd);
    errno = error;
    return -1;
  }
  return f.fd;
}

}  // namespace koru::platform
