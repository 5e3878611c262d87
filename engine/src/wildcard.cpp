#include "wildcard.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>

#include "chartable.h"
#include "coding.h"
#include "definition.h"
#include "dict_tables.h"
#include "engine_state.h"
#include "files.h"
#include "handles.h"
#include "mapped_files.h"
#include "report.h"
#include "word_blocks.h"

namespace velt {
namespace {

constexpr std::size_t kSelectionCacheSize = 10;

bool is_wild(char c) { return c == '*' || c == '?' || c == '!'; }

// A remembered choice: the words shown for a pattern and field, and which
// of them were selected. It is applied by word, so that a list that differs
// from the one shown (another textbase) takes nothing it was not shown.
struct Selection {
  std::string pattern;
  std::uint8_t field = 0;
  std::map<std::string, bool, std::less<>> words;
};

struct WildcardState {
  bool cancelled = false;
  std::deque<Selection> cache;  // most recent first
};
WildcardState g_state;

// A word that passed the scan: where its number lies in TREENOS.
struct Candidate {
  std::uint64_t treenos_position;
  std::uint16_t hash;
};

// Where the anchor may start inside a record of LENGTH bytes.
struct AnchorRange {
  std::size_t first, last;
  bool empty() const { return first > last; }
};

AnchorRange anchor_range(const PatternSummary& s, std::size_t length) {
  const std::size_t tail = s.anchor.size() + s.fixed_after;
  if (tail + s.fixed_before > length) return {1, 0};
  const std::size_t last = length - tail;
  if (s.star_before) return {s.fixed_before, last};
  return {s.fixed_before, std::min(last, s.fixed_before + s.optional_before)};
}

// The first occurrence from the range's start on decides: a later one
// starts further right still.
bool anchor_fits(std::string_view record, const PatternSummary& s, AnchorRange range) {
  const std::size_t at = record.find(s.anchor, range.first);
  return at != std::string_view::npos && at <= range.last;
}

class Scan {
 public:
  // HELD: the word list in memory; without it the blocks are read from FD.
  Scan(const QueryNode& node, std::string pattern, const HeldWordList* held, int fd)
      : pattern_(std::move(pattern)), summary_(pattern_summary(pattern_)),
        slot_(wildcard_slot(node.field)), slots_(wildcard_slot_count()), held_(held), fd_(fd) {}

  // Scans every length the pattern allows, up to the word limit.
  void run() {
    if (held_ != nullptr && pattern_.size() >= 2 && !is_wild(pattern_[0]) &&
        !is_wild(pattern_[1])) {
      run_by_start();
      return;
    }
    for (std::size_t length = summary_.least; length <= summary_.greatest; ++length)
      if (!scan_length(length)) return;
  }

  std::vector<Candidate>& candidates() { return candidates_; }
  std::vector<std::string>& strings() { return strings_; }
  bool broken() const { return broken_; }

 private:
  // Where the scan of LENGTH starts: the bucket of the pattern's greatest
  // literal. Empty when the length has no records to scan.
  struct LengthStart {
    const TableRow* row = nullptr;
    std::size_t per_block = 0;
    std::uint64_t first_block = 0, section_end = 0, pos = 0;
  };
  LengthStart length_start(std::size_t length) const {
    LengthStart s;
    s.row = dict_table_row(WordSection::kWildcard, length);
    s.per_block = records_per_block(WordSection::kWildcard, length, slots_);
    if (s.row == nullptr || s.per_block == 0) return {};
    s.first_block = (*s.row)[0] / kWordBlockSize;
    s.section_end = dict_next_section_start((*s.row)[0]);
    s.pos = (*s.row)[summary_.greatest_char - 97];
    if (s.pos >= s.section_end || s.pos / kWordBlockSize < s.first_block) return {};
    return s;
  }

