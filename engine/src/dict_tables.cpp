#include "dict_tables.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "coding.h"
#include "component_length.h"
#include "report.h"
#include "definition.h"
#include "files.h"
#include "word_blocks.h"

namespace velt {
namespace {

// All zero to start with, so that it costs no file space and no page is
// touched before it is used; the small fields come first, on one page.
struct Tables {
  bool loaded = false;
  bool numbered = false;  // slot and slot_count hold the wildcard slots
  std::uint16_t slot_count = 0;
  std::array<std::uint16_t, kFieldCount> slot{};
  // Entry 0 of every row, ascending: where each length's section starts.
  std::array<std::uint32_t, kWildcardRows + kPlainRows> starts{};
  std::array<TableRow, kWildcardRows> a{};
  std::array<TableRow, kPlainRows> b{};
};
Tables g_tables;

void number_slots() {
  g_tables.slot[0] = 0;
  std::uint16_t n = 0;
  for (int f = 1; f < kFieldCount; ++f)
    g_tables.slot[static_cast<std::size_t>(f)] =
        (field_rules(f) & kRuleWildcard) != 0 ? ++n : kNoSlot;
  g_tables.slot_count = n;
  g_tables.numbered = true;
}

// Reads a table straight into its rows and puts each value in host order in
// place; true when all of it was there.
template <std::size_t Rows>
bool read_rows(int fd, std::array<TableRow, Rows>& rows) {
  static_assert(sizeof(rows) == Rows * kTableEntries * 4);
  auto* bytes = reinterpret_cast<unsigned char*>(rows.data());
  if (file_read(fd, bytes, sizeof rows) != static_cast<std::int64_t>(sizeof rows)) return false;
  for (std::size_t i = 0; i < sizeof rows; i += 4) {
    const std::uint32_t v = decode_u32(bytes + i);
    std::memcpy(bytes + i, &v, 4);
  }
  return true;
}

// The positions of a row ascend from the start of a block, and lie inside
// WORDS (its end included: a bucket past a length's last record); its word
// numbers lie inside TREENOS. Positions past the end of either file mean
// that file was cut short; anything else is a damaged table.
enum class RowCheck { kSound, kWordsShort, kTreenosShort, kBad };

RowCheck check_row(const TableRow& row, std::uint64_t words, std::uint64_t treenos) {
  if (row[0] % kWordBlockSize != 0 || row[kTreenosEntry] % 2 != 0) return RowCheck::kBad;
  for (std::size_t k = 1; k < kTreenosEntry; ++k)
    if (row[k] < row[k - 1]) return RowCheck::kBad;
  if (row[kTreenosEntry - 1] > words) return RowCheck::kWordsShort;
  if (row[kTreenosEntry] > treenos) return RowCheck::kTreenosShort;
  return RowCheck::kSound;
}

// Reports the first unsound row; true when all are sound.
bool tables_sound(std::uint32_t tables_key) {
  const std::uint32_t words_key = component_key(kCompWords, 0);
  const std::uint32_t treenos_key = component_key(kCompTreeNos, 0);
  const std::optional<std::uint64_t> words = component_length(words_key);
  const std::optional<std::uint64_t> treenos = component_length(treenos_key);
  // A missing file is reported as missing; the tables themselves may be sound.
  if (!words || !treenos) return true;
  for (std::size_t r = 0; r < kWildcardRows + kPlainRows; ++r) {
    const TableRow& row = r < kWildcardRows ? g_tables.a[r] : g_tables.b[r - kWildcardRows];
    switch (check_row(row, *words, *treenos)) {
      case RowCheck::kSound: continue;
      case RowCheck::kWordsShort: report_damage(kDamageShort, words_key); return false;
      case RowCheck::kTreenosShort: report_damage(kDamageShort, treenos_key); return false;
      case RowCheck::kBad: report_damage(kDamageRange, tables_key); return false;
    }
  }
  return true;
}

bool read_tables() {
  const std::uint32_t key = component_key(kCompTables, 0);
  // A textbase without a word list finds no words; a word list that lacks
  // one of its files is damaged.
  if (!component_exists(key) && !component_exists(component_key(kCompWords, 0))) return false;
  int fd = component_open(key);
  if (fd < 0) return false;
  // The file must end exactly after table B: nothing more can be read.
  unsigned char past_end = 0;
  const bool whole = read_rows(fd, g_tables.a) && read_rows(fd, g_tables.b);
  const bool ok = whole && file_read(fd, &past_end, 1) <= 0;
  component_close(fd);
  if (!ok) {
    report_damage(whole ? kDamageRange : kDamageShort, key);
    return false;
  }
  if (!tables_sound(key)) return false;
  auto start = g_tables.starts.begin();
  for (const TableRow& row : g_tables.a) *start++ = row[0];
  for (const TableRow& row : g_tables.b) *start++ = row[0];
  std::sort(g_tables.starts.begin(), g_tables.starts.end());
  return true;
}

}  // namespace

bool dict_load_tables() {
  if (!g_tables.numbered) number_slots();
  if (!g_tables.loaded) g_tables.loaded = read_tables();
  return g_tables.loaded;
}

void dict_unload_tables() {
  // The rows count only while loaded, and a load writes every one of them:
  // clearing them would only touch their pages.
  g_tables.loaded = false;
  g_tables.numbered = false;
  word_blocks_forget();  // what was read of the word list goes with its tables
}

const TableRow* dict_table_row(WordSection section, std::size_t length) {
  if (!g_tables.loaded || length == 0) return nullptr;
  if (section == WordSection::kWildcard)
    return length <= kWildcardRows ? &g_tables.a[length - 1] : nullptr;
  return length <= kPlainRows ? &g_tables.b[length - 1] : nullptr;
}

std::uint64_t dict_next_section_start(std::uint64_t position) {
  if (!g_tables.loaded) return UINT64_MAX;
  const auto next = std::upper_bound(g_tables.starts.begin(), g_tables.starts.end(), position);
  return next == g_tables.starts.end() ? UINT64_MAX : *next;
}

std::uint16_t wildcard_slot(int field) {
  if (!g_tables.numbered || field < 0 || field >= kFieldCount) return kNoSlot;
  return g_tables.slot[static_cast<std::size_t>(field)];
}

std::uint16_t wildcard_slot_count() { return g_tables.numbered ? g_tables.slot_count : kNoSlot; }

std::size_t records_per_block(WordSection section, std::size_t length, std::size_t slots) {
  if (length == 0) return 0;
  if (section == WordSection::kPlain) return length <= kPlainRows ? kWordBlockSize / length : 0;
  if (length > kWildcardRows) return 0;
  return (8 * kWordBlockSize - 8) / (slots + 8 * length);
}

unsigned word_greatest_char(std::string_view word) {
  unsigned g = 97;
  for (unsigned char c : word)
    if (c <= 250) g = std::max<unsigned>(g, c);
  return g;
}

unsigned word_least_char(std::string_view word) {
  unsigned m = 250;
  for (unsigned char c : word)
    if (c >= 97) m = std::min<unsigned>(m, c);
  return m;
}

WordBlock::WordBlock(std::span<const unsigned char> bytes, WordSection section,
                     std::size_t length, std::size_t slots)
    : bytes_(bytes), section_(section), length_(length), slots_(slots) {
  capacity_ = records_per_block(section, length, slots);
  if (length_ > 0) capacity_ = std::min(capacity_, bytes_.size() / length_);
}

std::string_view WordBlock::record(std::size_t i) const {
  if (i >= capacity_) return {};
  return {reinterpret_cast<const char*>(bytes_.data()) + i * length_, length_};
}

bool WordBlock::present(std::size_t i) const { return i < capacity_ && bytes_[i * length_] != 0; }

bool WordBlock::has_slot(std::size_t i, std::uint16_t slot) const {
  if (section_ != WordSection::kWildcard || i >= capacity_) return false;
  if (slot == 0) return true;
  if (slot > slots_) return false;
  const std::size_t flags = records_per_block(section_, length_, slots_) * length_ + 1;
  const std::size_t bit = i * slots_ + slot - 1;
  const std::size_t byte = flags + bit / 8;
  return byte < bytes_.size() && ((bytes_[byte] >> (bit % 8)) & 1) != 0;
}

}  // namespace velt
