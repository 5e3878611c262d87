// The vocabulary: every distinct word form of the corpus with its hash, its
// word number and its texts per field, and the posting chains that the
// inverted index stores for it. Built once; the word list, the inverted index
// and the positional index all take word numbers from here.
//
// Word numbers are unique within a hash (an identifier is hash, field and
// number), counted from 1 in form order. A word whose postings need a chain
// of k records in some field reserves the k - 1 numbers after its own: the
// chain's further records sit in the entries keyed by those numbers, which no
// other word of the hash can then be looked up under.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "koru/indexer/corpus.h"

namespace koru::indexer {

using MessageSink = std::function<void(std::string_view)>;

// A word's views point into storage that the vocabulary holds: a build
// makes a few large arrays rather than several small blocks a word.
struct FieldPostings {
  std::uint8_t field = 0;                      // 0: the word in any field
  std::span<const std::uint32_t> texts;        // ascending text numbers
  std::span<const std::string_view> records;   // the posting chain
};

struct VocabularyWord {
  std::string_view form;
  std::uint16_t hash = 0;
  std::uint16_t number = 0;
  std::span<const FieldPostings> postings;  // ascending field, field 0 first

  // The identifier of the I-th record of the chain in FIELD.
  std::uint32_t key(std::uint8_t field, std::uint32_t i = 0) const;
  // Numbers reserved after `number` for chain records.
  std::uint32_t reserved_numbers() const;
  bool occurs_in(std::uint8_t field) const;
};

// The fields a word of FIELD is indexed under, ascending: any field (0), its
// own field and the fields its INDEX key lists.
std::vector<std::uint8_t> index_fields(const FieldSet& fields, std::uint8_t field);

class Vocabulary {
 public:
  // RECORD_LIMIT bounds every posting record (chains beyond it). Words that
  // do not fit the 16-bit numbers of their hash are dropped with a message.
  static Vocabulary build(const Corpus& corpus, std::size_t record_limit,
                          const MessageSink& message = {});

  const std::vector<VocabularyWord>& words() const { return words_; }  // form order
  const VocabularyWord* find(std::string_view form) const;

  static constexpr std::uint32_t kNoWord = 0xFFFFFFFF;
  // The index into words() of every form of text T (from 1) of the corpus
  // the vocabulary was built from, by the text's form index; kNoWord for a
  // word left out. Later writers walk the corpus with these instead of
  // looking every occurrence up again.
  std::span<const std::uint32_t> form_indexes(std::uint32_t t) const;

 private:
  // What the words' views point into, one a shard; never changed once
  // built, so copies of a vocabulary share it.
  std::vector<std::shared_ptr<const void>> storage_;
  std::vector<VocabularyWord> words_;
  std::vector<std::uint32_t> form_words_;  // all texts' forms, text after text
  std::vector<std::size_t> text_starts_;   // text T's forms from text_starts_[T - 1]
};

}  // namespace koru::indexer
