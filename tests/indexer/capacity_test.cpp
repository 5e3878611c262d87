// What fits a textbase is decided text by text as documents come in: the
// text count, each text's unit data, the unit files' 24-bit offsets, and a
// warning for words beyond proximity's reach.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "koru/indexer/capacity.h"

namespace koru::indexer {
namespace {

Text with_sentences(std::uint32_t count, std::uint32_t words_each = 1) {
  Text t;
  for (std::uint32_t i = 0; i < count; ++i) t.sentences.push_back({0, i * words_each, words_each});
  t.position_count = count * words_each;
  return t;
}

TEST(CapacityTest, PlanSaysWhatHappensToDocumentsBeyondTheLastText) {
  EXPECT_EQ(capacity_plan(kMaxTexts), "");
  const std::string plan = capacity_plan(200000);
  EXPECT_NE(plan.find("200,000 documents"), std::string::npos) << plan;
  EXPECT_NE(plan.find("at most 174,783 texts"), std::string::npos) << plan;
  EXPECT_EQ(kMaxTexts, kMaxUnitText) << "the unit head files run out before the text files";
}

TEST(CapacityTest, TextsBeyondTheLastNumberDoNotFit) {
  CapacityCheck check;
  const Text small = with_sentences(3);
  std::vector<std::string> notes;
  std::string why;
  for (std::uint32_t t = 1; t <= kMaxTexts; ++t)
    ASSERT_EQ(check.admit(small, notes, why), CapacityCheck::Verdict::kTake) << t;
  EXPECT_EQ(check.admit(small, notes, why), CapacityCheck::Verdict::kFull);
  EXPECT_NE(why.find("174,783"), std::string::npos) << why;
  EXPECT_EQ(check.texts(), kMaxTexts);
  EXPECT_TRUE(notes.empty());
}

TEST(CapacityTest, UnitDataPerTextAndPerFile) {
  CapacityCheck check;
  std::vector<std::string> notes;
  std::string why;
  // One byte a sentence of up to 253 words: 65,535 bytes hold the field
  // byte and 65,534 sentences.
  EXPECT_EQ(check.admit(with_sentences(65534), notes, why), CapacityCheck::Verdict::kTake);
  EXPECT_EQ(check.admit(with_sentences(65535), notes, why), CapacityCheck::Verdict::kSkip);
  EXPECT_NE(why.find("65,535 bytes"), std::string::npos) << why;
  EXPECT_EQ(check.texts(), 1u) << "a text that does not fit takes no number";

  // 16 MB of sentence data: 65,538 bytes a text (length bytes included).
  const Text large = with_sentences(65534);
  std::uint32_t taken = 1;
  CapacityCheck::Verdict v;
  while ((v = check.admit(large, notes, why)) == CapacityCheck::Verdict::kTake) ++taken;
  EXPECT_EQ(v, CapacityCheck::Verdict::kFull);
  EXPECT_EQ(taken, 0xFFFFFFu / 65538u);
  EXPECT_NE(why.find("sentence file is full"), std::string::npos) << why;
  EXPECT_EQ(check.admit(with_sentences(3), notes, why), CapacityCheck::Verdict::kTake) << "a small one still fits";
}

TEST(CapacityTest, WordsBeyondProximitysReachAreTold) {
  CapacityCheck check;
  std::vector<std::string> notes;
  std::string why;
  Text t = with_sentences(1, 0x10000);
  t.source = "long.html";
  ASSERT_EQ(check.admit(t, notes, why), CapacityCheck::Verdict::kTake);
  EXPECT_TRUE(notes.empty()) << "positions 0 .. 65,535 all reach";
  t.position_count += 10;
  ASSERT_EQ(check.admit(t, notes, why), CapacityCheck::Verdict::kTake);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("text 2 (long.html): 10 words past position 65,535"), std::string::npos) << notes[0];
}

}  // namespace
}  // namespace koru::indexer
