#include "component_length.h"

#include <algorithm>
#include <unordered_map>

#include "cache.h"
#include "files.h"

namespace velt {
namespace {

constexpr std::uint32_t kSegmentBits = 0x00FF0000u;

// By key, without segment bits.
std::unordered_map<std::uint32_t, std::uint64_t>& known() {
  static std::unordered_map<std::uint32_t, std::uint64_t> k;
  return k;
}

}  // namespace

std::optional<std::uint64_t> component_length(std::uint32_t key) {
  key &= ~kSegmentBits;
  const auto held = known().find(key);
  if (held != known().end()) return held->second;
  // The file layer keeps the file open: this is one look at its size. A
  // file that cannot be opened is looked for again (and reported) each time.
  const int fd = component_open(key);
  const std::int64_t length = fd >= 0 ? file_length(fd) : -1;
  if (length < 0) return std::nullopt;
  known()[key] = static_cast<std::uint64_t>(length);
  return static_cast<std::uint64_t>(length);
}

void component_lengths_forget() { known().clear(); }

std::span<const unsigned char> within_file(std::uint32_t key, std::uint64_t first_segment,
                                           std::span<const unsigned char> bytes) {
  const std::optional<std::uint64_t> length = component_length(key);
  const std::uint64_t start =
      (((std::uint64_t{key} & kSegmentBits) >> 16) << 16 | first_segment) * kSegmentSize;
  if (!length || *length <= start) return {};
  return bytes.first(static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), *length - start)));
}

}  // namespace velt
