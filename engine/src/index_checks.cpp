#include "index_checks.h"

#include <unordered_set>

#include "report.h"

namespace velt {
namespace {

// A table found sound: where its bytes came from, how many there were, and
// the bounds it was checked against.
struct CheckedTable {
  std::uint32_t component, segment;
  std::size_t size;
  std::optional<std::uint32_t> first, last;
  bool page;
  bool operator==(const CheckedTable&) const = default;
};

struct CheckedHash {
  std::size_t operator()(const CheckedTable& t) const {
    std::uint64_t h = (std::uint64_t{t.component} << 32 | t.segment) * 0x9E3779B97F4A7C15u;
    h ^= (t.size + (t.page ? 1u : 0u)) * 0xC2B2AE3D27D4EB4Fu;
    h ^= (t.first ? std::uint64_t{*t.first} + 1 : 0) * 0x165667B19E3779F9u;
    h ^= (t.last ? std::uint64_t{*t.last} + 1 : 0) * 0x27D4EB2F165667C5u;
    return static_cast<std::size_t>(h ^ h >> 29);
  }
};

// Bounded: past this many tables (more pages than a textbase of the
// format's size has) the set starts again.
constexpr std::size_t kMostChecked = 1u << 16;

std::unordered_set<CheckedTable, CheckedHash>& checked() {
  static std::unordered_set<CheckedTable, CheckedHash> s;
  return s;
}

}  // namespace

bool index_table_sound(const IndexTable& table, bool page, std::uint32_t component,
                       std::optional<std::uint32_t> first, std::optional<std::uint32_t> last) {
  bool sound = table.count() == table.stored_count();
  const std::size_t entries_end = 2 + table.count() * kIndexEntrySize;
  for (std::size_t i = 0; sound && i < table.count(); ++i) {
    const IndexEntryView e = table.entry(i);
    if (i > 0 && e.key < table.entry(i - 1).key) sound = false;
    if ((i == 0 && first && e.key != *first) || (last && e.key > *last)) sound = false;
    // An offset of 0 is an entry without postings.
    if (page && e.value != 0 && (e.value < entries_end || table.record(i).empty())) sound = false;
  }
  if (!sound) report_damage(kDamageRange, component);
  return sound;
}

bool index_table_sound_at(const IndexTable& table, bool page, std::uint32_t component,
                          std::uint32_t segment, std::optional<std::uint32_t> first,
                          std::optional<std::uint32_t> last) {
  const CheckedTable at{component, segment, table.size(), first, last, page};
  if (checked().contains(at)) return true;
  if (!index_table_sound(table, page, component, first, last)) return false;
  if (checked().size() >= kMostChecked) checked().clear();
  checked().insert(at);
  return true;
}

void index_checks_forget() { checked().clear(); }

}  // namespace velt