  std::span<const unsigned char> block_bytes(std::uint64_t block) {
    const std::uint64_t at = block * kWordBlockSize;
    if (held_ != nullptr) {
      if (at >= held_->words.size()) return {};
      return held_->words.subspan(static_cast<std::size_t>(at),
                                  static_cast<std::size_t>(std::min<std::uint64_t>(
                                      kWordBlockSize, held_->words.size() - at)));
    }
    // A scan that runs on from the blocks read reads several at a time: it
    // goes through runs of neighbouring blocks, and a call for each was most
    // of its time. A scan that starts elsewhere (another length's bucket)
    // reads one, as most such scans end in their first block.
    if (at < ahead_at_ || at >= ahead_at_ + ahead_size_) {
      const bool runs_on = ahead_size_ != 0 && at == ahead_at_ + ahead_size_;
      ahead_size_ = 0;
      if (!ahead_) ahead_ = std::make_unique_for_overwrite<unsigned char[]>(kAheadBytes);
      const std::int64_t got = file_read_at(fd_, static_cast<std::int64_t>(at), ahead_.get(),
                                            runs_on ? kAheadBytes : kWordBlockSize);
      if (got <= 0) return {};
      ahead_at_ = at;
      ahead_size_ = static_cast<std::size_t>(got);
    }
    const auto from = static_cast<std::size_t>(at - ahead_at_);
    return {ahead_.get() + from, std::min(kWordBlockSize, ahead_size_ - from)};
  }

  // A pattern that starts with two literal characters: only the records that
  // start with them are looked at, in the order of the scan (by length, then
  // position), from where the scan of their length starts. This takes the
  // same words as the scan, and the same first ones at the word limit.
  void run_by_start() {
    if (break_requested()) {  // asked once, as a scan asks after each block
      broken_ = true;
      return;
    }
    // The literals the pattern starts with: a cheap first test.
    const std::string_view lead = std::string_view(pattern_).substr(
        0, std::min(pattern_.find_first_of("*?!"), pattern_.size()));
    std::size_t length = 0;
    LengthStart start;
    std::uint64_t first_record = 0;  // the first record number the scan reaches
    for (const std::uint32_t entry :
         records_starting(*held_, static_cast<unsigned char>(pattern_[0]),
                          static_cast<unsigned char>(pattern_[1]))) {
      const std::size_t record_length = (entry >> kHeldLengthShift) + 1;
      const std::uint32_t at = entry & kHeldPositionMask;
      if (record_length < summary_.least || record_length > summary_.greatest) continue;
      if (record_length != length) {
        length = record_length;
        start = length_start(length);
        if (start.row != nullptr)
          first_record = (start.pos / kWordBlockSize - start.first_block) * start.per_block +
                         (start.pos % kWordBlockSize) / length;
      }
      if (start.row == nullptr) continue;
      const std::uint64_t block = at / kWordBlockSize;
      const std::size_t index = (at % kWordBlockSize) / length;
      if (block < start.first_block) continue;
      const std::uint64_t number = (block - start.first_block) * start.per_block + index;
      if (number < first_record) continue;
      const std::string_view record(reinterpret_cast<const char*>(held_->words.data()) + at,
                                    length);
      if (!record.starts_with(lead) || !wild_match(record, pattern_)) continue;
      const WordBlock records(block_bytes(block), WordSection::kWildcard, length, slots_);
      if (!records.has_slot(index, slot_)) continue;
      if (!add(record, (*start.row)[kTreenosEntry] + 2 * number)) return;
    }
  }

