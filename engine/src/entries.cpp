#include "entries.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "cache.h"
#include "coding.h"
#include "component_length.h"
#include "engine_state.h"
#include "files.h"
#include "report.h"
#include "result_list.h"

namespace velt {
namespace {

constexpr std::uint16_t kPriority = 3;
constexpr std::uint16_t kGroupSegments = 3;
constexpr std::uint16_t kGroupWanted = 12;
constexpr std::size_t kOffsetsAt = 2;

// The previous lookup: where the buffer's entry came from.
struct LastEntry {
  bool valid = false;
  std::uint32_t file = 0;
  std::uint32_t group = 0;
  std::uint32_t text = 0;
  std::uint32_t index = 0;
};
LastEntry g_last;
std::uint32_t g_last_start = 0;
std::array<char, kEntryBuffer> g_buffer{};

std::uint16_t offset_of(const unsigned char* group, std::uint32_t k) {
  return decode_u16(group + kOffsetsAt + 2 * std::size_t{k});
}

// Copies the entry at OFFSET into the buffer at its shared-prefix position;
// false when the entry runs past the HELD bytes of the group.
bool apply(const unsigned char* group, std::size_t held, std::uint16_t offset) {
  if (offset + std::size_t{1} >= held) return false;
  const std::size_t prefix = group[offset];
  const auto* rest = reinterpret_cast<const char*>(group + offset + 1);
  const std::size_t room = held - offset - 1;
  const std::size_t n = strnlen(rest, room);
  if (n == room) return false;
  const std::size_t at = std::min(prefix, kEntryBuffer - 1);
  const std::size_t kept = std::min(n, kEntryBuffer - 1 - at);
  std::memcpy(g_buffer.data() + at, rest, kept);
  g_buffer[at + kept] = '\0';
  return true;
}

}  // namespace

bool entry_lookup(std::uint32_t t, std::string& out) {
  out.clear();
  const std::uint32_t file = t / kTextsPerEntryFile;
  const std::uint32_t group_index = (t / kEntryGroupTexts) % 4096;
  // Bit 6 of a component number is the local-copy flag.
  if (file > 0xFFFF || (file & kLocalCopyFlag) != 0) return false;
  // A textbase without entries has no entry files; texts past the last
  // have no entry.
  const std::uint32_t key = component_key(kCompEntry, file);
  if (t == 0 || t > text_count() || !component_exists(key)) return false;
  std::uint16_t available = 0;
  const unsigned char* group =
      cache_get(key, static_cast<std::uint16_t>(3 * group_index),
                kGroupSegments, kGroupWanted, kPriority, &available);
  if (group == nullptr || available < kGroupSegments) return false;
  // Past the file's end the cache gives zeros, which read as no entries.
  const std::size_t held =
      within_file(key, 3 * group_index, {group, std::size_t{available} * kSegmentSize}).size();
  const std::size_t group_bytes = std::min(held, kEntryGroupBytes);
  if (group_bytes < kOffsetsAt + 2 * kEntryGroupTexts) {
    report_damage(kDamageShort, key);
    return false;
  }
  const std::uint32_t k = t % kEntryGroupTexts;
  if (offset_of(group, k) == 0) return false;

  const bool continues = g_last.valid && g_last.file == file && g_last.group == group_index &&
                         g_last.text <= t;
  const std::uint32_t start = continues ? g_last.index : 0;
  if (!continues) g_buffer.fill('\0');
  g_last.valid = false;
  for (std::uint32_t j = start; j <= k; ++j) {
    const std::uint16_t offset = offset_of(group, j);
    if (offset != 0 && !apply(group, group_bytes, offset)) {
      report_damage(group_bytes < kEntryGroupBytes ? kDamageShort : kDamageRecord, key);
      return false;
    }
  }
  g_last = {true, file, group_index, t, k};
  g_last_start = start;
  out.assign(g_buffer.data());
  return true;
}

bool list_entry(std::int32_t list, std::int32_t n, char* buffer, std::int32_t size) {
  const std::uint32_t t = resultlist_textno(list, n);
  if (t == 0 || buffer == nullptr || size <= 0) return false;
  std::string entry;
  if (!entry_lookup(t, entry)) return false;
  // Unlike a plain bounded copy, a long entry is cut so that the buffer
  // always ends with a NUL.
  const std::size_t length = std::min(entry.size(), static_cast<std::size_t>(size) - 1);
  std::memcpy(buffer, entry.data(), length);
  std::memset(buffer + length, 0, static_cast<std::size_t>(size) - length);
  return true;
}

void entries_reset() {
  g_last = {};
  g_last_start = 0;
}

std::uint32_t entries_last_start() { return g_last_start; }

}  // namespace velt
