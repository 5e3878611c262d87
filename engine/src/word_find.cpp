#include "word_find.h"

#include <optional>
#include <string>

#include "chartable.h"
#include "coding.h"
#include "definition.h"
#include "dict_tables.h"
#include "files.h"
#include "report.h"
#include "word_blocks.h"

namespace velt {
namespace {

// Scans one section for WORD; the record number within the length's
// section when found.
std::optional<std::uint64_t> scan_section(WordSection section, std::string_view word) {
  const std::size_t length = word.size();
  const TableRow* row = dict_table_row(section, length);
  const std::size_t per_block = records_per_block(section, length, wildcard_slot_count());
  if (row == nullptr || per_block == 0) return std::nullopt;
  const unsigned least = word_least_char(word);
  const std::uint32_t start = (*row)[word_greatest_char(word) - 97];
  const std::uint64_t first_block = (*row)[0] / kWordBlockSize;
  // Where the next length's section begins, the records of this one have
  // ended: reading on would take another length's records at this stride.
  const std::uint64_t section_end = dict_next_section_start((*row)[0]);
  std::uint64_t block = start / kWordBlockSize;
  std::size_t offset = start % kWordBlockSize;
  if (block < first_block || start >= section_end) return std::nullopt;

  for (;; ++block, offset = 0) {
    const std::span<const unsigned char> bytes = word_block(block);
    if (bytes.size() != kWordBlockSize) {  // a block must be read whole
      report_damage(kDamageShort, component_key(kCompWords, 0));
      return std::nullopt;
    }
    WordBlock records(bytes, section, length, wildcard_slot_count());
    std::optional<std::size_t> last;
    for (std::size_t i = offset / length; i < records.capacity() && records.present(i); ++i) {
      if (records.record(i) == word) return (block - first_block) * per_block + i;
      last = i;
    }
    // No later record can match once the least characters pass the word's.
    if (!last || word_least_char(records.record(*last)) > least) return std::nullopt;
    if ((block + 1) * kWordBlockSize >= section_end) return std::nullopt;
  }
}

}  // namespace

std::uint32_t word_find(std::string_view word) {
  if (!dict_load_tables()) return 0;
  if (word.empty() || word.size() > kWordMaxLength) return 0;
  std::optional<std::uint64_t> record;
  WordSection found_in = WordSection::kPlain;
  for (WordSection section : {WordSection::kWildcard, WordSection::kPlain}) {
    if (section == WordSection::kWildcard && word.size() > kWildcardRows) continue;
    record = scan_section(section, word);
    if (record) {
      found_in = section;
      break;
    }
  }
  if (!record) return 0;
  const TableRow* row = dict_table_row(found_in, word.size());
  const std::optional<std::uint16_t> number =
      word_number_at((*row)[kTreenosEntry] + 2 * *record);
  if (!number) {
    report_damage(kDamageShort, component_key(kCompTreeNos, 0));
    return 0;
  }
  return word_identifier(word_hash(word), 0, *number);
}

std::uint32_t term_identifier(std::string_view word, int field) {
  if ((field_rules(field) & kRulePrefix) != 0) {
    std::string prefixed = "~";
    prefixed += word;
    return word_with_field(static_cast<std::uint32_t>(field), word_find(prefixed));
  }
  return word_with_field(static_cast<std::uint32_t>(field), word_find(word));
}

}  // namespace velt
