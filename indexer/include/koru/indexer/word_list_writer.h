// The word list: WORDS (the folded word forms in 2048-byte blocks), TABLES
// (where each length and greatest character starts) and TREENOS (the word
// number of each record).
//
// Words of up to 20 bytes go to the wildcard section only, with a flag bit
// per wildcard field they occur in; words of 21 to 50 bytes to the plain
// section. Layout choices the readers leave open:
//  - WORDS holds the plain section (lengths 1..50), one guard block, then
//    the wildcard section (lengths 1..20): the wildcard scan of length 20
//    and the lookup of length 20 read on to the end of the file, and behind
//    length 20 there is nothing left to misread; the lookup of length 50
//    reads on until a block's last record has a greater least character
//    than the word, which the guard block's one record (fifty bytes 251)
//    always has;
//  - every length has at least one block of its own, zero when it has no
//    words, so that a lookup never reads records of another length;
//  - a bucket without records points at a 0 byte inside its own length's
//    blocks (a zero block is added when the last block is exactly full);
//  - the last block of a wildcard length keeps the fixed layout: records
//    padded with zeros to R, the 0 byte, then the flag bits;
//  - records of equal greatest and least character are in byte order.
#pragma once

#include <string>

#include "koru/indexer/field_set.h"
#include "koru/indexer/vocabulary.h"

namespace koru::indexer {

constexpr std::size_t kWordBlockBytes = 2048;
constexpr std::size_t kTableEntries = 155;  // 154 buckets (97..250) and the TREENOS position
constexpr std::size_t kWildcardRows = 20;
constexpr std::size_t kPlainRows = 50;

struct WordListFiles {
  std::string words;
  std::string tables;
  std::string treenos;
};

WordListFiles build_word_list(const Vocabulary& vocabulary, const FieldSet& fields);
// The same from WORDS in any order: their forms, numbers and the fields of
// their postings.
WordListFiles build_word_list(std::span<const VocabularyWord> words, const FieldSet& fields);

// Records per block: plain section, and wildcard section with N flag slots.
std::size_t plain_records_per_block(std::size_t length);
std::size_t wildcard_records_per_block(std::size_t length, std::size_t slots);

// The greatest character of a form for bucketing (97..250) and the least one
// that orders a bucket (97..250), as the lookup computes them.
unsigned greatest_char(std::string_view form);
unsigned least_char(std::string_view form);

}  // namespace koru::indexer
