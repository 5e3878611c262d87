// The HTML parse loop: the copy it writes, the special tags, syntax errors
// and reading files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "koru/platform/settings.h"
#include "markup_test_support.h"

namespace koru::markup {
namespace {

using testing::CopyParser;
using testing::TraceCapture;

// Parses html with a fresh CopyParser, checks the result code (1 by default, 0 for cases expected
// to fail) and returns whatever copy was written, even after a failure.
std::string CopyOf(const std::string& html, int expect_result = 1) {
  CopyParser p;
  EXPECT_EQ(p.ParseBuffer(html), expect_result) << html;
  return p.Copy();
}

// Tag and element names are lower-cased while attribute names keep their case, unquoted values
// gain double quotes, and a comment is followed by "\n\r" in the copy.
TEST(HtmlParse, CopiesTheDocumentInOrder) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"<HTML><Body><P Class=x>Hello &amp; <B>World</B></p>\n</body></html>\n",
       "<html><body><p Class=\"x\">Hello &amp; <b>World</b></p>\n</body></html>\n"},
      // Space inside a tag is dropped: written in front of the tag it would
      // split text that touches the tag.
      {"<p\n class=x >t</P >", "<p class=\"x\">t</p>"},
      {"foo<a  href=x>bar</a >baz</p>\n <i>", "foo<a href=\"x\">bar</a>baz</p>\n <i></i>"},
      {"  <p>a<!-- c -->b</p>", "  <p>a<!-- c -->\n\rb</p>"},
      {"<td>  </td>", "<td>  </td>"},
      // The document's own "&quot;" inside single quotes cannot end the value.
      {"<a title='say \"hi\"'>x</a>", "<a title=\"say &quot;hi&quot;\">x</a>"},
      {"<p>a<br/>b</p>", "<p>a<br/>b</p>"},
      // Elements left open are closed at the end, each with its end tag.
      {"<div><p>open", "<div><p>open</p></div>"},
      {"", ""},
  };
  // An end tag with no open element, as in "</p>" in the third case, is still copied.
  for (const Case& c : cases) EXPECT_EQ(CopyOf(c.in), c.out) << c.in;
}

// Entity references are kept as written, a bare "&" becomes "&amp;" and a tab becomes "&#9;".
TEST(HtmlParse, VisibleTextSurvivesDecodingAndEscaping) {
  const std::string body =
      "&lt;tag&gt; &amp;lt; &nbsp;&copy; AT&T; a & b &#233; &#8212; \"q\" it's\ttab";
  EXPECT_EQ(CopyOf("<p>" + body + "</p>"),
            "<p>&lt;tag&gt; &amp;lt; &nbsp;&copy; AT&T; a &amp; b &#233; &#8212; \"q\" "
            "it's&#9;tab</p>");
  // Here a numeric reference inside a word is written as its code-page byte, unlike the
  // free-standing "&#233;" above.
  EXPECT_EQ(CopyOf("<p>caf&#233; &amp;amp; x &</p>"), "<p>caf\xE9 &amp;amp; x &amp;</p>");
}

// With no special tags loaded, br is an ordinary element, so it is closed with "</br>" at the end,
// and each element opening starts a new paragraph for the words after it.
TEST(HtmlParse, WithoutSpecialTagsEveryElementHasContentAndBreaksParagraphs) {
  CopyParser p;
  ASSERT_EQ(p.ParseBuffer("<p>one<br>two <b>three</b></p>"), 1);
  EXPECT_EQ(p.Copy(), "<p>one<br>two <b>three</b></p></br>");
  ASSERT_EQ(p.words.size(), 3u);
  EXPECT_EQ(p.words[1].paragraph, p.words[0].paragraph + 1);
  EXPECT_EQ(p.words[2].paragraph, p.words[1].paragraph + 1);
}

