// The text files (TEXT%04d, component 1): text t lives in file t / 4096 at
// index t % 4096. A file opens with its location directory, 4096 u16 values;
// the text at index i starts (d[i] + 65536 * w) * 256 bytes into the file,
// where w counts the decreases d[k] < d[k - 1] for k = 1..i (each one a wrap
// of the 16-bit value). Location 0 means no text. Each text is its bytes up
// to a NUL. This module decodes the directory and hands out the bytes at a
// location as far as one cache read reaches; the text record module cuts
// them into pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace velt {

constexpr std::uint32_t kTextsPerFile = 4096;
constexpr std::size_t kLocationDirectoryBytes = 2 * kTextsPerFile;
constexpr std::uint32_t kTextLocationUnit = 256;

// Cache request for text bytes: a page normally comes whole from one block.
constexpr std::uint16_t kTextReadLeast = 24;
constexpr std::uint16_t kTextReadWanted = 28;

constexpr std::uint32_t text_file_number(std::uint32_t t) { return (t / kTextsPerFile) % 4096; }
constexpr std::uint32_t text_file_index(std::uint32_t t) { return t % kTextsPerFile; }

// The component key of text file F; bits 16-23 carry the high part of a
// segment number for the cache.
std::uint32_t text_file_key(std::uint32_t file);

// Byte location of INDEX from the directory bytes (fewer than the full 8192
// read as zeros past their end); 0 when the index holds no text.
std::uint64_t text_location(std::span<const unsigned char> directory, std::uint32_t index);

// The location of text T in its file: nullopt when the file cannot be read;
// 0 when the directory has no text at the index or the location lies at or
// past the end of the file (a damaged directory; a file too short for its
// directory is reported). Leaves the directory
// segments in the cache; the caller releases the file's blocks.
std::optional<std::uint64_t> text_find_location(std::uint32_t t);

// The bytes of file FILE from LOCATION on as far as one cache read holds
// them together (below 64 KB) and the file holds them; empty when they
// cannot be read. AT_END, when given, tells whether the file's end cut them
// short. Valid until the next cache request.
std::span<const unsigned char> text_read_bytes(std::uint32_t file, std::uint64_t location,
                                               bool* at_end = nullptr);

// Where a page that starts at BYTES[0] ends: at the first NUL; else before
// the last '>' after the first byte that lies at least 1024 bytes before
// the end of BYTES; else at the last byte. NEXT tells whether a following
// page starts there (the byte at the end is '>'). Never reads past BYTES.
struct PageCut {
  std::size_t end = 0;
  bool next = false;
};
PageCut text_page_cut(std::span<const unsigned char> bytes);

}  // namespace velt
