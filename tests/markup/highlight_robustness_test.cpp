// Hostile documents through the highlighter: every byte sequence ends in a
// result in linear time, and a successful parse delivers exactly as many
// anchors as it counts, with no hit left behind.
#include <gtest/gtest.h>

#include <random>

#include "highlight_test_support.h"
#include "koru/config/file_ini.h"
#include "koru/markup/velt_html_output.h"

namespace koru::markup {
namespace {

using testing::MakeCheck;
using testing::MakeHighlighter;

std::string Repeat(const std::string& s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(HighlightRobustness, UnclosedElementsWithFieldRules) {
  config::FileINI defs;
  config::Field title("TITLE", 0, 2);
  title.set_tags(0, {config::CVeltTag("*<title>")});
  defs.register_field(title);
  auto h = MakeHighlighter(&defs);
  h->AddTerm(std::make_unique<HighlightTerm>("x", 0));
  h->AddTerm(std::make_unique<HighlightTerm>("y", 2));
  constexpr std::size_t kCount = 200000;
  ASSERT_EQ(h->ParseBuffer("<title>y</title><body>" + Repeat("<p>x", kCount)), 1);
  EXPECT_EQ(h->GetHighlightCount(), static_cast<std::int32_t>(kCount + 1));
}

TEST(HighlightRobustness, ManyHitsWaitingForAPartner) {
  constexpr std::size_t kCount = 100000;
  struct Case {
    int unit;
    bool ordered;
    std::string html;
    std::int32_t count;
  } cases[] = {
      // Every hit waits to the end of the document for a partner.
      {ProxHit::kUnitField, false, Repeat("<b>cat</b> ", kCount) + "dog", kCount + 1},
      {ProxHit::kUnitField, true, Repeat("<b>cat</b> ", kCount), 0},
      // One long paragraph, both terms throughout.
      {ProxHit::kUnitParagraph, false, Repeat("dog <b>cat</b> ", kCount), 2 * kCount},
      // Word numbers move on by one per repetition (they overlap at section
      // boundaries): the last 2047 repetitions are within reach of "dog",
      // which opens a section of its own and so stands one word further
      // on than its number.
      {ProxHit::kUnitWord, true, Repeat("cat cat <i>x</i> ", kCount) + "dog", 2047 + 1},
  };
  for (const Case& c : cases) {
    auto h = MakeHighlighter();
    h->AddProximity(MakeCheck("cat", "dog", c.unit, 2047, c.ordered));
    ASSERT_EQ(h->ParseBuffer("<body>" + c.html), 1);
    EXPECT_EQ(h->GetHighlightCount(), c.count) << c.unit << c.ordered;
  }
}

TEST(HighlightRobustness, RandomDocumentsCountWhatTheyWrite) {
  const std::vector<std::string> tokens = {
      "<", ">", "</", "/>", "<!--", "-->", "=", "'", "\"", "&", ";", "&#", "&amp;", " ", "\n",
      ".", "p", "b", "body", "head", "base", "cat", "dog", "cow", "c", "x", "\xE9", "!", "?"};
  std::mt19937 rng(4711);
  auto h = MakeHighlighter();
  h->AddTerm(std::make_unique<HighlightTerm>("c?w", 0));
  for (int unit = 1; unit <= 4; ++unit)
    h->AddProximity(MakeCheck("cat", "d*", unit, static_cast<int>(rng() % 4), unit % 2 == 0));
  for (int doc = 0; doc < 3000; ++doc) {
    std::string html = "<body>";
    std::size_t len = rng() % 80;
    for (std::size_t i = 0; i < len; ++i) html += tokens[rng() % tokens.size()];
    int r = h->ParseBuffer(html);
    ASSERT_TRUE(r == 0 || r == 1) << html;
    if (r == 0) continue;
    EXPECT_EQ(static_cast<std::size_t>(h->GetHighlightCount()), Count(h->GetCopy(), "]{")) << html;
    for (const auto& check : h->GetProximity()) ASSERT_EQ(check->HitCount(), 0u) << html;
    ASSERT_EQ(h->GetOutput()->PendingCount(), 0u) << html;
  }
}

}  // namespace
}  // namespace koru::markup
