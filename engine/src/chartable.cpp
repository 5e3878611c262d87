/*
 * Builds one table at compile time that gives each of the 256 byte values a class and a fold
 * target. char_fold uses the map only for bytes whose class has kCharFolds, so any other byte
 * comes out as itself. Words are hashed into 0..256, and word identifiers carry a field number in
 * bits 16-22.
 */
#include "chartable.h"

#include <array>

namespace velt {
namespace {

struct Table {
  std::array<std::uint8_t, 256> cls{};
  std::array<unsigned char, 256> map{};
};

constexpr Table make_table() {
  Table t{};
  // The map starts as the identity, so a folding byte with no fold entry maps to itself.
  for (int c = 0; c < 256; ++c) t.map[c] = static_cast<unsigned char>(c);
  auto set = [&t](int from, int to, std::uint8_t cls) {
    for (int c = from; c <= to; ++c) t.cls[c] = cls;
  };
  auto fold = [&t](int from, int to, int target) {
    for (int c = from; c <= to; ++c) t.map[c] = static_cast<unsigned char>(target);
  };
  set('0', '9', kCharDigit);
  constexpr std::uint8_t upper = kCharLetter | kCharFolds;
  constexpr std::uint8_t lower = kCharLetter | kCharLower;
  constexpr std::uint8_t folded_lower = kCharLetter | kCharFolds | kCharLower;
  set('A', 'Z', upper);
  set(140, 140, upper);
  set(159, 159, upper);
  set(192, 214, upper);
  set(216, 222, upper);
  set('a', 'z', lower);
  set(156, 156, lower);
  set(15, 15, folded_lower);
  set(21, 21, folded_lower);
  set(223, 250, folded_lower);

  // ASCII upper case moves down by 32, for example 'A' (65) to 'a' (97).
  for (int c = 'A'; c <= 'Z'; ++c) t.map[c] = static_cast<unsigned char>(c + 32);
  fold(140, 140, 'o');
  fold(159, 159, 'y');
  fold(192, 198, 'a');
  fold(199, 199, 'c');
  fold(200, 203, 'e');
  fold(204, 207, 'i');
  fold(208, 208, 'd');
  fold(209, 209, 'n');
  fold(210, 214, 'o');
  fold(216, 216, 'o');
  fold(217, 220, 'u');
  fold(221, 221, 'y');
  fold(222, 222, 't');
  fold(21, 21, 0);  // 15 and 223-250 fold to themselves
  return t;
}

constexpr Table kTable = make_table();

}  // namespace

std::uint8_t char_class(unsigned char c) { return kTable.cls[c]; }

unsigned char char_fold(unsigned char c) {
  return (kTable.cls[c] & kCharFolds) ? kTable.map[c] : c;
}

bool is_word_char(unsigned char c) { return (kTable.cls[c] & (kCharLetter | kCharDigit)) != 0; }

std::string fold_bytes(std::string_view word) {
  std::string out(word);
  for (char& ch : out) ch = static_cast<char>(char_fold(static_cast<unsigned char>(ch)));
  return out;
}

std::uint16_t word_hash(std::string_view word) {
  std::uint32_t h = 0;
  // Example: for "ab", h becomes 97, then (194 ^ 98) = 160, and 160 % 257 gives 160.
  for (unsigned char c : word) h = ((h << 1) ^ c) & 0xFFFFu;
  return static_cast<std::uint16_t>(h % 257u);
}

std::uint32_t word_with_field(std::uint32_t field, std::uint32_t id) {
  if (field == 0 || id == 0) return id;
  // Bits 16-22 are cleared before the low seven bits of FIELD go in, so field 3 with id 0x00050007
  // gives 0x00030007.
  return (id & ~(127u << kWordFieldShift)) | ((field & 127u) << kWordFieldShift);
}

}  // namespace velt
