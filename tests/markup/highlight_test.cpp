// The highlighting parser: runs and anchors, the count, the BASE element,
// fields of the tag context and set-up.
#include <gtest/gtest.h>

#include <sstream>

#include "highlight_test_support.h"
#include "koru/config/file_ini.h"
#include "koru/markup/velt_html_output.h"

namespace koru::markup {
namespace {

using testing::MakeCheck;
using testing::MakeHighlighter;

std::string Highlight(const std::string& html, std::vector<const char*> words) {
  auto h = MakeHighlighter();
  for (const char* w : words) h->AddTerm(std::make_unique<HighlightTerm>(w, 0));
  EXPECT_EQ(h->ParseBuffer(html), 1) << html;
  return h->GetCopy();
}

TEST(Highlight, RunsOfMarkedWords) {
  struct Case {
    const char* html;
    std::vector<const char*> words;
    const char* copy;
  } cases[] = {
      // Neighbouring marked words form one run, with one anchor and a space.
      {"<p>a cat dog b</p>", {"cat", "dog"}, "<p>a [cat dog]{1}  b</p>"},
      // The last word's run takes the rest of the section.
      {"<p>the cat.</p>", {"cat"}, "<p>the [cat.]{1} </p>"},
      // A punctuation byte before a marked word stays in front of the run.
      {"<p>(cat) x</p>", {"cat"}, "<p>([cat]{1} ) x</p>"},
      {"<p>Cat, cat; CAT</p>", {"cat"}, "<p>[Cat, cat; CAT]{1} </p>"},
      // Numbers run on over sections; text is escaped inside and outside runs.
      {"<p>cat &amp; x <b>cat &lt;</b> x</p>", {"cat"},
       "<p>[cat]{1}  &amp; x <b>[cat &lt;]{2} </b> x</p>"},
      {"<p>nothing here</p>", {"cat"}, "<p>nothing here</p>"},
      // Script and style text is not shown: nothing is marked there.
      {"<script>var cat = 1;</script><style>p.cat {}</style><p>cat</p>", {"cat"},
       "<script>var cat = 1;</script><style>p.cat {}</style><p>[cat]{1} </p>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Highlight(c.html, c.words), c.copy) << c.html;
}

TEST(Highlight, CountEqualsTheAnchorsWrittenAndRestartsPerDocument) {
  auto h = MakeHighlighter();
  h->AddTerm(std::make_unique<HighlightTerm>("x", 0));
  h->AddProximity(MakeCheck("cat", "dog", ProxHit::kUnitField, 0, false));
  // The section with "cat" is held back past the end of BODY; its anchors
  // and those queued behind it still count.
  ASSERT_EQ(h->ParseBuffer("<html><body><p>x cat</p><p>x</p></body></html> dog"), 1);
  EXPECT_EQ(h->GetHighlightCount(), 3);
  EXPECT_NE(h->GetCopy().find("[x cat]{1} "), std::string::npos);
  EXPECT_NE(h->GetCopy().find("[dog]{3} "), std::string::npos);
  // No BODY at all: the copy keeps its anchors, but there is no body to
  // walk, so the count stays 0; a body left unclosed still counts.
  ASSERT_EQ(h->ParseBuffer("<p>x and x</p>"), 1);
  EXPECT_EQ(h->GetCopy(), "<p>[x]{1}  and [x]{2} </p>");
  EXPECT_EQ(h->GetHighlightCount(), 0);
  ASSERT_EQ(h->ParseBuffer("<p>cat</p>"), 1);
  EXPECT_EQ(h->GetHighlightCount(), 0);
  ASSERT_EQ(h->ParseBuffer("<BODY><p>x and x</p>"), 1);
  EXPECT_EQ(h->GetHighlightCount(), 2);
  ASSERT_EQ(h->ParseBuffer("<p>x</p></Body>"), 1);
  EXPECT_EQ(h->GetHighlightCount(), 1);
  // A parse that fails delivers no copy and counts nothing.
  std::ostringstream archive;
  h->SetArchive(&archive);
  EXPECT_EQ(h->ParseBuffer("<p>x</p class=y>"), 0);
  EXPECT_EQ(h->GetHighlightCount(), 0);
  EXPECT_EQ(archive.str(), "");
  ASSERT_EQ(h->ParseBuffer("<p>x</p>"), 1);
  EXPECT_EQ(archive.str(), "<p>[x]{1} </p>");
}

TEST(Highlight, EmptyMarkupStringsStillCountRuns) {
  auto h = MakeHighlighter();
  testing::SetMarkers("", "", "");
  h->AddTerm(std::make_unique<HighlightTerm>("cat", 0));
  ASSERT_EQ(h->ParseBuffer("<body><p>a cat b cat</p>"), 1);
  const std::string copy = h->GetCopy();
  EXPECT_EQ(copy.substr(copy.find("<body>")), "<body><p>a cat  b cat </p></body>");
  EXPECT_EQ(h->GetHighlightCount(), 2);
}

TEST(Highlight, BaseElementPlacement) {
  struct Case {
    const char* html;
    const char* copy;
  } cases[] = {
      {"<html><head><title>t</title></head><body>b</body></html>",
       "<html><head><title>t</title>\n<BASE HREF=\"file:///d/x.html\"/>\n</head><body>b</body></html>"},
      {"<html><body>b</body></html>",
       "<html>\n<HEAD>\n<BASE HREF=\"file:///d/x.html\"/>\n</HEAD>\n<body>b</body></html>"},
      {"<head><base href=\"o/\"></head><body>b</body>",
       "<head><base href=\"o/\"></head><body>b</body>"},
  };
  for (const auto& c : cases) {
    auto h = MakeHighlighter();
    h->SetBaseHref("file:///d/x.html");
    ASSERT_EQ(h->ParseBuffer(c.html), 1);
    EXPECT_EQ(h->GetCopy(), c.copy);
  }
}

TEST(Highlight, BaseAddressCannotLeaveItsQuotes) {
  auto h = MakeHighlighter();
  h->SetBaseHref("file:///d/a\"><script>x</script>&amp; \xC3\xA9.html");
  ASSERT_EQ(h->ParseBuffer("<body>b</body>"), 1);
  EXPECT_EQ(h->GetCopy(),
            "\n<HEAD>\n<BASE HREF=\"file:///d/a&quot;><script>x</script>&amp;amp;%20%C3%A9.html\"/>"
            "\n</HEAD>\n<body>b</body>");
}

TEST(Highlight, TermsCountOnlyInTheirFields) {
  config::FileINI defs;
  config::Field title("TITLE", 0, 2);
  // The whole path: the declaration and valueless attributes must leave the
  // open-tag record as HTML has it.
  title.set_tags(0, {config::CVeltTag("<html><head><title>")});
  defs.register_field(title);
  auto h = MakeHighlighter(&defs);
  h->SetFieldFileType(0);
  h->AddTerm(std::make_unique<HighlightTerm>("cat", 2));
  h->AddTerm(std::make_unique<HighlightTerm>("dog", 0));
  // Field 0 is active from the first byte, before any tag.
  ASSERT_EQ(h->ParseBuffer("dog cat <!DOCTYPE html><html><head hidden><title>cat dog</title>"
                           "</head><body>cat dog</body></html>"),
            1);
  EXPECT_EQ(h->GetCopy(),
            "[dog]{1}  cat <!DOCTYPE html><html><head hidden><title>[cat dog]{2} </title>"
            "\n<BASE HREF=\"\"/>\n</head><body>cat [dog]{3} </body></html>");
  EXPECT_TRUE(h->GetActiveFields().test(0));

  // Without field definitions only field 0 terms mark anything.
  auto plain = MakeHighlighter();
  plain->AddTerm(std::make_unique<HighlightTerm>("cat", 2));
  plain->AddTerm(std::make_unique<HighlightTerm>("dog", 0));
  ASSERT_EQ(plain->ParseBuffer("<title>cat dog</title>"), 1);
  EXPECT_EQ(plain->GetCopy(), "<title>cat [dog]{1} </title>");
}

TEST(Highlight, ProximityChecksOfAnInactiveFieldMarkNothing) {
  auto h = MakeHighlighter();
  h->AddProximity(MakeCheck("cat", "dog", ProxHit::kUnitWord, 3, false, 5));
  ASSERT_EQ(h->ParseBuffer("<p>cat dog</p>"), 1);
  EXPECT_EQ(h->GetCopy(), "<p>cat dog</p>");
}

TEST(Highlight, ClearTermsAndTheProcessWidePointer) {
  auto h = MakeHighlighter();
  h->AddTerm(std::make_unique<HighlightTerm>("cat", 0));
  h->ClearTerms();
  EXPECT_TRUE(h->GetTerms().empty());
  ASSERT_EQ(h->ParseBuffer("<p>cat</p>"), 1);
  EXPECT_EQ(h->GetHighlightCount(), 0);

  EXPECT_EQ(GetHighlighter(), nullptr);
  SetHighlighter(h.get());
  EXPECT_EQ(GetHighlighter(), h.get());
  h.reset();  // a deleted highlighter does not stay registered
  EXPECT_EQ(GetHighlighter(), nullptr);
}

TEST(Highlight, AStoppedDocumentLeavesNoHitsForTheNextOne) {
  struct Stopper : VeltHTMLParseHighlight {
    void OnStartTag(const VeltTag& tag) override {
      VeltHTMLParseHighlight::OnStartTag(tag);
      if (tag.GetName() == "stop") StopParsing("test");
    }
  } h;
  h.LoadSpecialTags("");
  auto out = h.CreateOutput();
  out->InitBuffer();
  h.SetOutput(std::move(out));
  h.SetOutputEnabled(true);
  h.SetSectionsEnabled(true);
  testing::SetMarkers();
  h.AddProximity(MakeCheck("cat", "dog", ProxHit::kUnitField, 0, false));
  EXPECT_EQ(h.ParseBuffer("<p>cat<stop>"), 1);
  EXPECT_EQ(h.GetProximity().front()->HitCount(), 1u);
  ASSERT_EQ(h.ParseBuffer("<p>dog</p>"), 1);
  EXPECT_EQ(h.GetCopy(), "<p>dog</p>");
}

}  // namespace
}  // namespace koru::markup
