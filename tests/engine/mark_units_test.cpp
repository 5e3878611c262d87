// Units of a text for proximity marking: the remembering forms (UnitStarts,
// BoundaryCounts) answer exactly as the plain walks do, for every position
// asked in any order, on texts full of the bytes that end units, open
// control sequences and toggle the backslash state.
#include "mark_units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "query_node.h"
#include "text_match.h"

namespace velt {
namespace {

const std::uint32_t kUnits[] = {kUnitField, kUnitParagraph, kUnitSentence, kUnitWord};

std::string random_text(std::mt19937& rng, std::size_t most) {
  static const std::string bytes = std::string("aab ab  \n\n..\t\x07\x01\x02p\\{}\r") + std::string(1, '\0');
  std::string s(rng() % (most + 1), ' ');
  for (char& c : s) c = bytes[rng() % bytes.size()];
  return s;
}

TEST(MarkUnits, UnitStartsAnswerAsTheWalkBack) {
  std::mt19937 rng(98);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = random_text(rng, 60);
    if (text.empty()) continue;
    const std::size_t s = rng() % text.size();
    const std::size_t end = s + rng() % (text.size() - s + 1);
    for (std::uint32_t unit : kUnits) {
      UnitStarts starts(text, s, end, unit);
      std::vector<std::size_t> order;
      for (std::size_t a = s; a < end; ++a) order.push_back(a), order.push_back(a);
      std::shuffle(order.begin(), order.end(), rng);
      for (std::size_t a : order)
        ASSERT_EQ(unit_start(text, a, s, unit), starts(a))
            << "unit " << unit << " from " << a << " back to " << s << " in \"" << text << "\"";
    }
  }
}

TEST(MarkUnits, BoundaryCountsAnswerAsTheWalkForward) {
  std::mt19937 rng(14);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = random_text(rng, 60);
    const std::size_t s = text.empty() ? 0 : rng() % text.size();
    for (std::uint32_t unit : kUnits) {
      BoundaryCounts counts(text, s, unit);
      for (int ask = 0; ask < 40; ++ask) {
        const std::size_t x = s + rng() % (text.size() - s + 1);
        const std::size_t y = rng() % 5 == 0 ? kNoMatch : x + rng() % (text.size() - x + 2);
        const std::uint32_t limit = rng() % 4;
        ASSERT_EQ(count_boundaries(text, x, y, unit, limit), counts(x, y, limit))
            << "unit " << unit << " from " << x << " to " << y << " limit " << limit << " (walk from "
            << s << ") in \"" << text << "\"";
      }
    }
  }
}

TEST(MarkUnits, CountsWhereTheBackslashStateLastsLong) {
  // A backslash with no blank after it for a long way: walks started
  // inside that stretch disagree with the walk from the start about the
  // backslash until the blank, and must still count the same.
  std::string text = "x \\";
  for (int i = 0; i < 2000; ++i) text += "ab,\t";
  text += " c d\x07 e";
  for (std::uint32_t unit : kUnits) {
    BoundaryCounts counts(text, 0, unit);
    for (std::size_t x = 0; x < text.size(); x += 7)
      ASSERT_EQ(count_boundaries(text, x, kNoMatch, unit, 5000), counts(x, kNoMatch, 5000)) << unit << " " << x;
  }
}

}  // namespace
}  // namespace velt
