// The positional index and the unit files read back by decoders written from
// their layouts: word occurrences through ADDRESS and LOCATION with every
// head and skip code, and the sentence and paragraph units of each text
// through the head file's groups of 32.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "coding.h"
#include "koru/indexer/paged_index.h"
#include "koru/indexer/positional_index_writer.h"
#include "koru/indexer/text_builder.h"
#include "koru/indexer/unit_index_writer.h"

namespace koru::indexer {
namespace {

// These read the files' fixed-width integers at a byte offset with the engine's decoders; byte_at
// uses at(), so a read past the end throws instead of reading stray memory.
std::uint32_t u32_at(const std::string& s, std::size_t pos) {
  return velt::decode_u32(reinterpret_cast<const unsigned char*>(s.data()) + pos);
}
std::uint16_t u16_at(const std::string& s, std::size_t pos) {
  return velt::decode_u16(reinterpret_cast<const unsigned char*>(s.data()) + pos);
}
std::uint32_t u24_at(const std::string& s, std::size_t pos) {
  return velt::decode_u24(reinterpret_cast<const unsigned char*>(s.data()) + pos);
}
unsigned byte_at(const std::string& s, std::size_t pos) { return static_cast<unsigned char>(s.at(pos)); }

FieldSet fields() {
  FieldSet f;
  f.define(1, {true, 0, "Title", "title", {}});
  f.define(2, {true, 0, "Body", "", {}});
  return f;
}

// ---- words --------------------------------------------------------------------

using Positions = std::map<std::uint32_t, std::vector<std::uint16_t>>;  // text -> positions

// skipped holds texts that skip codes pass over, and codes holds every head byte met, so a test
// can check that each form was written.
struct Decoded {
  Positions positions;
  std::set<std::uint32_t> skipped;
  std::set<unsigned> codes;  // head bytes met
};

// The word's occurrence data, found through its hash bucket, walked along
// its all-field text list.
Decoded decode_word(const PositionalFiles& f, const VocabularyWord& w) {
  Decoded d;
  // ADDRESS opens with a table of offsets by hash, so bucket h's records lie between entries h and
  // h + 1.
  const std::uint32_t from = u32_at(f.address, 4 * w.hash), to = u32_at(f.address, 4 * (w.hash + 1));
  std::size_t rec = from;
  while (rec < to && u16_at(f.address, rec) != w.number) rec += 6;
  if (rec >= to) {
    ADD_FAILURE() << "no address record for " << w.form;
    return d;
  }
  std::size_t at = u32_at(f.address, rec + 2);
  const std::size_t end = u32_at(f.address, rec + 8);
  EXPECT_LE(end, f.location.size());
  // The first posting list is the all-fields list (field 0, checked next), and each head byte
  // stands for the next text in its order.
  const std::span<const std::uint32_t> texts = w.postings.front().texts;
  EXPECT_EQ(0, w.postings.front().field);
  for (std::size_t i = 0; i < texts.size();) {
    EXPECT_LT(at, end) << w.form << ": data ends before text " << texts[i];
    if (at >= end) break;
    const unsigned b = byte_at(f.location, at++);
    d.codes.insert(b);
    std::uint32_t skip = 0;
    // Codes 251, 254, 255 and 252 skip 1 text or a u8, u16 or u24 count of texts, and 253 is never
    // written; any other byte is a count of u16 positions, where 0 means a u16 count follows, so
    // 300 positions take 0, then 300, then 600 bytes.
    switch (b) {
      case 251: skip = 1; break;
      case 252: skip = u24_at(f.location, at), at += 3; break;
      case 253: ADD_FAILURE() << "invalid head byte"; return d;
      case 254: skip = byte_at(f.location, at), at += 1; break;
      case 255: skip = u16_at(f.location, at), at += 2; break;
      default: {
        std::size_t count = b;
        if (b == 0) count = u16_at(f.location, at), at += 2;
        auto& list = d.positions[texts[i++]];
        for (std::size_t k = 0; k < count; ++k, at += 2) list.push_back(u16_at(f.location, at));
      }
    }
    // Skipped texts are in the list but have no position data, such as a text that holds the word
    // only past 65535.
    for (; skip > 0; --skip) {
      if (i >= texts.size()) {
        ADD_FAILURE() << w.form << ": skips past its last text";
        return d;
      }
      d.skipped.insert(texts[i++]);
    }
  }
  // The word's data must be used up exactly, with nothing left before the next word's start.
  EXPECT_EQ(end, at) << w.form;
  return d;
}

// What the corpus holds: positions up to 65535 of FORM, ascending, once each.
Positions expected_positions(const Corpus& c, std::string_view form) {
  Positions p;
  for (std::uint32_t t = 1; t <= c.text_count(); ++t) {
    std::set<std::uint16_t> s;
    for (const Word& w : c.texts[t - 1].words)
      if (c.texts[t - 1].form(w) == form && w.position <= 0xFFFF) s.insert(static_cast<std::uint16_t>(w.position));
    if (!s.empty()) p[t].assign(s.begin(), s.end());
  }
  return p;
}

TEST(PositionalIndex, EveryWordFindsItsPositionsInEveryText) {
  Corpus c;
  c.name = "BOOKS";
  c.fields = fields();
  const char* texts[][2] = {
      {"Proximity of words", "Words near words. The e-mail of words, words again."},
      {"Other", "Nothing shared here. Only e-mail."},
      {"Words", "words"},
  };
  for (const auto& t : texts) {
    TextBuilder b(c.fields);
    b.add_text(1, t[0]);
    b.add_text(2, t[1]);
    c.texts.push_back(b.finish());
  }
  const Vocabulary v = Vocabulary::build(c, 4096);
  const PositionalFiles f = build_positional_index(c, v);
  // The file must hold the table, one 6-byte record per word, and one more record that gives the
  // last word its end.
  ASSERT_GE(f.address.size(), kAddressTableBytes + 6 * (v.words().size() + 1));
  // The first table entry points just past the table.
  EXPECT_EQ(kAddressTableBytes, u32_at(f.address, 0));
  // Entry 257 points at the closing record in the file's last 6 bytes.
  EXPECT_EQ(f.address.size() - 6, u32_at(f.address, 4 * 257));
  for (const VocabularyWord& w : v.words()) {
    SCOPED_TRACE(std::string(w.form));
    const Decoded d = decode_word(f, w);
    EXPECT_EQ(expected_positions(c, w.form), d.positions);
    // No text here reaches position 65536, so nothing may be skipped.
    EXPECT_TRUE(d.skipped.empty());
  }
  // "e-mail" shares the position of "e".
  EXPECT_EQ(decode_word(f, *v.find("e")).positions, decode_word(f, *v.find("e-mail")).positions);
}

TEST(PositionalIndex, LongCountsAndEverySkipCode) {
  // Texts built directly: "far" only beyond position 65535 in runs of texts
  // of each skip size, "near" many times in one text.
  Corpus c;
  c.name = "BOOKS";
  auto add = [&](std::uint32_t position, std::size_t times = 1) {
    Text t;
    for (std::size_t i = 0; i < times; ++i) t.add_word("far", position + static_cast<std::uint32_t>(i));
    c.texts.push_back(std::move(t));
  };
  add(7);
  add(70000);                                        // skip one
  add(8, 300);                                       // count of 300: 0 and u16
  for (int i = 0; i < 200; ++i) add(65536);          // skip 200: 254
  add(9);
  for (int i = 0; i < 1000; ++i) add(100000);        // skip 1000: 255
  add(10);
  for (int i = 0; i < 70000; ++i) add(65540);        // skip 70000: 252
  add(11, 250);                                      // count of 250 in the head byte
  add(66000);                                        // trailing skip
  c.texts.back().add_word("near", 3);
  const Vocabulary v = Vocabulary::build(c, 4096);
  const PositionalFiles f = build_positional_index(c, v);
  const Decoded d = decode_word(f, *v.find("far"));
  EXPECT_EQ(expected_positions(c, "far"), d.positions);
  // There are 71202 skipped texts: the runs of 1, 200, 1000 and 70000 and the trailing one.
  EXPECT_EQ(1u + 200 + 1000 + 70000 + 1, d.skipped.size());
  for (unsigned code : {0u, 250u, 251u, 252u, 254u, 255u}) EXPECT_TRUE(d.codes.count(code)) << code;
  EXPECT_EQ(expected_positions(c, "near"), decode_word(f, *v.find("near")).positions);
}

TEST(PositionalIndex, WordsOutOfOrderOrTwiceAtAPositionAreSortedAndKeptOnce) {
  // Texts built directly need not list their words in position order.
  Corpus c;
  c.name = "BOOKS";
  const std::vector<std::vector<std::pair<const char*, std::uint32_t>>> texts = {
      {{"far", 9}, {"near", 1}, {"far", 3}, {"far", 9}, {"far", 70000}, {"far", 5}},
      {{"far", 2}, {"far", 4}},
      {{"near", 8}, {"near", 8}, {"far", 6}, {"far", 1}},
  };
  for (const auto& words : texts) {
    Text t;
    for (const auto& [form, position] : words) t.add_word(form, position);
    c.texts.push_back(std::move(t));
  }
  const Vocabulary v = Vocabulary::build(c, 4096);
  const PositionalFiles f = build_positional_index(c, v);
  // The two 9s in text 1 give one position, 70000 is dropped, and each list comes out sorted.
  const Positions far = {{1, {3, 5, 9}}, {2, {2, 4}}, {3, {1, 6}}};
  EXPECT_EQ(far, decode_word(f, *v.find("far")).positions);
  const Positions near = {{1, {1}}, {3, {8}}};
  EXPECT_EQ(near, decode_word(f, *v.find("near")).positions);
}

// ---- units --------------------------------------------------------------------

struct DecodedUnit {
  // The unit's field, its first position and its word count.
  std::uint8_t field;
  std::uint32_t first, words;
  bool operator==(const DecodedUnit&) const = default;
};

// The unit data of text T: the head entry of its group of 32, then the
// length bytes of the texts before it.
std::vector<DecodedUnit> decode_units(const UnitFiles& f, std::uint32_t t) {
  // The head file has a fixed size; its entry g - 1 of 3 bytes gives the data offset of group g,
  // and group 0 starts at 0 with text 1 since texts count from 1; for t = 70 the group is 2, the
  // entry at 3 gives text 64, and texts 64..69 are skipped by their lengths.
  EXPECT_EQ(kUnitHeadBytes, f.head.size());
  const std::uint32_t group = t / 32;
  std::size_t at = group == 0 ? 0 : u24_at(f.head, 3 * (group - 1));
  for (std::uint32_t u = std::max<std::uint32_t>(1, group * 32);; ++u) {
    // Each text's record starts with a length byte, and 0 means a u16 length follows.
    std::size_t len = byte_at(f.data, at++);
    if (len == 0) len = u16_at(f.data, at), at += 2;
    EXPECT_NE(0u, len);
    if (u < t) {
      at += len;
      continue;
    }
    std::vector<DecodedUnit> units;
    const std::size_t end = at + len;
    // The record starts with the current field, and then 255 plus a byte changes the field, 254 is
    // a unit of no words, 0 comes before a u16 count and any other byte is a count; first
    // positions come from summing the counts.
    std::uint8_t field = static_cast<std::uint8_t>(byte_at(f.data, at++));
    std::uint32_t pos = 0;
    while (at < end) {
      const unsigned b = byte_at(f.data, at++);
      std::uint32_t words = b;
      if (b == 255) {
        field = static_cast<std::uint8_t>(byte_at(f.data, at++));
        continue;
      }
      if (b == 254) words = 0;
      if (b == 0) words = u16_at(f.data, at), at += 2;
      EXPECT_TRUE(b != 0 || words != 0);
      units.push_back({field, pos, words});
      pos += words;
    }
    EXPECT_EQ(end, at);
    return units;
  }
}

std::vector<DecodedUnit> as_decoded(const std::vector<Unit>& units) {
  std::vector<DecodedUnit> out;
  for (const Unit& u : units) out.push_back({u.field, u.first_position, u.word_count});
  return out;
}

TEST(UnitIndex, SentencesAndParagraphsOfEveryTextAcrossGroups) {
  Corpus c;
  c.name = "BOOKS";
  c.fields = fields();
  for (int t = 1; t <= 70; ++t) {
    TextBuilder b(c.fields);
    if (t % 7 != 0) {  // every seventh text has no words
      b.add_text(1, "A title of text " + std::to_string(t));
      b.add_text(2, "First sentence here. Second one follows.");
      b.end_paragraph();
      std::string long_sentence;
      // The long sentence's 300 + t words need the u16 count form, and the texts' lengths differ
      // from each other.
      for (int i = 0; i < 300 + t; ++i) long_sentence += "w" + std::to_string(i) + " ";
      b.add_text(2, long_sentence);
    }
    c.texts.push_back(b.finish());
  }
  for (UnitKind kind : {UnitKind::kSentence, UnitKind::kParagraph}) {
    const UnitFiles f = build_unit_index(c, kind);
    for (std::uint32_t t = 1; t <= 70; ++t) {
      SCOPED_TRACE(t);
      const Text& text = c.texts[t - 1];
      EXPECT_EQ(as_decoded(kind == UnitKind::kSentence ? text.sentences : text.paragraphs), decode_units(f, t));
    }
  }
  // Every field, the first one too, starts at its marker.
  const std::string units = encode_units(c.texts[0].sentences);
  // The initial field byte is 0, and then the marker 255 switches to field 1, the title.
  EXPECT_EQ(std::string("\0\xFF\x01", 3), units.substr(0, 3));
}

TEST(UnitIndex, GapsEmptyUnitsAndUnitsBeyondThePositions) {
  const std::vector<Unit> units = {
      {2, 3, 4},        // positions 0..2 belong to no unit: a gap unit
      {2, 7, 0},        // no words
      {2, 7, 70000},    // split into 65535 and 4465
      {3, 70007, 5},    // beyond every stored position
  };
  const std::string got = encode_units(units);
  // These bytes are field 0, then marker FF with 02, the gap of 3, the unit of 4, FE for the empty
  // unit, 65535 and then 4465 (71 11) as u16 counts; nothing is written for field 3.
  std::string expected("\0\xFF\x02\x03\x04\xFE\x00\xFF\xFF\x00\x71\x11", 12);
  EXPECT_EQ(expected, got);
}

TEST(UnitIndex, RefusesTextsTheHeadFileCannotReach) {
  Corpus c;
  // The test expects one text more than the head file can reach to throw IndexError, even when the
  // texts are empty.
  c.texts.resize(kMaxUnitText + 1);
  EXPECT_THROW(build_unit_index(c, UnitKind::kSentence), IndexError);
}

}  // namespace
}  // namespace koru::indexer
