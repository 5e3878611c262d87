// Files a streamed build writes and reads back: component files written front
// to back through a buffer, with a directory at their start patched in once
// its values are known; and the spill files of the build, read back in order
// or by offset. Every failure throws IndexError naming the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace koru::indexer {

class OutputFile {
 public:
  // Creates PATH, which must not exist yet.
  explicit OutputFile(std::filesystem::path path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void append(std::string_view bytes);
  void append_zeros(std::size_t count);
  // Bytes appended so far.
  std::uint64_t size() const { return flushed_ + buffer_.size(); }
  // Rewrites BYTES at AT, which lie within what was appended.
  void patch(std::uint64_t at, std::string_view bytes);
  // Drops what was appended from SIZE on.
  void truncate(std::uint64_t size);
  // Writes out what is buffered and closes; a failure here is a failure of
  // the whole file.
  void close();

  const std::filesystem::path& path() const { return path_; }

 private:
  void flush();

  std::filesystem::path path_;
  int fd_ = -1;
  std::string buffer_;
  std::uint64_t flushed_ = 0;
};

class InputFile {
 public:
  // BUFFER_BYTES: how much a sequential read() takes from the file at once.
  explicit InputFile(std::filesystem::path path, std::size_t buffer_bytes = std::size_t{256} << 10);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // The next COUNT bytes into OUT; false at the end of the file, before any
  // byte. A file that ends within them is damaged: IndexError.
  bool read(void* out, std::size_t count);
  // COUNT bytes from AT, appended to OUT; the file must hold them.
  void read_at(std::uint64_t at, std::size_t count, std::string& out) const;

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  std::size_t buffer_bytes_;
  std::string buffer_;
  std::size_t used_ = 0;  // of buffer_
};

// A private folder for a build's spill files, removed with what is in it.
class SpillFolder {
 public:
  // A fresh folder, mode 0700, inside PARENT.
  explicit SpillFolder(const std::filesystem::path& parent);
  ~SpillFolder();
  SpillFolder(const SpillFolder&) = delete;
  SpillFolder& operator=(const SpillFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace koru::indexer
