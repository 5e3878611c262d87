// The corpus model: a textbase being built, as every component writer sees
// it. Word positions, sentence and paragraph numbers are derived once, by the
// TextBuilder, so that the dictionary, the positional index and the unit
// files all count alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "koru/indexer/field_set.h"

namespace koru::indexer {

// One indexed occurrence. Several words may share a position: a compound
// such as "e-mail" is indexed as "e", "mail" and, at the position of "e",
// as the whole "e-mail", which is the form a query keeps.
struct Word {
  std::string form;          // folded search form, 1..kMaxWordLength bytes
  std::uint32_t position;    // word position from the start of the text, from 0
  std::uint32_t sentence;    // sentence number within the text, from 0
  std::uint32_t paragraph;   // paragraph number within the text, from 0
  std::uint8_t field;        // 0: text outside any defined field
};

// A run of consecutive word positions: one sentence or one paragraph. A unit
// never spans two fields; a field change starts new units.
struct Unit {
  std::uint8_t field;
  std::uint32_t first_position;
  std::uint32_t word_count;
};

struct NumericValue {
  std::uint8_t field;
  std::uint32_t value;  // as the user searches for it (page number, packed date)
};

struct Text {
  std::string source;        // where the text came from, for messages and the document list
  std::string title;         // code-page bytes
  std::string entry;
  std::string stored;        // the bytes the text file keeps (markup with control bytes)
  std::vector<Word> words;   // in position order
  std::vector<Unit> sentences;
  std::vector<Unit> paragraphs;
  std::vector<NumericValue> numbers;
  std::uint32_t position_count = 0;   // positions used, counting skipped words
  std::uint32_t skipped_long_words = 0;  // longer than the dictionary holds
};

struct Corpus {
  std::string name;  // TEXTBASENAME, at most 8 characters
  FieldSet fields;
  std::vector<Text> texts;  // text number t is texts[t - 1]

  std::uint32_t text_count() const { return static_cast<std::uint32_t>(texts.size()); }
};

// Packs a date as the date search keys it: day + month * 32 + (year - 1900) * 512,
// the year taken modulo 100 as two-digit years are.
std::uint16_t pack_date(int year, int month, int day);

}  // namespace koru::indexer
