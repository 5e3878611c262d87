/*
 * Checks the conversions between the Windows-1252 code page and UTF-8, UTF-16 and Latin-1, UTF-8
 * validation and encoding detection. to_codepage turns a document in its detected encoding into
 * code page bytes, writing characters the page lacks as decimal numeric references, and
 * from_codepage converts those bytes back into the document's encoding. cp1252_to_utf8_display
 * decodes such references for showing text. The tests require byte-identical round trips.
 */
#include "koru/platform/codepage.h"

#include <gtest/gtest.h>

namespace koru::platform {
namespace {

// All 256 byte values in ascending order.
std::string all_bytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

// Code page positions without a character of their own map to the C1 code point of the same value
// and back, so no byte is lost.
TEST(Cp1252, MapsTheHighHalf) {
  struct Case {
    unsigned char byte;
    const char* utf8;
  } cases[] = {
      {0x80, "\u20AC"}, {0x81, "\u0081"}, {0x8A, "\u0160"}, {0x8D, "\u008D"}, {0x8F, "\u008F"},
      {0x90, "\u0090"}, {0x96, "\u2013"}, {0x97, "\u2014"}, {0x9D, "\u009D"}, {0x9F, "\u0178"},
      {0xA0, "\u00A0"}, {0xE9, "\u00E9"}, {0xFF, "\u00FF"}, {'A', "A"},
  };
  for (const Case& c : cases) {
    std::string byte(1, static_cast<char>(c.byte));
    EXPECT_EQ(cp1252_to_utf8(byte), c.utf8) << int(c.byte);
    EXPECT_EQ(utf8_to_cp1252(c.utf8), byte) << int(c.byte);
  }
}

// The UTF-8 produced for all bytes must be valid and must convert back to the exact same 256
// bytes.
TEST(Cp1252, EveryByteSurvivesARoundTrip) {
  std::string bytes = all_bytes();
  std::string utf8 = cp1252_to_utf8(bytes);
  EXPECT_TRUE(is_valid_utf8(utf8));
  EXPECT_EQ(utf8_to_cp1252(utf8), bytes);
}

// Valid characters outside the page become decimal references, while byte sequences that are not
// valid UTF-8 pass through unchanged as raw bytes.
TEST(Cp1252, KeepsWhatItCannotHold) {
  struct Case {
    std::string utf8;
    std::string expected;
  } cases[] = {
      {"a\u2014b", "a\x97" "b"},              // em dash is in the code page
      {"\u2192", "&#8594;"},                  // arrow is not
      {"\U0001F600!", "&#128512;!"},          // outside the basic plane
      {"\u0080", "&#128;"},                   // C1 control whose byte is the euro sign
      {"caf\xE9", "caf\xE9"},                 // a stray Windows-1252 byte stays as it is
      {"\xC0\xAF", "\xC0\xAF"},               // overlong form: bytes, not '/'
      {"\xED\xA0\x80", "\xED\xA0\x80"},       // encoded surrogate
      {"\xE2\x82", "\xE2\x82"},               // truncated at the end
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_to_cp1252(c.utf8), c.expected) << c.utf8;
}

// Validation rejects truncated sequences, overlong forms, encoded surrogates, values above the
// Unicode maximum, five-byte forms and stray continuation bytes.
TEST(Utf8, Validity) {
  struct Case {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},          {"plain", true},       {"\xC3\xA9", true},      {"\xF4\x8F\xBF\xBF", true},
      {"\xC3", false},     {"\xC0\x80", false},   {"\xE0\x80\xAF", false}, {"\xED\xBF\xBF", false},
      {"\xF4\x90\x80\x80", false}, {"\xF8\x88\x80\x80\x80", false}, {"\x80", false},
      {"\xC3\xA9\xFF", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
}

// A byte-order mark wins over any declaration; next comes a meta or XML declaration; an unknown or
// missing one falls back to the content, where valid UTF-8 means UTF-8 and anything else
// Windows-1252. An ISO-8859-1 declaration reports Windows-1252, and empty input is UTF-8.
TEST(DetectEncoding, BomThenDeclarationThenContent) {
  // The declaration sits beyond the portion examined, so the invalid UTF-8 byte after it decides.
  std::string late_meta = "<html>" + std::string(5000, ' ') + "<meta charset=utf-8>caf\xE9";
  struct Case {
    std::string doc;
    Encoding expected;
  } cases[] = {
      {"\xEF\xBB\xBF<meta charset=iso-8859-1>", Encoding::kUtf8},
      {"\xFF\xFEh\0i\0", Encoding::kUtf16LE},
      {"\xFE\xFF\0h\0i", Encoding::kUtf16BE},
      {"<META CHARSET=\"UTF-8\">caf\xE9", Encoding::kUtf8},
      {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\xC3\xA9",
       Encoding::kWindows1252},
      {"<meta content='text/html;charset = ISO-8859-1' http-equiv='content-type'>", Encoding::kWindows1252},
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?><p>caf\xE9</p>", Encoding::kUtf8},
      {"<meta charset=x-unknown-thing>caf\xC3\xA9", Encoding::kUtf8},
      {"<meta charset=x-unknown-thing>caf\xE9", Encoding::kWindows1252},
      {"<meta name=charset content=x><meta charset=utf-8>\xE9", Encoding::kUtf8},
      {late_meta, Encoding::kWindows1252},
      {"caf\xC3\xA9", Encoding::kUtf8},
      {"caf\xE9", Encoding::kWindows1252},
      {"", Encoding::kUtf8},
      {"<meta charset=", Encoding::kUtf8},
      {"\xFF", Encoding::kWindows1252},
  };
  for (const Case& c : cases) EXPECT_EQ(detect_encoding(c.doc), c.expected) << c.doc.substr(0, 80);
}

// The same text in four encodings must be detected correctly, convert to identical code page
// bytes, and convert back to the original document.
TEST(CodepageConversion, RoundTripsAreByteIdentical) {
  // Text the code page holds, in every encoding a document may come in.
  const std::string text = "<p>Caf\u00E9 \u2014 \u20AC5 \u00BFqu\u00E9? \u0178 \u0160</p>\r\n";
  const std::string cp = utf8_to_cp1252(text);
  std::string utf16le = "\xFF\xFE", utf16be = "\xFE\xFF";
  // UTF-16 copies built from the known code points.
  const char16_t units[] = u"<p>Caf\u00E9 \u2014 \u20AC5 \u00BFqu\u00E9? \u0178 \u0160</p>\r\n";
  // Each UTF-16 unit is appended as two bytes after its byte-order mark, low byte first for
  // little-endian and high byte first for big-endian.
  for (char16_t u : std::u16string_view(units)) {
    utf16le += static_cast<char>(u & 0xFF), utf16le += static_cast<char>(u >> 8);
    utf16be += static_cast<char>(u >> 8), utf16be += static_cast<char>(u & 0xFF);
  }
  struct Case {
    std::string doc;
    Encoding enc;
  } cases[] = {
      {text, Encoding::kUtf8},
      {cp, Encoding::kWindows1252},
      {utf16le, Encoding::kUtf16LE},
      {utf16be, Encoding::kUtf16BE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detect_encoding(c.doc), c.enc);
    std::string in = to_codepage(c.doc, c.enc);
    EXPECT_EQ(in, cp) << int(c.enc);
    EXPECT_EQ(from_codepage(in, c.enc), c.doc) << int(c.enc);
  }
  // A UTF-8 document with a byte-order mark keeps it when asked to.
  std::string with_bom = "\xEF\xBB\xBF" + text;
  // The UTF-8 mark is three bytes long; to_codepage drops it, and passing true as the third
  // argument of from_codepage writes it back.
  ASSERT_EQ(bom_length(with_bom), 3u);
  EXPECT_EQ(to_codepage(with_bom, Encoding::kUtf8), cp);
  EXPECT_EQ(from_codepage(cp, Encoding::kUtf8, true), with_bom);
  // Latin-1 holds the Latin-1 part of the code page.
  std::string latin = "caf\xE9 \xBF \xFF";
  EXPECT_EQ(from_codepage(to_codepage(latin, Encoding::kLatin1), Encoding::kLatin1), latin);
  // Every byte of the code page survives UTF-16.
  std::string bytes = all_bytes();
  // Converting all bytes to UTF-16 and back must return them unchanged, the positions without
  // characters included.
  EXPECT_EQ(to_codepage(from_codepage(bytes, Encoding::kUtf16LE), Encoding::kUtf16LE), bytes);
}

TEST(CodepageConversion, CharactersOutsideBecomeReferences) {
  using namespace std::string_literals;
  // A valid surrogate pair becomes one reference to the combined code point; a lone surrogate or a
  // trailing odd byte becomes a reference to the replacement character.
  EXPECT_EQ(to_codepage("\xFF\xFE\x3D\xD8\x00\xDE"s, Encoding::kUtf16LE), "&#128512;");  // surrogate pair
  EXPECT_EQ(to_codepage("\xFF\xFE\x00\xD8" "A\0"s, Encoding::kUtf16LE), "&#65533;A");    // lone surrogate
  EXPECT_EQ(to_codepage(std::string("\xFF\xFE" "A\0B", 5), Encoding::kUtf16LE), "A&#65533;");  // odd byte
  // A Latin-1 byte whose position the code page uses for another character becomes a reference,
  // while the others are copied.
  EXPECT_EQ(to_codepage("\x80\x81\xE9", Encoding::kLatin1), "&#128;\x81\xE9");
  EXPECT_EQ(from_codepage("\x80\x97\xE9", Encoding::kLatin1), "&#8364;&#8212;\xE9");
  // References already in the code page text stay literal when writing UTF-8; only display
  // decoding resolves them.
  EXPECT_EQ(from_codepage("&#8594;", Encoding::kUtf8), "&#8594;");
}

// Decimal and hex references with either case of "x" are decoded to UTF-8; zero, surrogates,
// values above the maximum, missing ";", missing digits and numbers too large all stay as written.
TEST(CodepageConversion, DisplayDecodesReferences) {
  struct Case {
    std::string cp;
    std::string utf8;
  } cases[] = {
      {"a&#8594;b", "a\u2192b"},     {"&#x2014;&#X2014;", "\u2014\u2014"},
      {"&#128512;", "\U0001F600"},   {"caf\xE9", "caf\u00E9"},
      {"&#0;", "&#0;"},              {"&#55296;", "&#55296;"},
      {"&#1114112;", "&#1114112;"},  {"&#12", "&#12"},
      {"&#;", "&#;"},                {"&#x;", "&#x;"},
      {"&#99999999999;", "&#99999999999;"},
  };
  for (const Case& c : cases) EXPECT_EQ(cp1252_to_utf8_display(c.cp), c.utf8) << c.cp;
}

}  // namespace
}  // namespace koru::platform
