/*
 * Writes each text's sentence or paragraph units as a record in a data file, with a fixed-size
 * head file of offsets into it. encode_units turns a text's units into a byte stream of field
 * markers and word-count lengths, unit_record puts the stream's size in front of it, and
 * build_unit_index appends the records for texts 1 to count in order. Before each record,
 * note_unit_group stores the current data size in the head for every text number divisible by
 * kUnitGroupTexts. close_unit_head then fills the rest of the head with the final size.
 */
#include "koru/indexer/unit_index_writer.h"

#include "coding.h"
#include "koru/indexer/paged_index.h"

namespace koru::indexer {
namespace {

constexpr std::uint32_t kPositionLimit = 0x10000;

// Lengths above 65535 are split into pieces written one after another, and a zero length is the
// single byte 254: 300 gives 0 then 300 as u16, and 70000 gives 0, 65535, then 0, 4465.
void put_unit_length(std::string& out, std::uint32_t words) {
  if (words == 0) return velt::put_u8(out, 254);
  while (words > 0) {
    const std::uint32_t n = std::min<std::uint32_t>(words, 0xFFFF);
    if (n <= 253) {
      velt::put_u8(out, static_cast<std::uint8_t>(n));
    } else {
      velt::put_u8(out, 0);
      velt::put_u16(out, static_cast<std::uint16_t>(n));
    }
    words -= n;
  }
}

}  // namespace

std::string encode_units(const std::vector<Unit>& units) {
  // Field 0 first, and a marker for every other field, its first included:
  // the start of a field is where its marker stands.
  std::string out;
  std::uint8_t field = 0;
  velt::put_u8(out, field);
  std::uint32_t next = 0;  // position where the next unit starts
  for (const Unit& u : units) {
    // A unit starting at position 65536 or later ends the encoding, and every unit after it is
    // dropped as well.
    if (u.first_position >= kPositionLimit) break;
    if (u.field != field) {
      field = u.field;
      velt::put_u8(out, 255);
      velt::put_u8(out, field);
    }
    if (u.first_position > next) put_unit_length(out, u.first_position - next);
    put_unit_length(out, u.word_count);
    // A unit that starts inside the previous one writes no gap, and NEXT then grows from its old
    // value instead of moving back.
    next = std::max(next, u.first_position) + u.word_count;
  }
  return out;
}

void note_unit_group(std::string& head, std::uint32_t t, std::uint64_t data_size) {
  if (t % kUnitGroupTexts != 0) return;
  if (data_size > 0xFFFFFF) throw IndexError("the unit data outgrows the 24-bit offsets of its head file");
  velt::put_u24(head, static_cast<std::uint32_t>(data_size));
}

void close_unit_head(std::string& head, std::uint64_t data_size) {
  if (data_size > 0xFFFFFF) throw IndexError("the unit data outgrows the 24-bit offsets of its head file");
  while (head.size() + 3 <= kUnitHeadBytes) velt::put_u24(head, static_cast<std::uint32_t>(data_size));
  head.resize(kUnitHeadBytes, '\0');
}

std::string unit_record(std::uint32_t t, const Text& text, UnitKind kind) {
  if (t > kMaxUnitText)
    throw IndexError(std::to_string(t) + " texts: the unit files reach text " + std::to_string(kMaxUnitText) +
                     " at most");
  const std::string units = encode_units(kind == UnitKind::kSentence ? text.sentences : text.paragraphs);
  if (units.size() > 0xFFFF)
    throw IndexError("text " + std::to_string(t) + " (" + text.source + ") has more units than " +
                     "its 65535 bytes of unit data hold");
  std::string record;
  // The stream is never empty, because it opens with the field byte, so a leading 0 can mark the
  // three-byte size form: 200 bytes take one size byte, while 300 take 0 followed by 300 as u16.
  if (units.size() <= 0xFF) {
    velt::put_u8(record, static_cast<std::uint8_t>(units.size()));
  } else {
    velt::put_u8(record, 0);
    velt::put_u16(record, static_cast<std::uint16_t>(units.size()));
  }
  return record + units;
}

UnitFiles build_unit_index(const Corpus& corpus, UnitKind kind) {
  const std::uint32_t count = corpus.text_count();
  if (count > kMaxUnitText)
    throw IndexError(std::to_string(count) + " texts: the unit files reach text " +
                     std::to_string(kMaxUnitText) + " at most");
  UnitFiles files;
  files.head.reserve(kUnitHeadBytes);
  for (std::uint32_t t = 1; t <= count; ++t) {
    note_unit_group(files.head, t, files.data.size());
    files.data += unit_record(t, corpus.texts[t - 1], kind);
  }
  close_unit_head(files.head, files.data.size());
  return files;
}

}  // namespace koru::indexer
