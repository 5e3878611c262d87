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

}  // namespace velt
