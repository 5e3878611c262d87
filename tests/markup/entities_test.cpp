// Entity decoding, HTML escaping and the anchor format.
#include <gtest/gtest.h>

#include "koru/markup/markup_text.h"
#include "koru/markup/velt_xml_section.h"
#include "markup_test_support.h"

namespace koru::markup {
namespace {

// Tests the markup text helpers with table-driven cases. DecodeEntityText decodes a fixed set of
// named and numeric references in place and returns 0 when an "&" has no ";" after it; it can also
// report where the decoding produced an "&". The escaping helpers escape markup bytes but leave
// references alone, except for ampersands that decoding reported. FormatAnchor fills a single
// integer conversion.
TEST(DecodeEntities, DecodesKnownReferencesAndKeepsTheRest) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"a &lt;b&gt; &amp; &quot;c&quot; &apos;", "a <b> & \"c\" '"},
      {"&amp;lt;", "&lt;"},  // a decoded "&" is not decoded again
      {"&#65;&#x41;", "AA"},
      {"&#X41;", "&#X41;"},  // X counts with its own code: 8841 fits no byte
      {"&#233;t&#xe9;", "\xE9t\xE9"},
      {"&nbsp;&AMP;", "&nbsp;&AMP;"},  // not in the table (case-sensitive)
      {"&#0; &#x; &#; &#256; &#8212;", "&#0; &#x; &#; &#256; &#8212;"},
      {"&#99999999999999999999;", "&#99999999999999999999;"},  // no overflow
      {"AT&T rocks; &amp;", "AT&T rocks; &"},  // name runs to the first ";"
      {"", ""},
  };
  // Every case must return 1, including those where nothing is decoded.
  for (Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::string text = c.in;
    EXPECT_EQ(DecodeEntityText(text), 1);
    EXPECT_EQ(text, c.out);
  }
}

TEST(DecodeEntities, AnAmpersandWithoutSemicolonStopsDecodingThere) {
  // The trace output written while this capture exists is collected, so the test can search it for
  // the message.
  testing::TraceCapture trace;
  std::string text = "&lt;x &amp y";
  EXPECT_EQ(DecodeEntityText(text), 0);
  // The "&lt;" before the "&" with no ";" is decoded, and everything after that "&" is left as it
  // was. The message quotes the partly decoded string.
  EXPECT_EQ(text, "<x &amp y");
  EXPECT_NE(trace.Text().find("Cannot find end of entity in string <x &amp y"), std::string::npos);

  text = "tail &";  // the very last byte
  EXPECT_EQ(DecodeEntityText(text), 0);
  EXPECT_EQ(text, "tail &");
}

TEST(DecodeEntities, ReportsTheAmpersandsThatDecodingProduced) {
  std::string text = "&amp;x & y;&#38;&lt;";
  std::vector<std::size_t> amps;
  DecodeEntityText(text, &amps);
  EXPECT_EQ(text, "&x & y;&<");
  // Only the "&" from "&amp;" at position 0 and the one from "&#38;" at position 7 are reported.
  // The literal "&" at position 3 is not.
  EXPECT_EQ(amps, (std::vector<std::size_t>{0, 7}));
}

TEST(EscapeText, EscapesMarkupBytesAndLeavesReferencesAlone) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a<b>\tc", "a&lt;b&gt;&#9;c"},
      {"&amp;", "&amp;"},
      {"&nbsp; x", "&nbsp; x"},
      {"a & b", "a &amp; b"},
      {"&x &y;", "&amp;x &y;"},
      {"&abc def;", "&abc def;"},
      {"\"quotes' stay", "\"quotes' stay"},
  };
  // A reference written as "&name;" with no space is kept, while a bare "&" or one followed by a
  // space before ";" is escaped. A tab becomes "&#9;" and quotes stay as they are.
  for (const Case& c : cases) EXPECT_EQ(VeltXMLSection::EscapeText(c.in), c.out) << c.in;
}

TEST(EscapeText, DecodedAmpersandsAreAlwaysEscaped) {
  // Source "&amp;lt; &amp;nbsp;" shows "&lt; &nbsp;" in a browser; so must the copy.
  std::string text = "&amp;lt; &amp;nbsp; &copy;";
  std::vector<std::size_t> amps;
  DecodeEntityText(text, &amps);
  // The two reported ampersands are escaped even though "lt;" and "nbsp;" follow them. "&copy;" is
  // not in the decoding table, so it is not reported and is kept as a reference.
  EXPECT_EQ(EscapeHtmlText(text, &amps), "&amp;lt; &amp;nbsp; &copy;");
  // The range starts at byte 1 and stops before byte 4, so it covers "lt;".
  EXPECT_EQ(EscapeHtmlRange(text, 1, 4, &amps), "lt;");
}

TEST(EscapeText, AppendingKeepsWhatIsThereAndLowerCasingCopiesOnlyCapitals) {
  std::string out = "kept ";
  // Bytes 1 up to 5 of the source are escaped and appended after the existing text.
  AppendEscapedHtml(out, "a<b & c", 1, 5);
  EXPECT_EQ(out, "kept &lt;b &amp;");
  // Each call returns the position of the first tab or markup byte at or after the start, or the
  // end position if there is none, as in the "abc" case that returns 3.
  EXPECT_EQ(FindHtmlSpecial("ab\tc<", 0, 6), 2u);
  EXPECT_EQ(FindHtmlSpecial("ab\tc<", 3, 6), 4u);
  EXPECT_EQ(FindHtmlSpecial("abc", 0, 3), 3u);

  std::string scratch;
  const std::string lower = "body", mixed = "BoDy\xC9";
  // When there is nothing to lower, the input itself is returned; otherwise a lowered copy is made
  // in scratch.
  EXPECT_EQ(&AsciiLowered(lower, scratch), &lower);
  EXPECT_EQ(AsciiLowered(mixed, scratch), "body\xC9");  // code-page letters stay
}

TEST(FormatAnchor, FillsOneIntegerConversionAndNothingElse) {
  EXPECT_EQ(FormatAnchor("<a name=\"HLN%d\"></a>", 7), "<a name=\"HLN7\"></a>");
  // Flags and width are used in the first conversion, and the rest of the template is copied as it
  // is.
  EXPECT_EQ(FormatAnchor("%03i|%u", 5), "005|%u");  // one conversion only
  EXPECT_EQ(FormatAnchor("100%% %s %n %d", 2), "100% %s %n 2");
  EXPECT_EQ(FormatAnchor("%", 1), "%");
  EXPECT_EQ(FormatAnchor("", 1), "");
  // A width this large is not filled, so the template comes back unchanged.
  EXPECT_EQ(FormatAnchor("%99999999d", 1), "%99999999d");  // no unbounded widths
}

}  // namespace
}  // namespace koru::markup
