// Searches answered from the numeric-field index NUMB%04d (one file per
// field, keyed by field value): numeric ranges of NUMFIELD fields, page
// numbers and dates.
#pragma once

#include <cstdint>

#include "bitmap.h"
#include "query_ranges.h"

namespace velt {

// Textbases dated after this store every value plus 1.
constexpr std::int32_t kValueOffsetDate = 930221;

// The texts whose value in FIELD lies in RANGE: a new bitmap, or none.
Bitmap* numeric_search(std::uint8_t field, NumericRange range);

// The texts whose date (packed, as the date field stores it) lies between
// FIRST and LAST; 0 stands for the earliest and latest dates the packing
// can express.
Bitmap* date_search(std::uint16_t first, std::uint16_t last);

}  // namespace velt