  // False when the scan must end: the word limit was reached or a break
  // was requested.
  bool scan_length(std::size_t length) {
    const LengthStart start = length_start(length);
    if (start.row == nullptr) return true;
    const TableRow& row = *start.row;
    const bool anchored = !summary_.anchor.empty();
    const AnchorRange range = anchor_range(summary_, length);
    if (anchored && range.empty()) return true;
    std::uint64_t pos = start.pos;
    while (pos < start.section_end && pos / kWordBlockSize >= start.first_block) {
      const std::uint64_t block = pos / kWordBlockSize;
      const std::span<const unsigned char> bytes = block_bytes(block);
      if (break_requested()) {
        broken_ = true;
        return false;
      }
      if (bytes.empty()) return true;
      WordBlock records(bytes, WordSection::kWildcard, length, slots_);
      std::string_view last;
      bool ended = false;
      for (std::size_t i = (pos % kWordBlockSize) / length; i < records.capacity(); ++i) {
        if (!records.present(i)) {
          ended = true;  // the length's records stop inside this block
          break;
        }
        const std::string_view record = records.record(i);
        last = record;
        if (anchored && !anchor_fits(record, summary_, range)) continue;
        if (!wild_match(record, pattern_) || !records.has_slot(i, slot_)) continue;
        if (!add(record,
                 row[kTreenosEntry] + 2 * ((block - start.first_block) * start.per_block + i)))
          return false;
      }
      if (ended) return true;
      const std::uint64_t next = (block + 1) * kWordBlockSize;
      // Records of a bucket come in order of their least character: once
      // it passes the pattern's least literal, nothing further in the
      // bucket can hold that literal. Only sound when every literal is a
      // character the ordering counts.
      if (anchored && summary_.literals_in_range && !last.empty() &&
          word_least_char(last) > summary_.least_char) {
        std::size_t k = 0;
        while (k < kTreenosEntry && row[k] < next) ++k;
        if (k == kTreenosEntry) return true;
        pos = row[k];
      } else {
        pos = next;
      }
    }
    return true;
  }

  bool add(std::string_view record, std::uint64_t treenos_position) {
    if (candidates_.size() == kWildcardLimit) {
      report_error_text(kErrorTooManyWords, pattern_.c_str());
      full_ = true;
      return false;
    }
    candidates_.push_back({treenos_position, word_hash(record)});
    std::string s;
    s.reserve(record.size() + 2);
    s += static_cast<char>(kMarkSelected);
    s += ' ';
    s += record;
    strings_.push_back(std::move(s));
    return true;
  }

  std::string pattern_;
  PatternSummary summary_;
  std::uint16_t slot_;
  std::size_t slots_;
  const HeldWordList* held_;
  int fd_;
  static constexpr std::size_t kAheadBytes = 8 * kWordBlockSize;
  std::unique_ptr<unsigned char[]> ahead_;  // what was read of it only is looked at
  std::uint64_t ahead_at_ = 0;
  std::size_t ahead_size_ = 0;
  std::vector<Candidate> candidates_;
  std::vector<std::string> strings_;
  bool full_ = false;
  bool broken_ = false;
};

std::vector<std::uint32_t> word_numbers(const std::vector<Candidate>& candidates,
                                        const std::vector<std::string>& strings) {
  // A wildcard of many words finds them all over the number file, more
  // blocks of it than are kept from one search to the next: where the file
  // is mapped, their numbers are read in place instead.
  constexpr std::size_t kManyWords = 32;
  const std::span<const unsigned char> numbers =
      candidates.size() > kManyWords ? mapped_file(component_open(component_key(kCompTreeNos, 0)))
                                     : std::span<const unsigned char>();
  std::vector<std::uint32_t> ids;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (static_cast<unsigned char>(strings[i][0]) != kMarkSelected) continue;
    const std::uint64_t at = candidates[i].treenos_position;
    const std::optional<std::uint16_t> number =
        at + 2 <= numbers.size() ? std::optional<std::uint16_t>(decode_u16(&numbers[at]))
                                 : word_number_at(at);
    if (!number) continue;
    const std::uint32_t id = word_identifier(candidates[i].hash, 0, *number);
    if (id != 0) ids.push_back(id);
  }
  return ids;
}

}  // namespace

