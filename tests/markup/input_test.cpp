// The tokenizers: words, delimiters, space runs, reading up to a mark, values.
#include <gtest/gtest.h>

#include "koru/markup/velt_input.h"
#include "koru/markup/velt_tagged_input.h"

namespace koru::markup {
namespace {

TEST(VeltInput, WordAtTheEndTakesTheRestAndClearsTheLastSpace) {
  VeltInput in;
  in.SetBuffer("  ab");
  in.SkipSpace();
  EXPECT_EQ(in.LastSpace(), "  ");
  EXPECT_EQ(in.ReadWord(), "ab");
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(in.LastSpace(), "");
  EXPECT_EQ(in.PeekChar(), '\0');
  EXPECT_EQ(in.ReadWord(), "");  // nothing left: still well-defined
}

TEST(VeltInput, WordBeforeSpaceSkipsTheSpaceRun) {
  VeltInput in;
  in.SetBuffer(" \t\nabc def");
  EXPECT_EQ(in.ReadWord(), "");  // a space is a delimiter: empty word, then the run is skipped
  EXPECT_EQ(in.TakeSpace(), " \t\n");
  EXPECT_EQ(in.TakeSpace(), "");  // taken once
  EXPECT_EQ(in.ReadWord(), "abc");
  EXPECT_EQ(in.LastSpace(), " ");
  EXPECT_EQ(in.ReadWord(), "def");
  EXPECT_TRUE(in.AtEnd());
}

TEST(VeltInput, SkipSpaceWithoutSpaceKeepsThePreviousRunButTrailingSpaceReplacesIt) {
  VeltInput in;
  in.SetBuffer("a  b");
  in.ReadWord();
  ASSERT_EQ(in.LastSpace(), "  ");
  in.SkipSpace();  // at "b": nothing to skip
  EXPECT_EQ(in.LastSpace(), "  ");

  in.SetBuffer("x   ");
  in.Skip(1);
  in.SkipSpace();  // only space is left: it becomes the run and the input ends
  EXPECT_EQ(in.LastSpace(), "   ");
  EXPECT_TRUE(in.AtEnd());
  in.SkipSpace();  // nothing is left: the run is the empty rest
  EXPECT_EQ(in.LastSpace(), "");
}

TEST(VeltInput, SingleCharacterTokensDependOnTheInputKind) {
  VeltTaggedInput tagged;
  tagged.SetBuffer(">abc");
  EXPECT_EQ(tagged.ReadWord(), ">");
  EXPECT_EQ(tagged.ReadWord(), "abc");

  VeltInput plain;
  plain.SetBuffer(">abc");
  EXPECT_EQ(plain.ReadWord(), ">abc");

  plain.SetBuffer("(a|b)");
  EXPECT_EQ(plain.ReadWord(), "(");
  EXPECT_EQ(plain.ReadWord(), "a");
  EXPECT_EQ(plain.ReadWord(), "|");
  EXPECT_EQ(plain.PeekWord(), "b");
  EXPECT_EQ(plain.ReadWord(), "b");
  EXPECT_EQ(plain.PeekWord(), "");  // no single-character rule for peeking
}

TEST(VeltInput, ReadUntilCharacterAndString) {
  VeltInput in;
  in.SetBuffer("no mark here");
  EXPECT_EQ(in.ReadUntil('<', false), "no mark here");
  EXPECT_TRUE(in.AtEnd());

  in.SetBuffer("ab<cd");
  EXPECT_EQ(in.ReadUntil('<', false), "ab");
  EXPECT_EQ(in.PeekChar(), '<');
  EXPECT_EQ(in.ReadUntil('<', true), "");
  EXPECT_EQ(in.PeekChar(), 'c');

  in.SetBuffer("x -- y --> z");
  EXPECT_EQ(in.ReadUntil(std::string_view("-->"), true), "x -- y ");
  EXPECT_EQ(in.PeekChar(), ' ');
  EXPECT_EQ(in.ReadUntil(std::string_view("-->"), false), " z");
  EXPECT_TRUE(in.AtEnd());
}

TEST(VeltInput, ReadValueQuotedUnquotedAndUnterminated) {
  VeltTaggedInput in;
  std::string v;
  in.SetBuffer("'a b\n>c' rest");
  ASSERT_TRUE(in.ReadValue(v, false));
  EXPECT_EQ(v, "a b\n>c");
  EXPECT_EQ(in.PeekChar(), ' ');

  in.SetBuffer("\"it's\"");
  ASSERT_TRUE(in.ReadValue(v, true));
  EXPECT_EQ(v, "it's");

  in.SetBuffer("word>");
  EXPECT_FALSE(in.ReadValue(v, true));
  ASSERT_TRUE(in.ReadValue(v, false));
  EXPECT_EQ(v, "word");

  in.SetBuffer("'never closed");
  EXPECT_FALSE(in.ReadValue(v, false));
  EXPECT_EQ(in.PeekChar(), 'n');  // just after the opening quote
}

TEST(VeltInput, LowerCaseAppliesToEveryResultAndNulBytesAreData) {
  VeltInput in;
  in.SetLowerCase(true);
  in.SetBuffer("ABC D\xC9");
  EXPECT_EQ(in.ReadWord(), "abc");
  EXPECT_EQ(in.PeekWord(), "d\xC9");  // only ASCII capitals change

  in.SetLowerCase(false);
  std::string text("a\0b c", 5);
  in.SetBuffer(text);
  EXPECT_EQ(in.ReadWord(), std::string("a\0b", 3));
  EXPECT_EQ(in.Remaining(), 1u);
  in.Skip(100);  // bounded by the end
  EXPECT_TRUE(in.AtEnd());
}

}  // namespace
}  // namespace koru::markup
