// The positional index of words: LOCATION holds, per word, one entry per
// text of the word's all-field text list (ascending): a head byte 1..250
// with that many u16 positions, or 0, a u16 count and the positions; or a
// skip of texts without positions (251: one; 254 + u8, 255 + u16, 252 + u24:
// n texts). ADDRESS opens with 258 u32 file offsets, entry h and h + 1
// bounding the 6-byte address records {u16 word number, u32 LOCATION
// offset} of the words of hash h; records are in LOCATION order.
//
// Writing choices the reader leaves open:
//  - words are laid out by hash, then word number;
//  - one more record follows the last bucket, holding the end of LOCATION,
//    so that the data of every word ends at "the next record's offset";
//  - positions above 65535 cannot be stored: a text whose positions of the
//    word all lie beyond is skipped (it cannot pass a positional test);
//    equal positions are stored once.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "koru/indexer/corpus.h"
#include "koru/indexer/vocabulary.h"

namespace koru::indexer {

constexpr std::size_t kAddressHashes = 257;  // word hashes 0..256
constexpr std::size_t kAddressTableBytes = 4 * (kAddressHashes + 1);

struct PositionalFiles {
  std::string address;
  std::string location;
};

// A word's LOCATION data, appended to OUT text after text: an entry per text
// of its any-field list, given its positions (ascending, distinct); a text
// without any becomes part of a skip.
class LocationData {
 public:
  explicit LocationData(std::string& out) : out_(out) {}
  void add(std::span<const std::uint16_t> positions);
  void finish();

 private:
  std::string& out_;
  std::uint32_t skipped_ = 0;
};

// The same for a whole word: COUNT[K] of POS in its K-th text.
void append_location_data(std::string& out, std::span<const std::uint32_t> count,
                          std::span<const std::uint16_t> pos);

// Throws IndexError when LOCATION would outgrow its 32-bit offsets.
PositionalFiles build_positional_index(const Corpus& corpus, const Vocabulary& vocabulary);

}  // namespace koru::indexer
