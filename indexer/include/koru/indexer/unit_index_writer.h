// The unit files that proximity by sentence and paragraph reads: SNTCHEAD
// and SENTENCE, PARGHEAD and PARAG. The data file holds, per text from 1 on,
// a length byte L (0: u16 length follows) and L bytes of unit data: the
// field number of the first units, then per unit its length in words (1..253,
// or 0 and a u16 length; 254: a unit without words), and 255 with a field
// number where the units of another field start. The head file is 16384
// bytes of u24 offsets: entry k is where texts 32(k + 1) .. 32(k + 1) + 31
// start in the data file (texts 1..31 start at 0).
//
// Writing choices the reader leaves open:
//  - units lie end to end from position 0; a gap between units (positions
//    of no unit) becomes a unit of its own;
//  - the first byte is always field 0, and every other field, the first
//    one included, starts with its 255 marker, so a field's start is always
//    found at a marker;
//  - a text without units is the single byte 0 (field 0, no units);
//  - units starting beyond position 65535, where no stored position
//    reaches, are left out; a unit longer than 65535 words is split;
//  - head entries past the last group hold the end of the data file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "koru/indexer/corpus.h"

namespace koru::indexer {

constexpr std::size_t kUnitHeadBytes = 16384;
constexpr std::size_t kUnitGroupTexts = 32;
// The highest text number the head file can point at.
constexpr std::uint32_t kMaxUnitText =
    static_cast<std::uint32_t>((kUnitHeadBytes / 3 + 1) * kUnitGroupTexts - 1);

enum class UnitKind { kSentence, kParagraph };

struct UnitFiles {
  std::string head;
  std::string data;
};

// The unit data of one text (without its length byte).
std::string encode_units(const std::vector<Unit>& units);

// Text T's record in the data file: its length byte (or 0 and a u16 length)
// and its unit data. Throws IndexError past text kMaxUnitText or for unit
// data beyond 65535 bytes.
std::string unit_record(std::uint32_t t, const Text& text, UnitKind kind);
// Appends to HEAD the entry of a group that text T starts, DATA_SIZE being
// where T's record begins; nothing when T starts none. Throws IndexError
// beyond the 24-bit offsets.
void note_unit_group(std::string& head, std::uint32_t t, std::uint64_t data_size);
// Fills HEAD's entries past the last group with DATA_SIZE, the end of the
// data file, up to its kUnitHeadBytes.
void close_unit_head(std::string& head, std::uint64_t data_size);

// Throws IndexError beyond kMaxUnitText texts, for a text whose unit data
// outgrows 65535 bytes, or a data file beyond the u24 offsets.
UnitFiles build_unit_index(const Corpus& corpus, UnitKind kind);

}  // namespace koru::indexer
