// The character table: which bytes make up words and how they fold to the
// search form. The query side folds typed words with it and the indexer
// builds the dictionary with it, so both must agree byte for byte.
//
// Upper-case letters, accented or not, fold to plain lower case (Ä -> a);
// lower-case accented letters keep their accents (ä stays ä); 251-255 are not
// letters at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velt {

enum CharClassBit : std::uint8_t {
  kCharLetter = 1,
  kCharDigit = 2,
  kCharFolds = 4,  // the byte goes through the fold map
  kCharLower = 8,
};

std::uint8_t char_class(unsigned char c);

// C through the map when its class folds, else C unchanged.
unsigned char char_fold(unsigned char c);

// A letter or a digit.
bool is_word_char(unsigned char c);

// Every byte of WORD through char_fold.
std::string fold_bytes(std::string_view word);

// 0 .. 256: h = ((h << 1) ^ c) & 0xFFFF over the bytes, then h mod 257.
std::uint16_t word_hash(std::string_view word);

// Word identifiers: bits 0-15 word number, 16-22 field, 23-31 hash.
constexpr std::uint32_t kWordHashShift = 23;
constexpr std::uint32_t kWordFieldShift = 16;

constexpr std::uint32_t word_identifier(std::uint16_t hash, std::uint32_t field,
                                        std::uint16_t number) {
  return (static_cast<std::uint32_t>(hash) << kWordHashShift) | ((field & 127u) << kWordFieldShift) |
         number;
}

// ID with FIELD put into bits 16-22; 0 (no word) and field 0 leave ID as it is.
std::uint32_t word_with_field(std::uint32_t field, std::uint32_t id);

}  // namespace velt
