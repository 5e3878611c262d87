// Start tags and comments: reading, failures and writing back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "koru/markup/tag_flags.h"
#include "koru/markup/velt_tag.h"
#include "koru/markup/velt_tagged_comment.h"
#include "koru/markup/velt_tagged_input.h"
#include "markup_test_support.h"

namespace koru::markup {
namespace {

// Feeds the text that follows "<" to ReadTag; passing keep lets the caller see what input remains
// after the tag.
std::unique_ptr<VeltTag> Read(std::string_view after_lt, std::uint32_t flags = kTagLowerCase,
                              VeltTaggedInput* keep = nullptr) {
  VeltTaggedInput local;
  VeltTaggedInput& in = keep ? *keep : local;
  in.SetBuffer(after_lt);
  return VeltTag::ReadTag(in, flags);
}

TEST(VeltTag, ReadsNameAttributesAndEmptiness) {
  VeltTaggedInput in;
  // The mixed quoting covers double quotes, no quotes and single quotes that themselves hold a
  // double quote.
  auto tag = Read("A HREF=\"x y.html\" Target=_top class='q\"t'>rest", kTagLowerCase, &in);
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->GetName(), "a");
  EXPECT_FALSE(tag->IsEmpty());
  EXPECT_EQ(tag->GetAttribute("HREF"), "x y.html");  // names and values keep their case
  EXPECT_EQ(tag->GetAttribute("Target"), "_top");
  EXPECT_EQ(tag->GetAttribute("class"), "q\"t");
  // Attribute lookup is case sensitive, so the lower-cased spelling of a stored "HREF" is not
  // found.
  EXPECT_FALSE(tag->HasAttribute("href"));
  EXPECT_EQ(in.PeekChar(), 'r');  // the ">" is consumed

  auto upper = Read("P>", 0);
  EXPECT_EQ(upper->GetName(), "P");  // without the lower-case flag

  std::vector<std::string> names, values;
  // GetAttributes returns the count and fills the names in the order they first appeared.
  EXPECT_EQ(tag->GetAttributes(names, values), 3u);
  EXPECT_EQ(names, (std::vector<std::string>{"HREF", "Target", "class"}));
}

TEST(VeltTag, RepeatedNamesKeepTheirPlaceAtAnyNumberOfAttributes) {
  // Few attributes are found by a scan and many through an index: both
  // must give the same answers.
  auto name_of = [](int i) {
    std::string name = "a";
    name += std::to_string(i);
    return name;
  };
  // Counts on both sides of the small and large sets must give the same results.
  for (int count : {1, 3, 15, 16, 17, 40}) {
    SCOPED_TRACE(count);
    VeltTag tag("x");
    for (int i = 0; i < count; ++i) tag.SetAttribute(name_of(i), "first");
    // Setting a name again replaces its value without moving it, so the name order stays that of
    // first insertion.
    for (int i = 0; i < count; i += 2) tag.SetAttribute(name_of(i), "last");
    // Making "a0" bare leaves it in place with an empty value.
    tag.SetBareAttribute("a0");
    std::vector<std::string> names, values;
    ASSERT_EQ(tag.GetAttributes(names, values), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(names[static_cast<std::size_t>(i)], name_of(i));
      EXPECT_TRUE(tag.HasAttribute(name_of(i)));
      EXPECT_EQ(tag.GetAttribute(name_of(i)), i == 0 ? "" : i % 2 == 0 ? "last" : "first");
    }
    EXPECT_FALSE(tag.HasAttribute(name_of(count)));
    // A bare attribute is written without "="; with only one attribute the tag closes right after
    // it.
    EXPECT_EQ(tag.GetText().substr(0, 6), count > 1 ? "<x a0 " : "<x a0>");
  }
}

TEST(VeltTag, SlashBeforeCloseMakesTheTagEmpty) {
  struct Case {
    const char* text;
    const char* name;
    bool empty;
  } cases[] = {
      {"br/>", "br", true},
      {"BR />", "br", true},
      {"br/ >", "br", true},
      {"img src=a.gif />", "img", true},
      {"a/ href=x>", "a", false},  // an attribute after the "/" cancels it
      {"br>", "br", false},
  };
  // A "/" just before ">", with spaces allowed on either side, marks the tag as empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto tag = Read(c.text);
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->GetName(), c.name);
    EXPECT_EQ(tag->IsEmpty(), c.empty);
  }
}

