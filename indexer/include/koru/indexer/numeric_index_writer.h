// The numeric index: one NUMB file per field with values (page numbers,
// packed dates, NUMFIELD values), keyed by value + `stored_value_offset`
// (a textbase dated after 930221, as every new one is, stores value + 1),
// in the page layout of paged_index.h with its directory at segment 0.
//
// Layout choices the reader leaves open. The range walk reads, of several
// entries with one key, only the last, and follows its chain; so a value
// whose texts need a chain stores its head as the last entry of its key and
// the chain's further records under the key of the next value, before that
// value's own entries, where the walk passes them over. Records that run on
// past the last value take the key after it, closed by an entry of that key
// that holds no texts.
//
// The file number is the field number, which must keep bit 6 clear for the
// file layer; a field 64..127 whose number less bit 6 is taken already is
// left out with a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "koru/indexer/corpus.h"
#include "koru/indexer/vocabulary.h"

namespace koru::indexer {

struct NumericIndexLayout {
  std::size_t page_bytes = 16384;
  std::size_t record_limit = 4096;
  std::uint32_t stored_value_offset = 1;
};

struct NumericIndexFile {
  std::uint8_t field;
  std::uint32_t number;  // NUMB%04d
  std::string bytes;
};

// The values of texts given one after another, in text order; small enough
// to hold (a few values a text).
class NumericIndexBuilder {
 public:
  using ValueTexts = std::map<std::uint32_t, std::vector<std::uint32_t>>;  // key -> texts

  explicit NumericIndexBuilder(const NumericIndexLayout& layout);
  void add(std::uint32_t text, const std::vector<NumericValue>& numbers);
  std::vector<NumericIndexFile> files(const MessageSink& message = {}) const;

 private:
  NumericIndexLayout layout_;
  std::uint32_t max_value_;
  std::map<std::uint8_t, ValueTexts> fields_;
  std::size_t out_of_range_ = 0;
};

std::vector<NumericIndexFile> build_numeric_indexes(const Corpus& corpus,
                                                    const NumericIndexLayout& layout,
                                                    const MessageSink& message = {});

}  // namespace koru::indexer
