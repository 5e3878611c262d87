// The words of a streamed build: every distinct form, and for each the texts
// it occurs in, under which fields, at which positions. Texts come one at a
// time; what they add is held up to a budget, then written to a spill file
// as a sorted run, words in final order (word hash, then form). At the end
// the runs are merged: each word comes once, with its texts in text order,
// so the dictionary files can be written word after word without the corpus.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "form_ids.h"
#include "koru/indexer/corpus.h"
#include "koru/indexer/field_set.h"

namespace koru::indexer {

// One text of a word, as a run holds it.
struct WordInText {
  std::uint32_t text = 0;
  std::span<const std::uint8_t> fields;      // ascending: the word's postings in this text
  std::span<const std::uint16_t> positions;  // ascending, distinct, those up to 65535
};

class InputFile;

// Walks the texts of one word, as merge() hands them over: read from the
// runs one run's part at a time, so that a word found everywhere never has
// to be held whole.
class WordTexts {
 public:
  WordTexts() = default;
  // The next text, in text order; false after the last. Views stay valid
  // until the next call. Throws IndexError on bytes that do not decode.
  bool next(WordInText& out);

 private:
  friend class WordRuns;
  struct Part {
    InputFile* run;
    std::uint32_t size;
  };
  bool load_next_part();
  void skip_rest();  // reads what the taker left, so the runs stay in step

  std::vector<Part> parts_;
  std::size_t next_part_ = 0;
  std::string buffer_;
  std::string_view bytes_;
  std::size_t at_ = 0;
  std::vector<std::uint8_t> fields_;
  std::vector<std::uint16_t> positions_;
};

class WordRuns {
 public:
  // RUN_BYTES: what is held before a run is written to FOLDER (entries and
  // their index together; writing a run takes half as much again).
  WordRuns(const FieldSet& fields, std::filesystem::path folder, std::size_t run_bytes);

  // Text T (from 1, ascending) and its words.
  void add(std::uint32_t t, const Text& text);

  // Every distinct form in order of word hash, then form, with its texts.
  using Take = std::function<void(std::string_view form, std::uint16_t hash, WordTexts& texts)>;
  void merge(const Take& take);

  std::size_t runs() const { return runs_; }
  std::uint32_t forms() const { return ids_.size(); }

 private:
  struct Entry {
    std::uint32_t id;
    std::uint32_t end;  // in held_; it starts where the previous entry ends
  };
  // A word in the open text: its fields and where its positions go.
  struct Open {
    std::uint32_t id;
    FieldMask fields;
    std::uint32_t start = 0, count = 0;
    bool unordered = false;
  };

  bool before(std::uint32_t a, std::uint32_t b) const;  // final word order
  void write_run();

  std::array<FieldMask, 128> targets_;  // by field & 127: what an occurrence counts under
  std::filesystem::path folder_;
  std::size_t run_bytes_;
  FormIds ids_;
  std::vector<std::uint16_t> hash_;   // velt word hash, by id
  std::vector<std::uint32_t> stamp_;  // by id: the last text it was seen in
  std::vector<std::uint32_t> slot_;   // by id: its place in open_
  std::vector<std::uint32_t> local_;  // the open text's form index -> id
  std::vector<Open> open_;
  std::vector<std::uint16_t> positions_;
  std::string held_;           // the entries of the run being gathered
  std::vector<Entry> entries_;
  std::size_t runs_ = 0;
};

}  // namespace koru::indexer
