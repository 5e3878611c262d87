#include "dict_tables.h"

#include <algorithm>
#include <cstring>

#include "coding.h"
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

bool read_tables() {
  int fd = component_open(component_key(kCompTables, 0));
  if (fd < 0) return false;
  // The file must end exactly after table B: nothing more can be read.
  unsigned char past_end = 0;
  const bool ok = read_rows(fd, g_tables.a) && read_rows(fd, g_tables.b) &&
                  file_read(fd, &past_end, 1) <= 0;
  component_close(fd);
  if (!ok) return false;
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
