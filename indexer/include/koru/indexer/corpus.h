// The corpus model: a textbase being built, as every component writer sees
// it. Word positions, sentence and paragraph numbers are derived once, by the
// TextBuilder, so that the dictionary, the positional index and the unit
// files all count alike.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "koru/indexer/field_set.h"

namespace koru::indexer {

// The hash of a folded form that the builder and the vocabulary share, so
// that each form is hashed once, as its text is built: eight bytes at a time,
// as forms are mostly a few bytes long.
inline std::uint32_t form_hash(std::string_view form) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15u;
  std::uint64_t h = form.size() * kMul;
  std::size_t i = 0;
  for (; i + 8 <= form.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, form.data() + i, 8);
    h = (h ^ w) * kMul;
    h ^= h >> 29;
  }
  if (i < form.size()) {
    std::uint64_t w = 0;
    std::memcpy(&w, form.data() + i, form.size() - i);
    h = (h ^ w) * kMul;
  }
  h ^= h >> 32;
  h *= kMul;
  return static_cast<std::uint32_t>(h >> 32);
}

// The folded forms of one text's words, end to end, with their hashes; a
// word names its form by index. The builder stores each distinct form of a
// text once, so that a word costs a few integers rather than a string of its
// own, and the vocabulary looks each form up once a text rather than once an
// occurrence. Forms may repeat (a text built by hand may add one per word).
class FormList {
 public:
  std::uint32_t add(std::string_view form) { return add(form, form_hash(form)); }
  // HASH: form_hash(FORM), already worked out.
  std::uint32_t add(std::string_view form, std::uint32_t hash) {
    bytes_ += form;
    ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    hashes_.push_back(hash);
    return static_cast<std::uint32_t>(ends_.size() - 1);
  }
  std::string_view operator[](std::uint32_t i) const {
    const std::uint32_t start = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(start, ends_[i] - start);
  }
  std::uint32_t hash(std::uint32_t i) const { return hashes_[i]; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(ends_.size()); }
  void clear() {
    bytes_.clear();
    ends_.clear();
    hashes_.clear();
  }

 private:
  std::string bytes_;
  std::vector<std::uint32_t> ends_;
  std::vector<std::uint32_t> hashes_;
};

// One indexed occurrence. Several words may share a position: a compound
// such as "e-mail" is indexed as "e", "mail" and, at the position of "e",
// as the whole "e-mail", which is the form a query keeps. Its sentence and
// paragraph are the units holding its position (Text::sentence_of).
struct Word {
  std::uint32_t form : 24;   // index into the text's forms: folded, 1..kMaxWordLength bytes
  std::uint32_t field : 8;   // 0: text outside any defined field
  std::uint32_t position;    // word position from the start of the text, from 0
};
// Eight bytes a word: a text holds at most this many distinct forms.
constexpr std::uint32_t kMaxTextForms = (1u << 24) - 1;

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
  FormList forms;
  std::vector<Word> words;   // in position order
  std::vector<Unit> sentences;
  std::vector<Unit> paragraphs;
  std::vector<NumericValue> numbers;
  std::uint32_t position_count = 0;   // positions used, counting skipped words
  std::uint32_t skipped_long_words = 0;  // longer than the dictionary holds
  std::uint32_t skipped_new_forms = 0;   // new forms past kMaxTextForms
  std::uint32_t skipped_long_keywords = 0;  // keywords longer than the dictionary holds

  std::string_view form(const Word& w) const { return forms[w.form]; }
  // Appends a word with a form of its own (for texts made by hand).
  void add_word(std::string_view form, std::uint32_t position, std::uint8_t field = 0) {
    if (forms.size() >= kMaxTextForms) {
      ++skipped_new_forms;
      return;
    }
    words.push_back({.form = forms.add(form), .field = field, .position = position});
  }
  // The number (from 0) of the sentence or paragraph holding POSITION; the
  // last unit starting at or before it.
  std::uint32_t sentence_of(std::uint32_t position) const;
  std::uint32_t paragraph_of(std::uint32_t position) const;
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
