/*
 * Lays out the dictionary's word list as fixed-width records grouped by form length and packed
 * into blocks of kWordBlockBytes, writing each word's number to treenos in the same order.
 * build_word_list buckets the words by length, and one LengthWriter appends a plain section, a
 * guard block and then a wildcard section, whose blocks also carry per-record field flag bits.
 * Each write returns one row of offsets, and tables stores the wildcard rows before the plain
 * ones.
 */
#include "koru/indexer/word_list_writer.h"

#include <algorithm>
#include <array>

#include "coding.h"
#include "koru/indexer/paged_index.h"

namespace koru::indexer {

std::size_t plain_records_per_block(std::size_t length) { return kWordBlockBytes / length; }

// Wildcard blocks keep one byte after the records and then SLOTS flag bits per record, so the
// block's bits, less that byte, are divided among records of 8 * LENGTH + SLOTS bits each.
std::size_t wildcard_records_per_block(std::size_t length, std::size_t slots) {
  return (8 * kWordBlockBytes - 8) / (slots + 8 * length);
}

// Bytes above 250 are ignored and the result never falls below 97, so an empty form gives 97;
// least_char mirrors this by ignoring bytes below 97 and giving at most 250.
unsigned greatest_char(std::string_view form) {
  unsigned g = 97;
  for (unsigned char c : form)
    if (c <= 250) g = std::max<unsigned>(g, c);
  return g;
}

unsigned least_char(std::string_view form) {
  unsigned m = 250;
  for (unsigned char c : form)
    if (c >= 97) m = std::min<unsigned>(m, c);
  return m;
}

namespace {

using Row = std::array<std::uint32_t, kTableEntries>;

struct Section {
  bool wildcard;
  std::size_t rows;
};

// Writes one length's blocks at the end of WORDS and its row of TABLES.
class LengthWriter {
 public:
  LengthWriter(std::string& words, std::string& treenos, std::size_t slots,
               const std::vector<int>& slot_of_field)
      : words_(words), treenos_(treenos), slots_(slots), slot_of_field_(slot_of_field) {}

  Row write(std::vector<const VocabularyWord*> list, std::size_t length, bool wildcard) {
    // Greatest character, then least, then form; the keys made once a word.
    std::vector<std::pair<unsigned, const VocabularyWord*>> keyed;
    keyed.reserve(list.size());
    for (const VocabularyWord* w : list) keyed.push_back({greatest_char(w->form) << 8 | least_char(w->form), w});
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first < b.first : a.second->form < b.second->form;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) list[i] = keyed[i].second;
    const std::size_t per_block =
        wildcard ? wildcard_records_per_block(length, slots_) : plain_records_per_block(length);
    const std::size_t start = words_.size();
    Row row{};
    // The last entry is where this length's numbers begin in treenos, which receives them in
    // record order.
    row[kTableEntries - 1] = static_cast<std::uint32_t>(treenos_.size());

    const bool exact_fill = !wildcard && per_block * length == kWordBlockBytes;
    auto position_of = [&](std::size_t record) {
      // When the records end exactly at a block boundary, the end points just past the last record
      // of the full block, not at a block that is never allocated: with 10 records a block and 20
      // records, it lies in the second block at 10 * LENGTH.
      if (record == list.size() && record > 0 && record % per_block == 0 && !exact_fill)
        // Past the last record of a full block: its 0 byte or zero tail.
        return start + (record / per_block - 1) * kWordBlockBytes + per_block * length;
      return start + (record / per_block) * kWordBlockBytes + (record % per_block) * length;
    };
    std::size_t record = 0;
    for (unsigned bucket = 97; bucket <= 250; ++bucket) {
      while (record < list.size() && greatest_char(list[record]->form) < bucket) ++record;
      // Since the list is sorted by greatest character first, each bucket's entry is the position
      // of the first record whose greatest character is at least that bucket, or the end position
      // if there is none.
      row[bucket - 97] = static_cast<std::uint32_t>(position_of(record));
    }

    std::size_t blocks = (list.size() + per_block - 1) / per_block;
    // The position after the last record must fall on a 0 byte of this length.
    if (blocks == 0 || (exact_fill && list.size() == blocks * per_block)) ++blocks;
    words_.resize(start + blocks * kWordBlockBytes, '\0');
    for (std::size_t i = 0; i < list.size(); ++i) {
      const VocabularyWord& w = *list[i];
      words_.replace(position_of(i), length, w.form);
      velt::put_u16(treenos_, w.number);
      if (wildcard) set_flags(w, start + (i / per_block) * kWordBlockBytes, i % per_block, per_block, length);
    }
    return row;
  }

 private:
  void set_flags(const VocabularyWord& w, std::size_t block, std::size_t index,
                 std::size_t per_block, std::size_t length) {
    if (slots_ == 0) return;
    // Flags begin one byte past the block's last record slot, and record INDEX uses bits INDEX *
    // SLOTS onward, one per slot; fields whose slot is below 1 set no bit.
    const std::size_t flags = block + per_block * length + 1;
    for (const FieldPostings& p : w.postings) {
      const int slot = slot_of_field_[p.field];
      if (slot < 1) continue;
      const std::size_t bit = index * slots_ + static_cast<std::size_t>(slot) - 1;
      words_[flags + bit / 8] = static_cast<char>(words_[flags + bit / 8] | (1u << (bit % 8)));
    }
  }

  std::string& words_;
  std::string& treenos_;
  std::size_t slots_;
  const std::vector<int>& slot_of_field_;
};

void put_rows(std::string& out, const std::vector<Row>& rows) {
  for (const Row& row : rows)
    for (std::uint32_t v : row) velt::put_u32(out, v);
}

}  // namespace

WordListFiles build_word_list(const Vocabulary& vocabulary, const FieldSet& fields) {
  return build_word_list(std::span<const VocabularyWord>(vocabulary.words()), fields);
}

WordListFiles build_word_list(std::span<const VocabularyWord> words, const FieldSet& fields) {
  std::vector<int> slot_of_field(velt::kFieldCount);
  for (int f = 0; f < velt::kFieldCount; ++f) slot_of_field[static_cast<std::size_t>(f)] = fields.wildcard_slot(f);
  const std::size_t slots = static_cast<std::size_t>(fields.wildcard_slot_count());

  std::vector<std::vector<const VocabularyWord*>> by_length(kPlainRows + 1);
  for (const VocabularyWord& w : words)
    if (!w.form.empty() && w.form.size() <= kPlainRows) by_length[w.form.size()].push_back(&w);

  WordListFiles files;
  LengthWriter writer(files.words, files.treenos, slots, slot_of_field);
  std::vector<Row> plain(kPlainRows), wildcard(kWildcardRows);
  for (std::size_t len = 1; len <= kPlainRows; ++len)
    plain[len - 1] = writer.write(len > kWildcardRows ? by_length[len] : std::vector<const VocabularyWord*>{},
                                  len, false);
  // The guard block: one record that no looked-up word equals (251 is not a
  // word character, so it is trimmed from query words) and whose least
  // character stops a lookup of the longest length before section A.
  files.words.append(kPlainRows, '\xFB');
  files.words.resize(files.words.size() + kWordBlockBytes - kPlainRows, '\0');
  for (std::size_t len = 1; len <= kWildcardRows; ++len)
    wildcard[len - 1] = writer.write(by_length[len], len, true);

  put_rows(files.tables, wildcard);  // table A
  put_rows(files.tables, plain);     // table B
  return files;
}

}  // namespace koru::indexer
