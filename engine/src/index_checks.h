// Soundness checks of the paged key index (dict_pages.h) as read: what a
// damaged directory or page looks like, so that a lookup can report it
// rather than quietly find nothing.
#pragma once

#include <cstdint>
#include <optional>

#include "dict_pages.h"

namespace velt {

// Whether TABLE is sound: its stored count fits the bytes it was read from,
// its keys ascend, the first is FIRST and none is above LAST when those are
// given (a directory entry names the smallest key of its page), and (for a
// page) every record offset lies past the entries and inside the bytes. A
// table that is not is reported (range damage) as a damage of COMPONENT;
// the caller goes on with what the table holds, every read of it bounded.
bool index_table_sound(const IndexTable& table, bool page, std::uint32_t component,
                       std::optional<std::uint32_t> first = std::nullopt,
                       std::optional<std::uint32_t> last = std::nullopt);

// Where a table's bytes come from, for a check made once: segment SEGMENT
// of the file of COMPONENT (which stays as it is until the next start-up),
// or a preloaded table (kPreloadedTable) held as read at start-up.
constexpr std::uint32_t kPreloadedTable = 0xFFFFFFFFu;

// As index_table_sound, for a table read from SEGMENT of COMPONENT: the
// same bytes found sound once are not walked again until the next start-up
// (every lookup checked them again, and the walk of a large directory cost
// more than the lookup itself). A table that is not sound is checked, and
// reported, every time.
bool index_table_sound_at(const IndexTable& table, bool page, std::uint32_t component,
                          std::uint32_t segment, std::optional<std::uint32_t> first = std::nullopt,
                          std::optional<std::uint32_t> last = std::nullopt);

// Forgets the tables found sound (a new start-up).
void index_checks_forget();

}  // namespace velt