// The XML declaration and DOCTYPE are copied verbatim and start no element: only html and td count
// as start tags, and the valueless "nowrap" is written without a value.
TEST(HtmlParse, DeclarationsAreCopiedAndOpenNoElement) {
  CopyParser p;
  ASSERT_EQ(p.ParseBuffer("<?xml version=\"1.0\"?>\n<!DOCTYPE html PUBLIC \"-//x\">\n"
                          "<HTML><td nowrap>x</td></html>"),
            1);
  EXPECT_EQ(p.Copy(),
            "<?xml version=\"1.0\"?>\n<!DOCTYPE html PUBLIC \"-//x\">\n"
            "<html><td nowrap>x</td></html>");
  EXPECT_EQ(p.start_tags, 2);
  EXPECT_EQ(p.end_tags, (std::vector<std::string>{"td", "html"}));
}

// Each case returns 0, the copy keeps only what was written before the error, and the trace holds
// the given message.
TEST(HtmlParse, SyntaxErrorsStopTheParseWithAMessage) {
  struct Case {
    const char* in;
    const char* message;
    const char* copy;
  } cases[] = {
      {"<p>a</p class=x>b", "End tag </p not finished; next word is .", "<p>a</p>"},
      {"<p>a<!-- never ends", "Error whilst reading comment", "<p>a"},
      {"<p>a<p x='b>c", "Error in tag reading from HTML file", "<p>a"},
      {"<p>a</>b", "Error in end tag name", "<p>a"},
      {"<p>a</", "Error in end tag name", "<p>a"},
      {"<p>a<!DOCTYPE html", "Declaration has no ending", "<p>a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    TraceCapture trace;
    EXPECT_EQ(CopyOf(c.in, 0), c.copy);
    EXPECT_NE(trace.Text().find(c.message), std::string::npos) << trace.Text();
  }
}

// StopParsing from a callback ends the loop with 1; nothing after the stopping tag is copied and
// the open p is not closed.
TEST(HtmlParse, StopParsingEndsTheLoopWithSuccess) {
  struct Stopper : CopyParser {
    void OnStartTag(const VeltTag& tag) override {
      CopyParser::OnStartTag(tag);
      if (tag.GetName() == "stop") StopParsing("enough");
    }
  } p;
  TraceCapture trace;
  EXPECT_EQ(p.ParseBuffer("<p>a<stop>b</p>"), 1);
  EXPECT_EQ(p.Copy(), "<p>a<stop>");
  EXPECT_NE(trace.Text().find("Stopping parsing because: enough"), std::string::npos);
  // The next parse resets the stop flag and parses the whole buffer.
  EXPECT_EQ(p.ParseBuffer("<p>again</p>"), 1);  // Reset clears the stop
  EXPECT_EQ(p.Copy(), "<p>again</p>");
}

// ParseInput accepts only tagged inputs; a plain VeltInput gives 0 even with valid HTML.
TEST(HtmlParse, OnlyTaggedInputsAreParsed) {
  CopyParser p;
  VeltInput plain;
  plain.SetBuffer("<p>x</p>");
  EXPECT_EQ(p.ParseInput(plain), 0);
}

// A missing file yields exactly one trace line naming it, an empty file parses as success, and NUL
// bytes are kept as data.
TEST(HtmlParse, ParseFileReadsTheWholeFileAndNamesItInReports) {
  koru::testing::TempDir dir;
  TraceCapture trace;
  CopyParser p;
  std::string missing = (dir.path() / "missing.html").string();
  EXPECT_EQ(p.ParseFile(missing), 0);
  EXPECT_EQ(trace.Text(), "VeltParseFile parsing file:" + missing + "\n");

  auto empty = dir.write("empty.html", "");
  EXPECT_EQ(p.ParseFile(empty.string()), 1);

  auto page = dir.write("page.html", std::string("<p>a\0b", 6));
  EXPECT_EQ(p.ParseFile(page.string()), 1);
  EXPECT_EQ(p.Copy(), std::string("<p>a\0b</p>", 10));
  EXPECT_NE(trace.Text().find("File '" + page.string() + "' ended with the following tags unclosed:\n<p>"),
            std::string::npos);
  // The file name is cleared again once ParseFile returns.
  EXPECT_EQ(p.GetFileName(), "");

  EXPECT_EQ(p.ParseFile(dir.str()), 0);  // a folder cannot be read
  std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO is rejected rather than opened, since opening one for reading would block until a
  // writer appears.
  EXPECT_EQ(p.ParseFile(fifo), 0);  // refused, not waited on
  EXPECT_NE(trace.Text().find("Cannot read file " + fifo), std::string::npos);
}

// The profile's special-tags entry points to a file with odd lines: an empty tag name, a Number
// smaller than the tags listed, a huge Number, and a key "Tag 07"; TearDown clears the override so
// later tests do not see it.
class SpecialTagsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    tags_ = dir_.write("special.ini",
                       "[HTML End Tag Immediatly]\nNumber=3\nTag 0=br\nTag 1=IMG\nTag 2=\n"
                       "[Newline Breaking Tags]\nNumber=1\nTag 0=pre\nTag 1=ignored\n"
                       "[Non-Breaking Tags]\nNumber=2000000000\nTag 0=b\nTag 1=i\nTag 07=a\n");
    auto settings = dir_.write("settings.ini", "[Files]\nSpecial Tags=" + tags_.string() + "\n");
    platform::settings_set_override(settings.string());
  }
  void TearDown() override { platform::settings_set_override(""); }
  koru::testing::TempDir dir_;
  std::filesystem::path tags_;
};

