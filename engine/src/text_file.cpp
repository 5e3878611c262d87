#include "text_file.h"

#include <algorithm>

#include "cache.h"
#include "coding.h"
#include "component_length.h"
#include "files.h"
#include "report.h"

namespace velt {
namespace {

constexpr std::uint16_t kDirectorySegments = kLocationDirectoryBytes / kSegmentSize;
constexpr std::uint16_t kDirectoryPriority = 9;
constexpr std::uint16_t kTextPriority = 4;
// Bytes kept clear before the end of a read when looking for a cut.
constexpr std::size_t kCutMargin = 1024;
// The cache names a segment by 16 bits of its request and 8 bits of its key.
constexpr std::uint64_t kMaxSegment = (std::uint64_t{1} << 24) - 1;

std::uint16_t directory_value(std::span<const unsigned char> directory, std::uint32_t i) {
  const std::size_t at = 2 * static_cast<std::size_t>(i);
  return at + 2 <= directory.size() ? decode_u16(directory.data() + at) : 0;
}

}  // namespace

std::uint32_t text_file_key(std::uint32_t file) { return component_key(kCompText, file & 0xFFFF); }

std::uint64_t text_location(std::span<const unsigned char> directory, std::uint32_t index) {
  if (index >= kTextsPerFile) return 0;
  std::uint64_t wraps = 0;
  for (std::uint32_t k = 1; k <= index; ++k)
    if (directory_value(directory, k) < directory_value(directory, k - 1)) ++wraps;
  return (directory_value(directory, index) + 65536 * wraps) * kTextLocationUnit;
}

std::optional<std::uint64_t> text_find_location(std::uint32_t t) {
  const std::uint32_t file = text_file_number(t);
  // Bit 6 of a component number is the local-copy flag: such a number
  // cannot name a text file of its own.
  if ((file & kLocalCopyFlag) != 0) return std::nullopt;
  const std::uint32_t key = text_file_key(file);
  std::uint16_t available = 0;
  const unsigned char* p =
      cache_get(key, 0, kDirectorySegments, kDirectorySegments, kDirectoryPriority, &available);
  if (p == nullptr) return std::nullopt;
  const std::optional<std::uint64_t> length = component_length(key);
  if (!length) return std::nullopt;
  // Past the file's end the cache gives zeros: no directory values.
  const std::size_t held = static_cast<std::size_t>(std::min<std::uint64_t>(
      {std::uint64_t{available} * kSegmentSize, kLocationDirectoryBytes, *length}));
  if (held < kLocationDirectoryBytes) report_damage(kDamageShort, key);
  const std::uint64_t location = text_location({p, held}, text_file_index(t));
  if (location == 0) return 0;
  // Past the end of the file: the text cannot be found there (error 1).
  if (location >= *length) return 0;
  return location;
}

std::span<const unsigned char> text_read_bytes(std::uint32_t file, std::uint64_t location,
                                               bool* at_end) {
  if (at_end != nullptr) *at_end = false;
  const std::uint64_t segment = location / kSegmentSize;
  const std::size_t offset = location % kSegmentSize;
  if (segment > kMaxSegment || (file & kLocalCopyFlag) != 0) return {};
  const std::uint32_t key = text_file_key(file) | (static_cast<std::uint32_t>(segment >> 16) << 16);
  std::uint16_t count = 0;
  const unsigned char* p = cache_get(key, static_cast<std::uint16_t>(segment), kTextReadLeast,
                                     kTextReadWanted, kTextPriority, &count);
  if (p == nullptr) return {};
  // At most 31 segments come back together, so this stays below 64 KB.
  const std::size_t held = std::size_t{std::min(count, kMaxBlockSegments)} * kSegmentSize;
  // Past the file's end the cache gives zeros, which would end the text.
  const std::span<const unsigned char> in_file =
      within_file(key, segment & 0xFFFF, {p, held});
  if (at_end != nullptr) *at_end = in_file.size() < held;
  if (in_file.size() <= offset) return {};
  return in_file.subspan(offset);
}

PageCut text_page_cut(std::span<const unsigned char> bytes) {
  const std::size_t a = bytes.size();
  if (a == 0) return {};
  std::size_t kept = 0;  // 0: none; a cut at the first byte would not advance
  for (std::size_t i = 0; i < a; ++i) {
    if (bytes[i] == 0) return {i, false};
    if (bytes[i] == '>' && i > 0 && i + kCutMargin < a) kept = i;
  }
  const std::size_t end = kept != 0 ? kept : a - 1;
  return {end, end > 0 && bytes[end] == '>'};
}

}  // namespace velt