PatternSummary pattern_summary(std::string_view pattern) {
  PatternSummary s;
  std::size_t literals = 0, fixed = 0, optional = 0, anchor_end = 0;
  bool star = false;
  unsigned least = 250;
  for (std::size_t i = 0; i < pattern.size();) {
    if (is_wild(pattern[i])) {
      if (pattern[i] == '?') ++fixed;
      if (pattern[i] == '!') ++optional;
      if (pattern[i] == '*') star = true;
      ++i;
      continue;
    }
    std::size_t j = i;
    for (; j < pattern.size() && !is_wild(pattern[j]); ++j) {
      const auto c = static_cast<unsigned char>(pattern[j]);
      if (c >= 97 && c <= 250) {
        s.greatest_char = std::max<unsigned>(s.greatest_char, c);
        least = std::min<unsigned>(least, c);
      } else {
        s.literals_in_range = false;
      }
    }
    if (j - i > s.anchor.size()) {
      s.anchor = std::string(pattern.substr(i, j - i));
      s.fixed_before = fixed;
      s.optional_before = optional;
      s.star_before = star;
      anchor_end = fixed + (j - i);
    }
    literals += j - i;
    fixed += j - i;
    i = j;
  }
  s.least = std::max<std::size_t>(1, fixed);
  s.greatest = star ? kWildcardMaxLength : std::min(kWildcardMaxLength, s.least + optional);
  s.fixed_after = fixed - anchor_end;
  s.least_char = literals > 0 && s.literals_in_range ? least : 97;
  return s;
}

bool wild_match(std::string_view record, std::string_view pattern) {
  // The record positions each prefix of the pattern can reach: bit j for
  // position j, in one word for records of up to 63 bytes (every record of
  // the wildcard section) and in a vector beyond.
  const std::size_t n = record.size();
  if (n < 64) {
    const std::uint64_t all = (std::uint64_t{2} << n) - 1;  // positions 0 .. n
    std::uint64_t reach = 1;
    for (char c : pattern) {
      std::uint64_t next = 0;
      if (c == '*') {
        next = all & ~((reach & (~reach + 1)) - 1);  // the first reached position on
      } else if (c == '!') {
        next = (reach | reach << 1) & all;
      } else if (c == '?') {
        next = (reach << 1) & all;
      } else {
        std::uint64_t same = 0;
        for (std::size_t j = 0; j < n; ++j)
          if (record[j] == c) same |= std::uint64_t{1} << j;
        next = (reach & same) << 1;
      }
      if (next == 0) return false;
      reach = next;
    }
    return ((reach >> n) & 1) != 0;
  }
  std::vector<char> reach(n + 1, 0), next(n + 1, 0);
  reach[0] = 1;
  for (char c : pattern) {
    std::fill(next.begin(), next.end(), 0);
    bool any = false;
    for (std::size_t j = 0; j <= n; ++j) {
      if (!reach[j]) continue;
      if (c == '*') {
        std::fill(next.begin() + static_cast<std::ptrdiff_t>(j), next.end(), 1);
        any = true;
        break;
      }
      if (c == '!') next[j] = 1, any = true;
      if (j == n) continue;
      if (c == '!' || c == '?' || record[j] == c) next[j + 1] = 1, any = true;
    }
    if (!any) return false;
    reach.swap(next);
  }
  return reach[n] != 0;
}

std::vector<std::uint32_t> wild_scan(const QueryNode& node) {
  if (!dict_load_tables()) return {};
  if (node.field != 0 && (field_rules(node.field) & kRuleWildcard) == 0) return {};
  const std::string pattern = node_text(node);
  const PatternSummary summary = pattern_summary(pattern);
  if (pattern.empty() || summary.greatest < summary.least) return {};
  // The list is held whole for scans; a list too large to hold is read
  // block by block from the file, which then stays open like the others.
  const HeldWordList* held = word_list_held();
  std::optional<ComponentHold> words;
  if (held == nullptr) words.emplace(component_key(kCompWords, 0));
  const int fd = words ? words->fd() : -1;
  if (held == nullptr && fd < 0) return {};
  Scan scan(node, pattern, held, fd);
  scan.run();
  if (scan.broken()) return {};
  if (scan.candidates().empty()) return {};
  wild_select(pattern, scan.strings(), node.field);
  if (break_requested()) return {};
  return word_numbers(scan.candidates(), scan.strings());
}

