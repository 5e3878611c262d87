#include "dict_tables.h"

#include <algorithm>
#include <vector>

#include "coding.h"
#include "definition.h"
#include "files.h"
#include "word_blocks.h"

namespace velt {
namespace {

struct Tables {
  bool loaded = false;
  std::array<TableRow, kWildcardRows> a{};
  std::array<TableRow, kPlainRows> b{};
  std::array<std::uint16_t, kFieldCount> slot{};
  std::uint16_t slot_count = kNoSlot;
};
Tables g_tables;

void number_slots() {
  g_tables.slot[0] = 0;
  std::uint16_t n = 0;
  for (int f = 1; f < kFieldCount; ++f)
    g_tables.slot[static_cast<std::size_t>(f)] =
        (field_rules(f) & kRuleWildcard) != 0 ? ++n : kNoSlot;
  g_tables.slot_count = n;
}

template <std::size_t Rows>
void decode_rows(const unsigned char* bytes, std::array<TableRow, Rows>& rows) {
  ByteReader in(bytes, Rows * kTableEntries * 4);
  for (TableRow& row : rows)
    for (std::uint32_t& v : row) v = in.u32();
}

bool read_tables() {
  int fd = component_open(component_key(kCompTables, 0));
  if (fd < 0) return false;
  // One byte more than table B holds: the file must end exactly there.
  std::vector<unsigned char> storage(kTableBSize + 1);
  unsigned char* buffer = storage.data();
  bool ok = file_read(fd, buffer, kTableASize) == static_cast<std::int64_t>(kTableASize);
  if (ok) decode_rows(buffer, g_tables.a);
  ok = ok && file_read(fd, buffer, kTableBSize + 1) == static_cast<std::int64_t>(kTableBSize);
  if (ok) decode_rows(buffer, g_tables.b);
  component_close(fd);
  return ok;
}

}  // namespace

bool dict_load_tables() {
  if (g_tables.slot_count == kNoSlot) number_slots();
  if (!g_tables.loaded) g_tables.loaded = read_tables();
  return g_tables.loaded;
}

void dict_unload_tables() {
  g_tables = Tables{};
  word_blocks_forget();  // what was read of the word list goes with its tables
}

const TableRow* dict_table_row(WordSection section, std::size_t length) {
  if (!g_tables.loaded || length == 0) return nullptr;
  if (section == WordSection::kWildcard)
    return length <= kWildcardRows ? &g_tables.a[length - 1] : nullptr;
  return length <= kPlainRows ? &g_tables.b[length - 1] : nullptr;
}

std::uint64_t dict_next_section_start(std::uint64_t position) {
  std::uint64_t next = UINT64_MAX;
  if (!g_tables.loaded) return next;
  auto consider = [&](const TableRow& row) {
    if (row[0] > position) next = std::min<std::uint64_t>(next, row[0]);
  };
  for (const TableRow& row : g_tables.a) consider(row);
  for (const TableRow& row : g_tables.b) consider(row);
  return next;
}

std::uint16_t wildcard_slot(int field) {
  if (g_tables.slot_count == kNoSlot || field < 0 || field >= kFieldCount) return kNoSlot;
  return g_tables.slot[static_cast<std::size_t>(field)];
}

std::uint16_t wildcard_slot_count() { return g_tables.slot_count; }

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
