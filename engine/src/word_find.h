// Exact lookup of a word in the word list: WORDS holds every folded word
// form, bucketed per length by its greatest character (TABLES says where
// each bucket starts), and TREENOS the word number of each record.
#pragma once

#include <cstdint>
#include <string_view>

namespace velt {

// Words this long or longer are never in the word list.
constexpr std::size_t kWordMaxLength = 50;

// The identifier (word hash in bits 23-31, word number in bits 0-15, no
// field) of WORD, which must already be in its folded search form; 0 when
// the word is not in the word list or the word list cannot be read.
std::uint32_t word_find(std::string_view word);

// WORD as a query term of FIELD: "~" in front for a PREFIX field, looked up
// and given the field. 0 when the word is not found.
std::uint32_t term_identifier(std::string_view word, int field);

}  // namespace velt
