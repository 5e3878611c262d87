// Hostile documents: every byte sequence ends in a result, never a crash, a
// hang or quadratic time. Sizes are large enough that quadratic work would
// take minutes, small enough to run in well under a second when linear.
#include <gtest/gtest.h>

#include <random>

#include "markup_test_support.h"

namespace koru::markup {
namespace {

using testing::CopyParser;

std::string Repeat(const std::string& s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(Robustness, DeepNestingAndManyUnclosedElementsAreClosedAtTheEnd) {
  constexpr std::size_t kDepth = 100000;
  CopyParser p;
  std::string html = Repeat("<div>", kDepth) + "deep" + Repeat("<b>", kDepth);
  ASSERT_EQ(p.ParseBuffer(html), 1);
  std::string copy = p.Copy();
  EXPECT_EQ(copy.size(), html.size() + kDepth * 6 + kDepth * 4);
  EXPECT_EQ(copy.substr(copy.size() - 12), "</div></div>");
  EXPECT_TRUE(p.OpenTags().Empty());
}

TEST(Robustness, UnbalancedEndTagsOfDistinctNames) {
  constexpr int kCount = 50000;
  std::string html;
  for (int i = 0; i < kCount; ++i) html += "<t" + std::to_string(i) + ">";
  for (int i = 0; i < kCount; ++i) html += "x</t" + std::to_string(i) + "></s" + std::to_string(i) + ">";
  CopyParser p;
  ASSERT_EQ(p.ParseBuffer(html), 1);
  EXPECT_TRUE(p.OpenTags().Empty());
  EXPECT_EQ(p.end_tags.size(), 2u * kCount);
}

TEST(Robustness, LongTextRunsWithManyReferences) {
  constexpr std::size_t kCount = 100000;
  std::string run = Repeat("a&amp;b&lt;", kCount) + Repeat("&", kCount) + ";" + Repeat("&#x41;", kCount);
  CopyParser p;
  ASSERT_EQ(p.ParseBuffer("<p>" + run + "</p>"), 1);
  std::string copy = p.Copy();
  EXPECT_EQ(copy.substr(0, 20), "<p>a&amp;b&lt;a&amp;");
  EXPECT_EQ(p.words.size(), 2 * kCount + 1);
}

TEST(Robustness, TagWithManyAttributesAndAttributeSwallowingTheDocument) {
  std::string many = "<p";
  for (int i = 0; i < 100000; ++i) many += " a" + std::to_string(i % 1000) + "=v";
  many += ">x</p>";
  CopyParser p;
  ASSERT_EQ(p.ParseBuffer(many), 1);

  // Each attribute without "=" runs to the next "=": one scan, not one per tag.
  std::string swallow = Repeat("<a b", 100000) + "=x>";
  EXPECT_EQ(p.ParseBuffer(swallow), 1);
}

TEST(Robustness, EndsOfInputInsideEveryConstruct) {
  struct Case {
    std::string html;
    int result;
  } cases[] = {
      {"<p>text &", 1},          // reference without ";" at the very end
      {"<p>a<!-- no end", 0},    // comment without end
      {"<p>a<!--", 0},
      {"<p", 0},                 // inside a start tag
      {"<p a=", 0},
      {"<p a='x", 0},
      {"<", 0},
      {"</p", 0},                // ">" missing
      {"</p ", 0},
      {std::string("<p>\0\0\0", 6), 1},
      {std::string("<\0>", 3), 1},  // a NUL byte is data, even as a name
      {"<p>x</p>", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    CopyParser p;
    EXPECT_EQ(p.ParseBuffer(c.html), c.result);
  }
}

TEST(Robustness, RandomDocumentsAlwaysFinish) {
  // Tokens that steer the parser into every branch, mixed at random.
  const std::vector<std::string> tokens = {
      "<", ">", "</", "/>", "<!--", "-->", "=", "'", "\"", "&", ";", "&#", "&#x", "&amp;",
      " ", "\n", "p", "br", "a", "x.", "9", "\t", std::string(1, '\0'), "\xE9", "!", "?"};
  std::mt19937 rng(12345);
  CopyParser p;
  for (int doc = 0; doc < 3000; ++doc) {
    std::string html;
    std::size_t len = rng() % 60;
    for (std::size_t i = 0; i < len; ++i) html += tokens[rng() % tokens.size()];
    int r = p.ParseBuffer(html);
    ASSERT_TRUE(r == 0 || r == 1) << html;
    ASSERT_LE(p.GetOutput()->GetLength(), p.GetOutput()->GetCapacity());
  }
}

TEST(Robustness, BinaryDataOfSomeMegabytes) {
  std::mt19937 rng(7);
  std::string data(4 << 20, '\0');
  for (char& c : data) c = static_cast<char>(rng());
  CopyParser p;
  int r = p.ParseBuffer(data);
  EXPECT_TRUE(r == 0 || r == 1);

  // Text only (no "<"): one run of four megabytes, split once.
  for (char& c : data)
    if (c == '<') c = ' ';
  EXPECT_EQ(p.ParseBuffer(data), 1);
  EXPECT_GT(p.words.size(), 100000u);
}

}  // namespace
}  // namespace koru::markup
