// Splitting sections into words and numbering words, sentences and
// paragraphs across sections.
#include <gtest/gtest.h>

#include "koru/markup/velt_section.h"
#include "koru/markup/velt_xml_section.h"
#include "markup_test_support.h"

namespace koru::markup {
namespace {

// Collects each word's stored text in order, which lets whole splits be compared as one vector.
std::vector<std::string> WordTexts(const VeltSection& s) {
  std::vector<std::string> out;
  for (const SectionWord& w : s.Words()) out.push_back(w.m_strText);
  return out;
}

TEST(VeltSection, SplitsWordsAndSentenceBreaks) {
  // Words come out lower-cased; the sentence break list holds 2, the index of the first word after
  // the dot, and numbering starts at the first sentence number set before Split.
  VeltSection s(nullptr, "Hello world. Next line");
  s.SetFirstSentenceNumber(4);
  s.Split();
  EXPECT_EQ(WordTexts(s), (std::vector<std::string>{"hello", "world", "next", "line"}));
  EXPECT_EQ(s.SentenceBreaks(), (std::vector<std::uint32_t>{2}));
  const auto& w = s.Words();
  EXPECT_EQ(s.GetSentenceNumber(w[1]), 4);
  EXPECT_EQ(s.GetSentenceNumber(w[2]), 5);
  // m_nEnd is inclusive: start 6 plus length 5 minus 1 gives 10.
  EXPECT_EQ(w[1].m_nStart, 6);
  EXPECT_EQ(w[1].m_nLength, 5);
  EXPECT_EQ(w[1].m_nEnd, 10);
  EXPECT_EQ(w[3].m_nIndex, 3);
  EXPECT_FALSE(s.EndsWithSentenceBreak());
}

TEST(VeltSection, DotsNewlinesAndOtherPunctuation) {
  struct Case {
    const char* text;
    bool newline_paragraph;
    std::vector<std::string> words;
    std::vector<std::uint32_t> sentences, paragraphs;
  } cases[] = {
      {"pi is 3.14 exactly", true, {"pi", "is", "3.14", "exactly"}, {}, {}},
      {"see e.g. this", true, {"see", "e.g", "this"}, {2}, {}},
      {"end .x? y! z\r\nw", true, {"end", "x", "y", "z", "w"}, {}, {}},
      {"one\ntwo", true, {"one", "two"}, {1}, {1}},
      {"one\ntwo", false, {"one", "two"}, {}, {}},
      {"done.\nnext", true, {"done", "next"}, {1}, {}},
      {"last.", true, {"last"}, {1}, {}},
      {"   \t ", true, {}, {}, {}},
      {"", true, {}, {}, {}},
      {"\xE0\xFA \xDF\xFB x", true, {"\xE0\xFA", "x"}, {}, {}},  // 224..250 only
  };
  // The table shows that a dot between digits stays inside the word, a dot ending "e.g" closes a
  // sentence, a newline yields a sentence and a paragraph break only when the newline flag is on,
  // and a dot just before a newline gives only a sentence break.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VeltSection s(nullptr, c.text);
    s.SetNewlineParagraph(c.newline_paragraph);
    s.Split();
    EXPECT_EQ(WordTexts(s), c.words);
    EXPECT_EQ(s.SentenceBreaks(), c.sentences);
    EXPECT_EQ(s.ParagraphBreaks(), c.paragraphs);
  }
  VeltSection done(nullptr, "last.");
  done.Split();
  EXPECT_TRUE(done.EndsWithSentenceBreak());
  EXPECT_FALSE(done.EndsWithParagraphBreak());
}

TEST(VeltSection, WordWalkAndTextRange) {
  VeltSection s(nullptr, " (alpha) beta, gamma ");
  // The section was never split here, so this first call must split it before answering.
  SectionWord* w = s.GetFirstWord();  // splits on demand
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->m_strText, "alpha");
  w = s.GetNextWord(w);
  EXPECT_EQ(w->m_strText, "beta");
  EXPECT_EQ(s.GetNextWord(s.GetLastWord()), nullptr);
  EXPECT_EQ(s.GetNextWord(nullptr), nullptr);
  // The range takes word indices, inclusive, and runs from the first word's start to the last
  // word's end, keeping the punctuation between them but not the "(" before the first word.
  EXPECT_EQ(s.GetTextRange(0, 1), "alpha) beta");
  // Indices out of range are clamped to the first and last word.
  EXPECT_EQ(s.GetTextRange(-5, 99), "alpha) beta, gamma");

