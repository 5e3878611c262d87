#include "word_find.h"

#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "chartable.h"
#include "coding.h"
#include "definition.h"
#include "dict_tables.h"
#include "files.h"

namespace velt {
namespace {

// Closes a component file at the end of a scope.
class OpenComponent {
 public:
  explicit OpenComponent(int index) : fd_(component_open(component_key(index, 0))) {}
  ~OpenComponent() {
    if (fd_ >= 0) component_close(fd_);
  }
  OpenComponent(const OpenComponent&) = delete;
  OpenComponent& operator=(const OpenComponent&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

bool read_block(int fd, std::uint64_t block, std::array<unsigned char, kWordBlockSize>& out) {
  return file_seek(fd, static_cast<std::int64_t>(block * kWordBlockSize)) &&
         file_read(fd, out.data(), out.size()) == static_cast<std::int64_t>(out.size());
}

// Scans one section for WORD; the record number within the length's
// section when found.
std::optional<std::uint64_t> scan_section(int fd, WordSection section, std::string_view word) {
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

  std::array<unsigned char, kWordBlockSize> bytes;
  for (;; ++block, offset = 0) {
    if (!read_block(fd, block, bytes)) return std::nullopt;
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

std::optional<std::uint16_t> read_word_number(std::uint32_t base, std::uint64_t record) {
  OpenComponent treenos(kCompTreeNos);
  if (treenos.fd() < 0) return std::nullopt;
  unsigned char bytes[2];
  const std::uint64_t pos = base + 2 * record;
  if (!file_seek(treenos.fd(), static_cast<std::int64_t>(pos)) ||
      file_read(treenos.fd(), bytes, 2) != 2)
    return std::nullopt;
  return decode_u16(bytes);
}

}  // namespace

std::uint32_t word_find(std::string_view word) {
  if (!dict_load_tables()) return 0;
  if (word.empty() || word.size() > kWordMaxLength) return 0;
  std::optional<std::uint64_t> record;
  WordSection found_in = WordSection::kPlain;
  {
    OpenComponent words(kCompWords);
    if (words.fd() < 0) return 0;
    for (WordSection section : {WordSection::kWildcard, WordSection::kPlain}) {
      if (section == WordSection::kWildcard && word.size() > kWildcardRows) continue;
      record = scan_section(words.fd(), section, word);
      if (record) {
        found_in = section;
        break;
      }
    }
  }
  if (!record) return 0;
  const TableRow* row = dict_table_row(found_in, word.size());
  std::optional<std::uint16_t> number = read_word_number((*row)[kTreenosEntry], *record);
  if (!number) return 0;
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
