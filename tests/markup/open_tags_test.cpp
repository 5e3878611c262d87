// Matching end tags against the record of open elements under the tag flags,
// and the report of elements left open.
#include <gtest/gtest.h>

#include "koru/markup/tag_flags.h"
#include "koru/markup/velt_parse_tagged_file.h"
#include "markup_test_support.h"

namespace koru::markup {
namespace {

// A tagged parser driven by hand: only the nesting logic is under test.
class Nesting : public VeltParseTaggedFile {
 public:
  int Parse(VeltInput&) override { return 1; }
  void OnSection(std::unique_ptr<VeltSection>) override {}
  void OnComment(const VeltTaggedComment&) override {}
  int OnEndTag(const std::string& name) override {
    closed += "/" + name;
    return fail_on == name ? 0 : 1;
  }
  void Open(std::initializer_list<const char*> names) {
    for (const char* n : names) OnStartTag(VeltTag(n));
  }
  std::string closed;
  std::string fail_on;
};

TEST(OpenTags, EndTagClosesTheInnermostOfItsName) {
  Nesting p;
  p.SetFlags(kTagLowerCase);
  p.Open({"DIV", "div", "p"});
  EXPECT_EQ(p.GetOpenTags(), "<div><div><p>");
  EXPECT_EQ(p.CloseTag("P"), 1);
  EXPECT_EQ(p.CloseTag("div"), 1);
  EXPECT_EQ(p.GetOpenTags(), "<div>");
  EXPECT_EQ(p.closed, "/P/div");
}

TEST(OpenTags, NestingErrorsWithoutToleranceFail) {
  Nesting p;
  p.Open({"a", "b"});
  EXPECT_EQ(p.CloseTag("x"), 0);  // matches nothing
  EXPECT_EQ(p.CloseTag("a"), 0);  // "b" is still open inside it
  EXPECT_EQ(p.GetOpenTags(), "<a><b>");
  EXPECT_EQ(p.closed, "");
}

TEST(OpenTags, ToleranceKeepsInnerElementsOpenUnlessAskedToCloseThem) {
  Nesting keep;
  keep.SetFlags(kTagTolerateNesting | kTagCloseAtEnd);
  keep.Open({"a", "b", "c"});
  EXPECT_EQ(keep.CloseTag("zz"), 1);  // stray end tag still handled
  EXPECT_EQ(keep.CloseTag("a"), 1);
  EXPECT_EQ(keep.GetOpenTags(), "<b><c>");
  keep.Open({"d"});
  EXPECT_EQ(keep.GetOpenTags(), "<b><c><d>");
  EXPECT_EQ(keep.OnEndOfInput(), 1);
  EXPECT_EQ(keep.closed, "/zz/a/d/c/b");
  EXPECT_EQ(keep.GetOpenTags(), "");

  Nesting inner;
  inner.SetFlags(kTagTolerateNesting | kTagCloseInner);
  inner.Open({"a", "b", "c"});
  EXPECT_EQ(inner.CloseTag("a"), 1);
  EXPECT_EQ(inner.closed, "/c/b/a");
  EXPECT_EQ(inner.GetOpenTags(), "");
}

TEST(OpenTags, FailingHandlerStopsClosing) {
  Nesting p;
  p.SetFlags(kTagCloseAtEnd);
  p.Open({"a", "b", "c"});
  p.fail_on = "b";
  EXPECT_EQ(p.CloseOpenTags(0), 0);
  EXPECT_EQ(p.closed, "/c/b");
  EXPECT_EQ(p.GetOpenTags(), "<a>");
}

TEST(OpenTags, UnclosedReportShowsTheLastFiftyCharacters) {
  testing::TraceCapture trace;
  Nesting exact;  // 10 groups of 5 characters: exactly 50
  for (int i = 0; i < 10; ++i) exact.Open({"abc"});
  EXPECT_EQ(exact.OnEndOfInput(), 0);  // no close-at-end flag
  std::string expect_exact = "File '' ended with the following tags unclosed:\n";
  for (int i = 0; i < 10; ++i) expect_exact += "<abc>";
  EXPECT_NE(trace.Text().find(expect_exact + "\n"), std::string::npos);

  Nesting longer;
  longer.Open({"x"});
  for (int i = 0; i < 10; ++i) longer.Open({"abc"});
  longer.OnEndOfInput();
  std::string expect_long = "unclosed:\n...";
  for (int i = 0; i < 10; ++i) expect_long += "<abc>";
  EXPECT_NE(trace.Text().find(expect_long + "\n"), std::string::npos);

  Nesting none;
  EXPECT_EQ(none.OnEndOfInput(), 1);
}

TEST(OpenTags, NamesWithAngleBracketsNeverEnterTheRecord) {
  Nesting p;
  p.Open({"a<b", "", "ok"});
  EXPECT_EQ(p.GetOpenTags(), "<ok>");
}

TEST(OpenTags, ManyUnbalancedElementsCostLinearTime) {
  // Distinct names, closed outermost first while the inner ones stay open:
  // a string search per end tag would be quadratic here.
  constexpr int kCount = 100000;
  Nesting p;
  p.SetFlags(kTagTolerateNesting | kTagCloseAtEnd);
  for (int i = 0; i < kCount; ++i) p.OnStartTag(VeltTag("t" + std::to_string(i)));
  for (int i = 0; i < kCount; i += 2) ASSERT_EQ(p.CloseTag("t" + std::to_string(i)), 1);
  for (int i = 0; i < kCount; ++i) p.CloseTag("stray");
  EXPECT_EQ(p.OpenTags().Count(), static_cast<std::size_t>(kCount / 2));
  EXPECT_EQ(p.GetOpenTags().substr(0, 8), "<t1><t3>");
  EXPECT_EQ(p.OnEndOfInput(), 1);
  EXPECT_TRUE(p.OpenTags().Empty());
}

}  // namespace
}  // namespace koru::markup