std::uint32_t wild_expand(QueryNode& node) {
  std::vector<std::uint32_t> ids = wild_scan(node);
  if (ids.empty()) return 0;
  for (std::uint32_t& id : ids) id = word_with_field(node.field, id);
  std::sort(ids.begin(), ids.end());
  const Handle h = handle_alloc_zeroed(static_cast<std::uint16_t>(ids.size() + 1), 4);
  if (h == 0) return 0;
  auto* p = static_cast<unsigned char*>(handle_get_ptr(h));
  if (p == nullptr) {
    handle_free(h);
    return 0;
  }
  std::memcpy(p, ids.data(), ids.size() * sizeof(std::uint32_t));
  handle_release_ptr(h);
  if (node.value != 0) handle_free(node.value);
  node.value = h;
  return static_cast<std::uint32_t>(ids.size());
}

std::vector<std::uint32_t> identifier_list(const QueryNode& node) {
  std::vector<std::uint32_t> ids;
  if ((node.type != kNodeWildcard && node.type != kNodeAmpersand) || node.value == 0) return ids;
  const auto* p = static_cast<const unsigned char*>(handle_get_ptr(node.value));
  if (p == nullptr) return ids;
  const std::size_t n = handle_size(node.value) / sizeof(std::uint32_t);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t id;
    std::memcpy(&id, p + i * sizeof id, sizeof id);
    if (id == 0) break;
    ids.push_back(id);
  }
  handle_release_ptr(node.value);
  return ids;
}

bool wild_select(const std::string& pattern, std::vector<std::string>& candidates,
                 std::uint8_t field) {
  auto remembered = std::find_if(g_state.cache.begin(), g_state.cache.end(),
                                 [&](const Selection& s) {
                                   return s.field == field && s.pattern == pattern;
                                 });
  // Whether the remembered choice was shown exactly these words: without a
  // host to ask, the choice to remember is then the same one again.
  bool same_words =
      remembered != g_state.cache.end() && remembered->words.size() == candidates.size();
  if (remembered != g_state.cache.end())
    for (std::string& c : candidates) {
      const auto it = remembered->words.find(std::string_view(c).substr(2));
      if (it != remembered->words.end())
        c[0] = static_cast<char>(it->second ? kMarkSelected : kMarkUnselected);
      else
        same_words = false;
    }

  bool go_on = true;
  const VELT_WILD_SELECT_FN ask = wildcard_callback();
  if (ask == nullptr && same_words) {
    // Most recent first, unchanged: no need to build it again.
    g_state.cancelled = false;
    if (remembered != g_state.cache.begin()) {
      Selection s = std::move(*remembered);
      g_state.cache.erase(remembered);
      g_state.cache.push_front(std::move(s));
    }
    return true;
  }
  if (ask != nullptr) {
    std::vector<char*> list;
    for (std::string& c : candidates) list.push_back(c.data());
    list.push_back(nullptr);
    go_on = ask(pattern.c_str(), list.data()) != 0;
  }
  g_state.cancelled = !go_on;

  if (go_on) {
    Selection s{pattern, field, {}};
    for (const std::string& c : candidates)
      s.words[c.substr(2)] = static_cast<unsigned char>(c[0]) == kMarkSelected;
    // One entry per pattern and field: the newest choice replaces the old.
    if (remembered != g_state.cache.end()) g_state.cache.erase(remembered);
    g_state.cache.push_front(std::move(s));
    if (g_state.cache.size() > kSelectionCacheSize) g_state.cache.pop_back();
  } else {
    for (std::string& c : candidates) c[0] = static_cast<char>(kMarkUnselected);
  }
  return go_on;
}

bool wild_cancelled() { return g_state.cancelled; }
void wild_clear_state() { g_state.cancelled = false; }
void wild_forget_selections() { g_state.cache.clear(); }

}  // namespace velt