TEST(VeltTag, AttributesAreReadAsHtmlReadsThem) {
  struct Case {
    const char* text;
    const char* written;  // GetText of what was read
    const char* rest;     // what the input holds after the tag
  } cases[] = {
      // Space around "=" belongs to neither name nor value.
      {"td align = \"x\" w=1 w=2>", "<td align=\"x\" w=\"2\">", ""},
      // A valueless attribute ends at its tag, whatever comes later.
      {"td nowrap>Hi</td><a href=\"x\">", "<td nowrap>", "Hi</td><a href=\"x\">"},
      {"input checked disabled/>t", "<input checked disabled/>", "t"},
      {"option selected value=2>", "<option selected value=\"2\">", ""},
      // Unquoted values run to a space or ">", query strings included.
      {"a href=find.cgi?q=a+b(1),c|d*>x", "<a href=\"find.cgi?q=a+b(1),c|d*\">", "x"},
      {"a href=x/y/ title=t>", "<a href=\"x/y/\" title=\"t\">", ""},
      {"a b= >", "<a b=\"\">", ""},
      {"a =x>", "<a =x>", ""},
  };
  // GetText writes every value in double quotes, keeps a repeated name at its first place with its
  // last value, and gives an "=" with nothing after it an empty value.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VeltTaggedInput in;
    auto tag = Read(c.text, kTagLowerCase, &in);
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->GetText(), c.written);
    // Reading up to a NUL byte returns the rest of the buffer, which shows exactly where the tag
    // reading stopped.
    EXPECT_EQ(in.ReadUntil('\0', false), c.rest);
  }
  auto tag = Read("td nowrap w=2>");
  EXPECT_TRUE(tag->HasAttribute("nowrap"));
  EXPECT_EQ(tag->GetAttribute("nowrap"), "");
  EXPECT_EQ(tag->GetAttribute("w"), "2");
}

// TraceCapture collects trace output during the test; each malformed tag returns null and leaves
// the quoted message.
TEST(VeltTag, MalformedTagsGiveNoneWithATraceLine) {
  testing::TraceCapture trace;
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "Error in tag name"},
      {" >", "Error in tag name"},
      {"<b>", "Error in tag name"},  // "<<b>": punctuation is no name
      {"p class", "Error reading attribute for tag p"},  // input ends inside the tag
      {"p a='open", "Error in attribute a value for tag p"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Read(c.text), nullptr);
    EXPECT_NE(trace.Text().find(c.message), std::string::npos);
  }
}

TEST(VeltTag, GetTextQuotesEveryValueAndEscapesDoubleQuotesInside) {
  // The single-quoted value holds double quotes, "&" and "<"; on output only the double quotes are
  // escaped, since the value is rewritten in double quotes.
  auto tag = Read("a title='say \"hi\" & <go>' href=u>");
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->GetText(), "<a title=\"say &quot;hi&quot; & <go>\" href=\"u\">");

  // Tags built in code follow the same writing rules as tags read from input.
  VeltTag br("br");
  br.SetEmpty(true);
  EXPECT_EQ(br.GetText(), "<br/>");
  VeltTag one("img");
  one.SetAttribute("src", "a b.gif");
  EXPECT_EQ(one.GetText(), "<img src=\"a b.gif\">");
}

// The comment text is everything between the opening mark and "-->", including an inner "--" and
// newlines; GetText writes the marks back and appends "\n\r".
TEST(VeltTaggedComment, ReadsUpToTheEndMarkOrFails) {
  VeltTaggedInput in;
  in.SetBuffer(" a -- b\n-->after");
  auto c = VeltTaggedComment::ReadComment(in);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Text(), " a -- b\n");
  EXPECT_EQ(in.PeekChar(), 'a');
  EXPECT_EQ(c->GetText(), "<!-- a -- b\n-->\n\r");

  // SetBuffer reloads the same input object, so one reader serves several cases.
  in.SetBuffer("last-->");  // ending exactly at the end of the input
  c = VeltTaggedComment::ReadComment(in);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Text(), "last");
  EXPECT_TRUE(in.AtEnd());

  testing::TraceCapture trace;
  // A lone "--" is not an end mark, so the input runs out and the reader gives null with a trace
  // line.
  in.SetBuffer("never ends --");
  EXPECT_EQ(VeltTaggedComment::ReadComment(in), nullptr);
  EXPECT_NE(trace.Text().find("Comment has no ending in DTD"), std::string::npos);
}

}  // namespace
}  // namespace koru::markup
