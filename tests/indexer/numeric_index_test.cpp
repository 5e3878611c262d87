// NUMB files read back with the range walk of page-number and date searches:
// of several entries with one key only the last is read, with its chain.
#include "koru/indexer/numeric_index_writer.h"

#include <gtest/gtest.h>

#include <set>

#include "koru/indexer/text_builder.h"
#include "layout_readers.h"

namespace koru::indexer {
namespace {

using koru::testing::numeric_walk;

// Fields 3 and 4 get their indexes through the page and date roles, while 6 and 70 carry the
// numeric rule only; the test below expects three files, none for 70, and one message about it.
FieldSet numeric_fields() {
  FieldSet f;
  f.define(3, {true, velt::kRuleNumField, "Pages", "", {}});
  f.define(4, {true, 0, "Date", "", {}});
  f.define(6, {true, velt::kRuleNumField, "Year", "", {}});
  f.define(70, {true, velt::kRuleNumField, "Clash", "", {}});  // 70 less bit 6 is 6
  f.set_role(velt::kRolePage, 3);
  f.set_role(velt::kRoleDate, 4);
  return f;
}

// Text t covers pages 10t .. 10t + 11 (overlapping its neighbours), is dated
// on day t % 28 + 1 of March 1998, and every text has year 1998.
Corpus numeric_corpus(std::uint32_t texts) {
  Corpus c;
  c.fields = numeric_fields();
  TextBuilder b(c.fields);
  for (std::uint32_t t = 1; t <= texts; ++t) {
    // Text t's pages 10t and 10t + 1 also lie in text t - 1's span of 10t - 10 .. 10t + 1, so most
    // page values belong to two texts.
    for (std::uint32_t p = 10 * t; p <= 10 * t + 11; ++p) b.add_page(p);
    b.set_date(1998, 3, static_cast<int>(t % 28 + 1));
    b.add_number(6, 1998);
    // Every text gives field 70 the value 5, so that field has content even though the test
    // expects no file for it.
    b.add_number(70, 5);
    c.texts.push_back(b.finish());
  }
  return c;
}

// Reference answer from a scan of each text's numeric values, with inclusive bounds in raw values
// rather than stored keys.
std::set<std::uint32_t> brute(const Corpus& c, int field, std::uint32_t low, std::uint32_t high) {
  std::set<std::uint32_t> out;
  for (std::uint32_t t = 1; t <= c.text_count(); ++t)
    for (const NumericValue& v : c.texts[t - 1].numbers)
      if (v.field == field && v.value >= low && v.value <= high) out.insert(t);
  return out;
}

// Returns nullptr when no built file has the field.
const NumericIndexFile* file_of(const std::vector<NumericIndexFile>& files, int field) {
  for (const NumericIndexFile& f : files)
    if (f.field == field) return &f;
  return nullptr;
}

TEST(NumericIndex, RangesFindTheTextsOfTheirValues) {
  for (std::size_t record_limit : {4096u, 16u}) {  // 16: every value with several texts chains
    const Corpus c = numeric_corpus(3000);
    std::vector<std::string> messages;
    const auto files = build_numeric_indexes(c, {2048, record_limit, 1},
                                             [&](std::string_view m) { messages.emplace_back(m); });
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(messages.size(), 1u);  // field 70 gives way to field 6
    EXPECT_EQ(file_of(files, 70), nullptr);
    const NumericIndexFile* pages = file_of(files, 3);
    const NumericIndexFile* dates = file_of(files, 4);
    const NumericIndexFile* years = file_of(files, 6);
    ASSERT_TRUE(pages && dates && years);
    EXPECT_EQ(years->number, 6u);

    struct Range {
      std::uint32_t low, high;
    };
    // Ranges below every page, across the last texts (29990..30020 meets texts 2998, 2999 and
    // 3000), wholly open at the top, and over the middle (155..377 gives texts 15 to 37).
    for (Range r : {Range{12, 12}, Range{20, 21}, Range{0, 9}, Range{29990, 30020}, Range{30011, 4000000000u},
                    Range{0, 0xFFFFFFFEu}, Range{155, 377}}) {
      // Stored keys are the values plus 1.
      const std::uint32_t high = r.high == 0xFFFFFFFEu ? 0xFFFFFFFFu : r.high + 1;
      // Both bounds are shifted by one; for example, 20..21 walks keys 21..22 and must give texts
      // 1 and 2, whose spans 10..21 and 20..31 both hold 20 and 21.
      EXPECT_EQ(numeric_walk(pages->bytes, r.low + 1, high), brute(c, 3, r.low, r.high))
          << r.low << "-" << r.high << " limit " << record_limit;
    }
    // The days 5..9 belong to the texts with t % 28 in 4..8, spread over all 3000 texts.
    const std::uint32_t d5 = pack_date(1998, 3, 5), d9 = pack_date(1998, 3, 9);
    EXPECT_EQ(numeric_walk(dates->bytes, d5 + 1, d9 + 1), brute(c, 4, d5, d9));
    // Year 1998 is the single key 1999 held by every text, so its one chain, split into many
    // records at limit 16, must still give all 3000.
    EXPECT_EQ(numeric_walk(years->bytes, 1999, 1999).size(), 3000u);
    EXPECT_TRUE(numeric_walk(years->bytes, 2000, 0xFFFFFFFFu).empty()) << "nothing after the last value";
    EXPECT_TRUE(numeric_walk(years->bytes, 1998, 1998).empty()) << "values are stored plus one";
  }
}

// The value 0xFFFFFFFF has no key as value plus one in 32 bits; the test expects that value to be
// dropped with one message while the same text's 7 stays.
TEST(NumericIndex, ValuesTooLargeAreLeftOutWithAMessage) {
  Corpus c;
  c.fields = numeric_fields();
  TextBuilder b(c.fields);
  b.add_number(6, 0xFFFFFFFFu);
  b.add_number(6, 7);
  c.texts.push_back(b.finish());
  std::vector<std::string> messages;
  const auto files = build_numeric_indexes(c, {}, [&](std::string_view m) { messages.emplace_back(m); });
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(messages.size(), 1u);
  // Text 1 is found through its value 7, stored as key 8.
  EXPECT_EQ(numeric_walk(files[0].bytes, 0, 0xFFFFFFFFu), (std::set<std::uint32_t>{1}));
}

}  // namespace
}  // namespace koru::indexer
