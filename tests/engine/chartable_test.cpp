/*
 * Checks the byte tables and helpers of the engine's character layer. It covers the class of every
 * byte from 0 to 255 and whether that byte counts as a word character. It also covers case and
 * accent folding of single bytes and whole strings, the bounded word hash, and the packing of a
 * field number into a word identifier. Each test compares the results against values written out
 * by hand or recomputed with the same formula.
 */
#include "chartable.h"

#include <gtest/gtest.h>

#include <string>

namespace velt {
namespace {

TEST(CharTable, ClassesByRange) {
  struct Range {
    int from, to;
    std::uint8_t cls;
  };
  const Range ranges[] = {
      {0, 14, 0},     {15, 15, 13},   {16, 20, 0},    {21, 21, 13},   {22, 47, 0},
      {48, 57, 2},    {58, 64, 0},    {65, 90, 5},    {91, 96, 0},    {97, 122, 9},
      {123, 139, 0},  {140, 140, 5},  {141, 155, 0},  {156, 156, 9},  {157, 158, 0},
      {159, 159, 5},  {160, 191, 0},  {192, 214, 5},  {215, 215, 0},  {216, 222, 5},
      {223, 250, 13}, {251, 255, 0},
  };
  int next = 0;
  for (const Range& r : ranges) {
    ASSERT_EQ(r.from, next) << "ranges must cover every byte";
    for (int c = r.from; c <= r.to; ++c) {
      EXPECT_EQ(char_class(static_cast<unsigned char>(c)), r.cls) << "byte " << c;
      // Every nonzero class in the table has one of its two low bits set (2, 5, 9 and 13 give 2,
      // 1, 1 and 1 after the mask), so every classed byte is a word character and every class-0
      // byte is not.
      EXPECT_EQ(is_word_char(static_cast<unsigned char>(c)), (r.cls & 3) != 0) << "byte " << c;
    }
    next = r.to + 1;
  }
  EXPECT_EQ(next, 256);
}

TEST(CharTable, FoldMap) {
  struct Case {
    int in, out;
  };
  const Case cases[] = {
      {'A', 'a'}, {'Z', 'z'}, {'a', 'a'}, {'5', '5'}, {140, 'o'}, {156, 156}, {159, 'y'},
      {192, 'a'}, {198, 'a'}, {199, 'c'}, {200, 'e'}, {203, 'e'}, {204, 'i'}, {207, 'i'},
      {208, 'd'}, {209, 'n'}, {210, 'o'}, {214, 'o'}, {215, 215}, {216, 'o'}, {217, 'u'},
      {220, 'u'}, {221, 'y'}, {222, 't'}, {223, 223}, {228, 228}, {250, 250}, {252, 252},
      {15, 15},   {21, 0},    {'-', '-'}, {'~', '~'},
  };
  // Capitals from 192 to 222 lose both case and accent, while 215 and everything from 223 on keep
  // their value; byte 21 folds to 0, though byte 15 of the same class 13 stays 15.
  for (const Case& c : cases)
    EXPECT_EQ(char_fold(static_cast<unsigned char>(c.in)), c.out) << "byte " << c.in;
}

TEST(CharTable, AccentedCapitalsFoldSmallAccentsStay) {
  // "Ärger" and "ärger" in the code page: capital A-umlaut 196, small 228.
  EXPECT_EQ(fold_bytes("\xC4rger"), "arger");
  // Small accented letters such as 228 fold to themselves, so only the capital form loses its
  // accent.
  EXPECT_EQ(fold_bytes("\xE4rger"), "\xE4rger");
  EXPECT_EQ(fold_bytes("\xC9T\xC9"), "ete");
  // u-umlaut 252 is outside the letters.
  EXPECT_FALSE(is_word_char(252));
}

TEST(CharTable, WordHash) {
  EXPECT_EQ(word_hash(""), 0);
  EXPECT_EQ(word_hash("a"), 97);
  // h = ((97 << 1) ^ 98) = 160 -> 160.
  EXPECT_EQ(word_hash("ab"), (((97 << 1) ^ 98) & 0xFFFF) % 257);
  // Long words: the 16-bit mask drops high bits before the modulus.
  std::uint32_t h = 0;
  const std::string w = "internationalisation";
  for (unsigned char c : w) h = ((h << 1) ^ c) & 0xFFFF;
  EXPECT_EQ(word_hash(w), h % 257);
  // The result is reduced modulo 257, so it stays between 0 and 256 however long the word is; byte
  // 250 feeds high values through the 16-bit mask.
  for (int len = 1; len < 60; ++len) EXPECT_LE(word_hash(std::string(len, '\xFA')), 256);
}

TEST(CharTable, WordWithField) {
  // A zero identifier stays zero whatever field is given.
  EXPECT_EQ(word_with_field(3, 0), 0u);
  const std::uint32_t id = word_identifier(200, 0, 1234);
  EXPECT_EQ(id, (200u << 23) | 1234u);
  EXPECT_EQ(word_with_field(0, id), id);
  EXPECT_EQ(word_with_field(3, id), id | (3u << 16));
  // A new field replaces the old one instead of adding bits: 3 then 5 gives 5, not 3 | 5 = 7.
  EXPECT_EQ(word_with_field(5, word_with_field(3, id)), id | (5u << 16));
  // Only the low seven bits of the field are kept: 135 is 128 + 7 and lands as 7 from bit 16 up.
  EXPECT_EQ(word_with_field(128 + 7, id), id | (7u << 16));
}

}  // namespace
}  // namespace velt