// The results show how those lines are read: "IMG" is lower-cased, the empty name is dropped, only
// the first Number entries of the newline list count, and "Tag 07" is not read, so a is missing.
TEST_F(SpecialTagsFile, ListsComeFromTheFileTheProfileNames) {
  TraceCapture trace;
  CopyParser p(true);
  const SpecialTags& t = p.GetSpecialTags();
  EXPECT_EQ(t.m_setEmpty, (std::unordered_set<std::string>{"br", "img"}));
  EXPECT_EQ(t.m_setNewline, (std::unordered_set<std::string>{"pre"}));
  EXPECT_EQ(t.m_setNonBreaking, (std::unordered_set<std::string>{"b", "i"}));
  EXPECT_NE(trace.Text().find("Loaded special tags from '" + tags_.string() +
                              "':\n     2 special HTML tags (always empty)\n     1 newline tags"),
            std::string::npos);
}

// br is empty, so it opens nothing and its stray "</br>" is left out of the copy; the seven words
// are one, two, three, four, x, y and z.
TEST_F(SpecialTagsFile, EmptyElementsNewlineAndNonBreakingRules) {
  CopyParser p(true);
  ASSERT_EQ(p.ParseBuffer("<p>one<BR>two</br> <b>three</b> four<pre>x\ny</pre>z</p>"), 1);
  EXPECT_EQ(p.Copy(), "<p>one<br>two <b>three</b> four<pre>x\ny</pre>z</p>");
  EXPECT_TRUE(p.OpenTags().Empty());
  ASSERT_EQ(p.words.size(), 7u);
  // br and b do not break paragraphs; pre does, and its newline does too.
  EXPECT_EQ(p.words[3].paragraph, p.words[0].paragraph);
  EXPECT_EQ(p.words[4].paragraph, p.words[3].paragraph + 1);
  EXPECT_EQ(p.words[5].paragraph, p.words[4].paragraph + 1);
  EXPECT_EQ(p.words[6].paragraph, p.words[5].paragraph + 1);
}

// A failed load empties lists that an earlier load filled, and an empty path also fails.
TEST_F(SpecialTagsFile, MissingFileLeavesTheListsEmpty) {
  CopyParser p(true);
  ASSERT_FALSE(p.GetSpecialTags().m_setEmpty.empty());
  EXPECT_FALSE(p.LoadSpecialTags((dir_.path() / "none.ini").string()));
  EXPECT_TRUE(p.GetSpecialTags().m_setEmpty.empty());
  EXPECT_FALSE(p.LoadSpecialTags(""));
}

}  // namespace
}  // namespace koru::markup
