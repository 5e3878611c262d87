// The range syntax of query terms: date ranges (after "#" or "@") and the
// numeric ranges of NUMFIELD fields. The parser checks terms with them; the
// evaluation reads them again to search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velt {

// Dates are packed as day + month * 32 + (year - 1900) * 512, each part
// from 0 (day 0-31, month 0-12, year 0-99).
struct DateRange {
  std::uint16_t first = 0;
  std::uint16_t last = 0;  // 65535: open end
};
constexpr std::uint16_t kOpenEndDate = 65535;

// Reads a date range at POS of TEXT, just after its "#" or "@": a date, two
// dates joined by "-", a date and "-" alone (or "-0": open end), or "-" and
// a date (first 0). A leading "#" means the date text up to the next space
// is written right to left. The range must end where a token may end. POS
// moves past it; nullopt when it is malformed or its last date is before
// its first.
std::optional<DateRange> date_range_read(std::string_view text, std::size_t& pos);

// The whole of TEXT as a date range, with an optional leading "#" or "@".
std::optional<DateRange> date_range_parse(std::string_view text);

struct NumericRange {
  std::uint32_t low = 0;
  std::uint32_t high = 0xFFFFFFFFu;  // no upper limit
  std::uint8_t flags = 3;            // 1: low belongs to the range, 2: high does
};
enum NumericRangeFlag : std::uint8_t { kRangeLowIn = 1, kRangeHighIn = 2 };

// "n", "n-m", "n-", "n<", "n>", "-n", "<n", ">n" with blanks anywhere
// around the parts; nullopt for anything else.
std::optional<NumericRange> numeric_range_parse(std::string_view text);

}  // namespace velt
