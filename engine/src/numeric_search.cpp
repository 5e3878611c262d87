#include "numeric_search.h"

#include <limits>
#include <span>

#include "cache.h"
#include "component_length.h"
#include "definition.h"
#include "dict_pages.h"
#include "engine_state.h"
#include "files.h"
#include "index_checks.h"
#include "report.h"

namespace velt {
namespace {

constexpr std::uint16_t kPriority = 3;
constexpr std::uint32_t kNoUpperLimit = std::numeric_limits<std::uint32_t>::max();
// What an open end of a date range stands for.
constexpr std::uint16_t kFirstDate = 24576;
constexpr std::uint16_t kLastDate = 65023;

std::span<const unsigned char> segments(std::uint32_t key, std::uint16_t first,
                                        std::uint16_t least, std::uint16_t wanted) {
  std::uint16_t available = 0;
  const unsigned char* p = cache_get(key, first, least, wanted, kPriority, &available);
  if (p == nullptr) return {};
  // Past the file's end the cache gives zeros, which are no entries.
  return within_file(key, first, {p, static_cast<std::size_t>(available) * kSegmentSize});
}

// Holds the directory segment locked for the walk; pages read meanwhile
// cannot push it out.
class DirectoryLock {
 public:
  explicit DirectoryLock(std::uint32_t key) : key_(key) { cache_lock(key_, 0); }
  ~DirectoryLock() {
    cache_unlock(key_, 0);
    cache_release(key_);
  }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

 private:
  std::uint32_t key_;
};

struct Bounds {
  std::uint32_t low, high;
  bool low_in, high_in;
  bool above_low(std::uint32_t k) const { return k > low || (low_in && k == low); }
  bool below_high(std::uint32_t k) const { return k < high || (high_in && k == high); }
};

// ORs the entries of one page that fall in the bounds into RESULT. Of
// several entries with one key only the last is read: the earlier ones are
// the continuation records of the key before.
Bitmap* read_page(std::uint32_t key, std::uint16_t dir_index, std::uint16_t segment,
                  std::uint32_t page_key, std::optional<std::uint32_t> next_page_key,
                  const Bounds& b, Bitmap* result) {
  const ReportScope in_index(key);
  for (std::size_t j = 0;; ++j) {
    // The page again each time: reading a chain may have moved it.
    IndexTable page(segments(key, segment, 8, 32));
    if (j == 0 && page.count() == 0) report_damage(kDamageShort, key);
    if (j == 0) index_table_sound_at(page, true, key, segment, page_key, next_page_key);
    if (j >= page.count() || break_requested()) break;
    const std::uint32_t k = page.entry(j).key;
    if (!b.below_high(k)) break;
    const std::optional<std::uint32_t> next =
        j + 1 < page.count() ? std::optional(page.entry(j + 1).key) : next_page_key;
    if (next && *next == k) continue;
    if (!b.above_low(k)) continue;
    PostingBytes record = page.record(j);
    if (record.empty()) continue;
    dict_set_position({key, dir_index, segment, static_cast<std::uint16_t>(j)});
    result = bitmap_or_postings(result, record, [] { return dict_next_entry(); });
  }
  cache_release(key);
  return result;
}

}  // namespace

Bitmap* numeric_search(std::uint8_t field, NumericRange range) {
  if (field > kMaxField) return nullptr;
  const std::uint32_t key = component_key(kCompNumb, field);
  Bounds b{range.low, range.high, (range.flags & kRangeLowIn) != 0,
           (range.flags & kRangeHighIn) != 0};
  if (textbase_date() > kValueOffsetDate) {
    // The stored value is one more; a low bound at the top has nothing above.
    if (b.low == kNoUpperLimit) return nullptr;
    ++b.low;
    if (b.high != kNoUpperLimit) ++b.high;
  }
  // A field without values has no numeric index.
  if (!component_exists(key)) return nullptr;
  const IndexTable top(segments(key, 0, 8, 8));
  if (top.count() == 0) report_damage(kDamageShort, key);
  index_table_sound_at(top, false, key, 0);
  DirectoryLock lock(key);
  Bitmap* result = nullptr;
  for (std::size_t i = 0;; ++i) {
    IndexTable directory(segments(key, 0, 8, 8));
    if (i >= directory.count()) break;
    const IndexEntryView entry = directory.entry(i);
    if (!b.below_high(entry.key)) {
      // The walk stops at this key: it must be its page's first.
      const IndexTable page(segments(key, entry.value, 8, 8));
      if (page.count() == 0 || page.entry(0).key != entry.key) report_damage(kDamageRange, key);
      cache_release(key);
      break;
    }
    const bool last = i + 1 == directory.count();
    const std::optional<std::uint32_t> next_key =
        last ? std::nullopt : std::optional(directory.entry(i + 1).key);
    if (b.low <= entry.key || last || b.low < *next_key)
      result = read_page(key, static_cast<std::uint16_t>(i), entry.value, entry.key, next_key, b,
                         result);
    if (break_requested()) return bitmap_free(result);
  }
  return result;
}

Bitmap* date_search(std::uint16_t first, std::uint16_t last) {
  const std::uint8_t field = special_field(kRoleDate);
  if (field == kNoField) return nullptr;
  NumericRange range;
  range.low = first == 0 ? kFirstDate : first;
  range.high = last == 0 ? kLastDate : last;
  range.flags = kRangeLowIn | kRangeHighIn;
  return numeric_search(field, range);
}

}  // namespace velt
