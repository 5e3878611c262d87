#include "titles.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "cache.h"
#include "coding.h"
#include "component_length.h"
#include "engine_state.h"
#include "files.h"
#include "handles.h"
#include "report.h"
#include "result_list.h"

namespace velt {
namespace {

constexpr int kErrorNoTitle = 11;
constexpr std::uint16_t kPriority = 3;
constexpr std::uint16_t kMaxReadSize = 16;
constexpr std::uint16_t kMinReadSize = 4;
constexpr std::size_t kRunBytes = std::size_t{kTitleRunSegments} * kSegmentSize;
constexpr std::size_t kEntryBytes = 6;
constexpr std::uint32_t kRunsDoubleEvery = 5119;

std::uint16_t g_read_size = kMaxReadSize;
std::uint32_t g_previous_segment = 0;

std::uint32_t title_key() { return component_key(kCompHeader, 0); }

struct Group {
  std::uint32_t segment;
  std::uint32_t runs;
};

// The group that may hold T, from the preloaded directory; nullopt when the
// directory is missing or T lies below its first entry.
std::optional<Group> find_group(std::uint32_t t) {
  const Handle h = preload_section(kSectionD);
  if (h == 0) return std::nullopt;
  const auto* data = static_cast<const unsigned char*>(handle_access(h));
  if (data == nullptr) return std::nullopt;
  ByteReader in(data, handle_size(h));
  const std::uint32_t b = in.u16();
  const std::uint32_t shift = b / kRunsDoubleEvery;
  const std::uint32_t runs = std::uint32_t{1} << shift;
  const std::uint32_t groups = (b + runs - 1) / runs;
  std::uint32_t i = 0;
  std::uint32_t previous = 0;
  while (i < groups) {
    const std::uint32_t lowest = in.u32();
    // A directory cut short, or one out of order, is damaged.
    if (!in.ok() || lowest < previous) {
      report_damage(kDamageRange, component_key(kCompPreload, 0));
      break;
    }
    if (lowest > t) break;
    previous = lowest;
    ++i;
  }
  handle_release_ptr(h);
  if (i == 0) return std::nullopt;
  return Group{(i - 1) * kTitleRunSegments * runs + kTitleFirstSegment, runs};
}

void adapt_read_size(std::uint32_t s) {
  const std::uint32_t s0 = g_previous_segment;
  if (s0 != 0 && s > s0) {
    if (s > s0 + kMaxReadSize) {
      if (g_read_size > kMinReadSize) g_read_size = static_cast<std::uint16_t>((g_read_size + 4) / 2);
    } else if (g_read_size < kMaxReadSize) {
      g_read_size = static_cast<std::uint16_t>(s > s0 + g_read_size ? s - s0 : g_read_size + 1);
    }
  }
  g_previous_segment = s;
}

// The offset of T's title in the run, nullopt when the run does not list T.
// RUN holds the HELD bytes the title file really has (at most kRunBytes): a
// count that runs past them, or a title offset outside them or into the
// entries, is reported as damage.
std::optional<std::size_t> find_in_run(const unsigned char* run, std::size_t held,
                                       std::uint32_t t) {
  ByteReader in(run, held);
  const std::uint16_t m = in.u16();
  const std::size_t entries_end = 2 + std::size_t{m} * kEntryBytes;
  if (m == 0 || entries_end > held) {
    report_damage(m == 0 ? kDamageShort : kDamageRange, title_key());
    return std::nullopt;
  }
  if (decode_u32(run + 2 + (std::size_t{m} - 1) * kEntryBytes) < t) return std::nullopt;
  for (std::uint16_t k = 0; k < m; ++k) {
    const std::uint32_t number = in.u32();
    const std::uint16_t offset = in.u16();
    if (number == t) {
      if (offset >= entries_end && offset < held) return offset;
      report_damage(kDamageRange, title_key());
      return std::nullopt;
    }
    if (number > t) break;
  }
  return std::nullopt;
}

}  // namespace

bool title_lookup(std::uint32_t t, char (&out)[128]) {
  out[0] = '\0';
  // Numbers past the textbase's last text have no title (nor any damage).
  if (t > text_count()) return false;
  bool found = false;
  const std::optional<Group> group = find_group(t);
  if (group && group->segment <= 0xFFFF) {
    std::uint32_t s = group->segment;
    adapt_read_size(s);
    for (std::uint32_t r = 0; r < group->runs && !found && s <= 0xFFFF; ++r, s += kTitleRunSegments) {
      std::uint16_t available = 0;
      const unsigned char* run = cache_get(title_key(), static_cast<std::uint16_t>(s),
                                           kTitleRunSegments, g_read_size, kPriority, &available);
      if (run == nullptr) break;
      // Past the file's end the cache gives zeros: no entries, no title.
      const std::size_t read = std::min<std::size_t>(kRunBytes, available * std::size_t{kSegmentSize});
      const std::size_t held = within_file(title_key(), s, {run, read}).size();
      if (const std::optional<std::size_t> offset = find_in_run(run, held, t)) {
        // The title stops at its NUL, at the end of the run, or at 126; the
        // file must hold its NUL.
        const auto* title = reinterpret_cast<const char*>(run + *offset);
        if (strnlen(title, held - *offset) == held - *offset)
          report_damage(kDamageShort, title_key());
        const std::size_t room = std::min(held - *offset, kTitleMaxLength);
        const std::size_t n = strnlen(title, room);
        std::memcpy(out, title, n);
        out[n] = '\0';
        found = true;
      }
    }
  }
  if (!found) report_error(kErrorNoTitle, title_key());
  cache_release(title_key());
  return found;
}

bool list_title(std::int32_t list, std::int32_t n, char* buffer, std::int32_t size) {
  const std::uint32_t t = resultlist_textno(list, n);
  if (t == 0 || buffer == nullptr || size <= 0) return false;
  char title[128];
  title_lookup(t, title);
  std::size_t length = std::strlen(title);
  if (length == 0) return false;
  length = std::min(length, static_cast<std::size_t>(size) - 1);
  std::memcpy(buffer, title, length);
  buffer[length] = '\0';
  return true;
}

std::uint16_t title_read_size() { return g_read_size; }

void titles_reset() {
  g_read_size = kMaxReadSize;
  g_previous_segment = 0;
}

}  // namespace velt
