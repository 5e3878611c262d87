#include "index_checks.h"

#include "report.h"

namespace velt {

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

}  // namespace velt
