// The PRELOAD component (component 2, number 0): the textbase header read at
// start-up. Little-endian; the first 316 bytes are the header:
//    0  i32  -1                 14  u16  0x0300
//    4  9    textbase name      16  u8   24
//   17  u16  highest field     260  u32  number of texts
//  268, 274, 280, 292, 304: descriptors of sections A..E, each a u32 offset
//  from the start of the file and a u16 length (0 = absent).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velt {

constexpr std::size_t kPreloadHeaderSize = 316;
// Files shorter than this are read whole; longer ones section by section.
constexpr std::int64_t kPreloadWholeFileLimit = 61440;
// Bitmaps address at most 65535 chunks of 32768 texts: a larger count is no
// count a real header holds.
constexpr std::uint32_t kMaxTextCount = 65535u * 32768u - 1;

struct PreloadSectionDescriptor {
  std::uint32_t offset = 0;
  std::uint16_t length = 0;
};

struct PreloadHeader {
  std::int32_t marker = 0;
  std::array<char, 9> name{};
  std::uint16_t version = 0;
  std::uint8_t kind = 0;
  std::uint16_t highest_field = 0;
  std::uint32_t text_count = 0;
  std::array<PreloadSectionDescriptor, 5> sections{};
};

// Decodes the header from the first SIZE bytes of the file; nullopt when
// fewer than kPreloadHeaderSize bytes are given.
std::optional<PreloadHeader> decode_preload_header(const unsigned char* data, std::size_t size);

// The header's fixed values, its name (compared with the 9-byte name field
// of the definition, stopping at a NUL) and its highest field number (1..127,
// equal to the definition's).
bool preload_header_matches(const PreloadHeader& header, const std::array<char, 9>& name,
                            int highest_field);

// (year - 1900) * 10000 + month * 100 + day, from broken-down local time
// fields, saturating at the 32-bit limits.
std::int32_t textbase_date_from(int tm_year, int tm_mon, int tm_mday);
// The same of a time in seconds since the epoch, in local time; 0 when it
// cannot be converted.
std::int32_t textbase_date_at(std::int64_t seconds);

// Reads the PRELOAD component of the started textbase: checks the header
// (textbase error 2110 on a mismatch), sets the number of texts and the
// bitmap geometry, fills the preload sections and keeps the file's
// modification time for the textbase date.
// False when the component cannot be opened or is shorter than its header:
// then the textbase has no texts and no sections. A section that lies beyond
// the end of the file is reported as file error "preload" and left absent.
bool preload_read();

}  // namespace velt