  // Text made only of punctuation and spaces has no words, so every query gives null or empty.
  VeltSection none(nullptr, " ... ");
  EXPECT_EQ(none.GetFirstWord(), nullptr);
  EXPECT_EQ(none.GetLastWord(), nullptr);
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_EQ(none.GetTextRange(0, 3), "");
}

// Passing true holds the section as pending, and later writes queue behind it, which is why the
// buffer is still empty before Release.
TEST(VeltSection, ReleaseBelowOneAsksTheOwnerToFlush) {
  VeltOutput out;
  out.InitBuffer();
  auto* s = new VeltSection(&out, "held");
  s->AddRef();
  out.WriteSection(s, true);
  out.Write(" after");
  EXPECT_STREQ(out.GetBuffer(), "");
  // Dropping the count below one flushes the section and then the queued text, in order, and
  // clears the pending list.
  s->Release();  // writes and deletes the section
  EXPECT_STREQ(out.GetBuffer(), "held after");
  EXPECT_EQ(out.PendingCount(), 0u);
}

// Numbering carried from section to section by the parser.
class Numbering : public ::testing::Test {
 protected:
  // The fixture parser is reused by every Parse call in a test, so its collected words are cleared
  // first.
  std::vector<testing::SeenWord> Parse(const std::string& html) {
    parser_.words.clear();
    EXPECT_EQ(parser_.ParseBuffer(html), 1);
    return parser_.words;
  }
  testing::CopyParser parser_;
};

// Each new section starts from the previous section's last word number, so "four" shares 2 with
// "three".
TEST_F(Numbering, SectionsOverlapByOneWordNumber) {
  auto w = Parse("<p>one two three<b>four five</b></p>");
  ASSERT_EQ(w.size(), 5u);
  std::vector<int> numbers;
  for (auto& x : w) numbers.push_back(x.word);
  EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 2, 3}));
}

// Each paragraph break moves sentence and paragraph by exactly one, even when a dot has already
// ended the sentence.
TEST_F(Numbering, ParagraphBreakingTagsMoveSentenceAndParagraphOnce) {
  // "first." ends a sentence; the </p><p> break must not add a second one.
  auto w = Parse("<p>first.</p><p>second</p><p>third</p>");
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0].sentence, 1);
  EXPECT_EQ(w[0].paragraph, 1);
  EXPECT_EQ(w[1].sentence, 2);
  EXPECT_EQ(w[1].paragraph, 2);
  EXPECT_EQ(w[2].sentence, 3);
  EXPECT_EQ(w[2].paragraph, 3);
}

// Whitespace-only text between blocks yields no words, yet the breaks from the block tags are
// still applied once to the next words.
TEST_F(Numbering, SpaceOnlyTextLeavesThePendingBreakForTheNextWords) {
  auto w = Parse("<div>a</div>  <p>  </p> <i>b</i>");
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[1].word, 0);  // overlap: "b" takes the number of "a"
  EXPECT_EQ(w[1].sentence, w[0].sentence + 1);
  EXPECT_EQ(w[1].paragraph, w[0].paragraph + 1);
}

// Word, sentence and paragraph counters restart on each ParseBuffer, so parsing the same page
// twice gives the same numbers.
TEST_F(Numbering, ResetStartsEveryDocumentAfresh) {
  auto first = Parse("<p>a b c</p>");
  auto second = Parse("<p>a b c</p>");
  ASSERT_EQ(first.size(), 3u);
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second[2].word, first[2].word);
  EXPECT_EQ(second[0].sentence, 1);
}

// With sections off, the text is dropped from both the word list and the copy, while the
// surrounding tags are still written.
TEST_F(Numbering, DisabledSectionsDropTheText) {
  parser_.SetSectionsEnabled(false);
  auto w = Parse("<p>gone</p>");
  EXPECT_TRUE(w.empty());
  EXPECT_EQ(parser_.Copy(), "<p></p>");
}

}  // namespace
}  // namespace koru::markup
