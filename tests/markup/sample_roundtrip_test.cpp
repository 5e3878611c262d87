// Parsing a real page and writing it back without highlights keeps the text
// a reader sees: checked on every page of the bundled sample proceedings.
#include <gtest/gtest.h>

#include <filesystem>

#include "koru/platform/codepage.h"
#include "markup_test_support.h"

namespace koru::markup {
namespace {

// The text a browser would show, roughly: markup removed, references
// resolved, whitespace runs folded to one space. Applied alike to the page
// and its copy, so only changes made by the copy show up.
std::string VisibleText(std::string_view html) {
  std::string raw;
  for (std::size_t i = 0; i < html.size();) {
    if (html.substr(i, 4) == "<!--") {
      std::size_t end = html.find("-->", i + 4);
      i = end == std::string_view::npos ? html.size() : end + 3;
    } else if (html[i] == '<') {
      char quote = 0;
      for (++i; i < html.size(); ++i) {
        char c = html[i];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
      }
      ++i;
    } else {
      raw += html[i++];
    }
  }
  std::string text;
  for (std::size_t i = 0; i < raw.size();) {
    std::size_t semi = raw.find(';', i);
    if (raw[i] == '&' && semi != std::string::npos && semi - i < 12) {
      std::string ref = raw.substr(i + 1, semi - i - 1);
      std::string value;
      if (ref == "amp") value = "&";
      else if (ref == "lt") value = "<";
      else if (ref == "gt") value = ">";
      else if (ref == "quot") value = "\"";
      else if (ref == "apos") value = "'";
      else if (ref.size() > 1 && ref[0] == '#') {
        long n = ref[1] == 'x' ? std::strtol(ref.c_str() + 2, nullptr, 16) : std::strtol(ref.c_str() + 1, nullptr, 10);
        value = n > 0 && n < 256 ? std::string(1, static_cast<char>(n)) : "&#" + std::to_string(n) + ";";
      }
      if (!value.empty()) {
        text += value;
        i = semi + 1;
        continue;
      }
    }
    char c = raw[i++];
    bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t';
    if (space) {
      if (!text.empty() && text.back() != ' ') text += ' ';
    } else {
      text += c;
    }
  }
  return text;
}

TEST(SampleRoundTrip, VisibleTextOfEveryPageIsKept) {
  std::filesystem::path root = std::filesystem::path(KORU_SOURCE_DIR) / "samples" / "proceedings";
  // Skips instead of failing when the sample folder is absent, so builds without the samples still
  // pass.
  if (!std::filesystem::exists(root)) GTEST_SKIP() << "no sample proceedings in " << root;
  std::vector<std::filesystem::path> pages;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string ext = entry.path().extension().string();
    if (ext == ".html" || ext == ".htm") pages.push_back(entry.path());
  }
  ASSERT_FALSE(pages.empty());
  testing::CopyParser parser;
  for (const auto& page : pages) {
    SCOPED_TRACE(page.string());
    std::string bytes = koru::testing::read_file(page);
    // The parser gets the page converted to the code page, and both sides of the comparison below
    // start from that converted text, so only changes made by parsing and copying count.
    std::string text = platform::to_codepage(bytes, platform::detect_encoding(bytes));
    ASSERT_EQ(parser.ParseBuffer(text), 1);
    std::string copy = parser.Copy();
    EXPECT_EQ(VisibleText(copy), VisibleText(text));
    // The words list fills across ParseBuffer calls on the reused parser, so it is cleared after
    // each page; requiring more than ten words catches a page that parsed but produced almost no
    // text.
    EXPECT_GT(parser.words.size(), 10u);
    parser.words.clear();
  }
}

TEST(SampleRoundTrip, TheTextComparisonSeesChanges) {
  // Worked example: tags vanish, "&amp;" becomes "&", the blank lines and leading space fold into
  // one space, and "&#233;" gives n = 233, a single byte.
  EXPECT_EQ(VisibleText("<p>a &amp; <b>b</b>\n\n c&#233;</p>"), "a & b c\xE9");
  // The folding keeps one space where the input had one and none where it had none, so a space
  // added before a tag shows up as a difference.
  EXPECT_NE(VisibleText("foo<a href=x>bar</a>"), VisibleText("foo <a href=\"x\">bar</a>"));
  // A newline pair inserted after a comment becomes one space, so a copy that adds line breaks
  // between text is caught.
  EXPECT_NE(VisibleText("foo<!-- c -->bar"), VisibleText("foo<!-- c -->\n\rbar"));
}

}  // namespace
}  // namespace koru::markup
