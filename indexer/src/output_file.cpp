/*
 * Buffers appended bytes in memory and writes them to a newly created file with positioned writes,
 * tracking in flushed_ how many bytes are already in the file so that patches and truncations can
 * act on the file, the buffer, or both. InputFile reads a file either in order, through its own
 * refillable buffer, or at any offset with pread. SpillFolder creates a uniquely named directory,
 * and its destructor deletes it with all it contains. Each failure throws IndexError built by
 * fail, which reads errno, so fail must be called straight after the system call that failed.
 */
#include "output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "koru/indexer/paged_index.h"

namespace koru::indexer {
namespace {

// 256 KiB: the buffer is flushed before it would grow past this, and an append of at least this
// size goes straight to the file after that flush.
constexpr std::size_t kBufferBytes = std::size_t{256} << 10;

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
  throw IndexError("cannot " + what + " " + path.string() + ": " + std::strerror(errno));
}

// pwrite may write fewer bytes than asked, so the loop advances the source pointer and the file
// offset by what was written until COUNT is done; a zero return also fails, so the loop cannot
// spin without progress.
void write_all(int fd, const char* data, std::size_t count, std::uint64_t at, const std::filesystem::path& path) {
  while (count > 0) {
    const ssize_t n = ::pwrite(fd, data, count, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("write", path);
    data += n;
    at += static_cast<std::uint64_t>(n);
    count -= static_cast<std::size_t>(n);
  }
}

}  // namespace

OutputFile::OutputFile(std::filesystem::path path) : path_(std::move(path)) {
  // O_EXCL makes creation fail if the path already exists, and O_NOFOLLOW refuses a symbolic link
  // as the last path component.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd_ < 0) fail("create", path_);
  buffer_.reserve(kBufferBytes);
}

// Closes without flushing, so buffered bytes reach the file only if close() ran first, and an
// error from this close is ignored.
OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

void OutputFile::flush() {
  // Buffered bytes always follow the flushed_ bytes, so they are written at that offset, and
  // flushed_ then moves past them.
  write_all(fd_, buffer_.data(), buffer_.size(), flushed_, path_);
  flushed_ += buffer_.size();
  buffer_.clear();
}

void OutputFile::append(std::string_view bytes) {
  // Example: with 200 KiB buffered, appending 100 KiB would pass 256 KiB, so the 200 KiB are
  // flushed and the 100 KiB buffered; a 300 KiB append would instead be written directly at
  // flushed_.
  if (buffer_.size() + bytes.size() > kBufferBytes) {
    flush();
    if (bytes.size() >= kBufferBytes) {
      write_all(fd_, bytes.data(), bytes.size(), flushed_, path_);
      flushed_ += bytes.size();
      return;
    }
  }
  buffer_ += bytes;
}

void OutputFile::append_zeros(std::size_t count) {
  // Zeros go through append in 4096-byte chunks so they are buffered like other data; e.g. 10000
  // zeros arrive as 4096, 4096 and 1808.
  static const char kZeros[4096] = {};
  while (count > 0) {
    const std::size_t n = std::min(count, sizeof kZeros);
    append(std::string_view(kZeros, n));
    count -= n;
  }
}

void OutputFile::patch(std::uint64_t at, std::string_view bytes) {
  // A patch may not extend the file; if any of its bytes are still only buffered, the buffer is
  // flushed first, so a later flush cannot overwrite the patch with stale buffered bytes.
  if (at + bytes.size() > size()) throw IndexError("a patch past the end of " + path_.string());
  if (at + bytes.size() > flushed_) flush();
  write_all(fd_, bytes.data(), bytes.size(), at, path_);
}

void OutputFile::close() {
  if (fd_ < 0) return;
  flush();
  // fd_ is cleared before ::close so that the destructor never closes the descriptor a second
  // time, even when this close fails and throws.
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail("close", path_);
}

void OutputFile::truncate(std::uint64_t size) {
  // A size inside the buffered part only shortens the buffer, and a size beyond size() changes
  // nothing; a smaller size drops the whole buffer and cuts the file, so later appends continue at
  // the new end.
  if (size >= flushed_) {
    buffer_.resize(std::min<std::uint64_t>(buffer_.size(), size - flushed_));
    return;
  }
  buffer_.clear();
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) fail("truncate", path_);
  flushed_ = size;
}

InputFile::InputFile(std::filesystem::path path, std::size_t buffer_bytes)
    : path_(std::move(path)), buffer_bytes_(std::max<std::size_t>(buffer_bytes, 4096)) {
  fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd_ < 0) fail("open", path_);
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool InputFile::read(void* out, std::size_t count) {
  auto* to = static_cast<char*>(out);
  std::size_t got = 0;
  while (got < count) {
    // The buffer is refilled only once all of it has been used; a short read just yields a shorter
    // buffer, and zero bytes means the end of the file.
    if (used_ == buffer_.size()) {
      buffer_.resize(buffer_bytes_);
      ssize_t n;
      do n = ::read(fd_, buffer_.data(), buffer_.size());
      while (n < 0 && errno == EINTR);
      if (n < 0) fail("read", path_);
      buffer_.resize(static_cast<std::size_t>(n));
      used_ = 0;
      if (n == 0) {
        // The end of the file is clean only before the first byte of this record; once some bytes
        // have been copied, it means the file is damaged.
        if (got == 0) return false;
        throw IndexError(path_.string() + " ends within a record");
      }
    }
    const std::size_t take = std::min(count - got, buffer_.size() - used_);
    std::memcpy(to + got, buffer_.data() + used_, take);
    used_ += take;
    got += take;
  }
  return true;
}

// pread leaves the file position alone, so read_at does not disturb the buffered cursor that
// read() uses.
void InputFile::read_at(std::uint64_t at, std::size_t count, std::string& out) const {
  const std::size_t start = out.size();
  out.resize(start + count);
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd_, out.data() + start + got, count - got, static_cast<off_t>(at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("read", path_);
    if (n == 0) throw IndexError(path_.string() + " is shorter than was written");
    got += static_cast<std::size_t>(n);
  }
}

SpillFolder::SpillFolder(const std::filesystem::path& parent) {
  // mkdtemp rewrites the trailing XXXXXX in place and creates the directory, so the name is edited
  // through data() before it is kept.
  std::string name = (parent / "spill-XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) fail("create a spill folder in", parent);
  path_ = name;
}

SpillFolder::~SpillFolder() {
  std::error_code ec;
  // Errors go into ec rather than being thrown, so the destructor does not throw.
  std::filesystem::remove_all(path_, ec);
}

}  // namespace koru::indexer
