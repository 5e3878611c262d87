// Soundness checks of the paged key index (dict_pages.h) as read: what a
// damaged directory or page looks like, so that a lookup can report it
// rather than quietly find nothing.
#pragma once

#include <cstdint>
#include <optional>

#include "dict_pages.h"

namespace velt {

// Whether TABLE is sound: its stored count fits the bytes it was read from,
// its keys ascend, they lie in [LOW, HIGH] when those are given, and (for a
// page) every record offset lies past the entries and inside the bytes. A
// table that is not is reported (range damage) as a damage of COMPONENT.
bool index_table_sound(const IndexTable& table, bool page, std::uint32_t component,
                       std::optional<std::uint32_t> low = std::nullopt,
                       std::optional<std::uint32_t> high = std::nullopt);

}  // namespace velt
