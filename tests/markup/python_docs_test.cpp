// Every page of a large real-world HTML set (the Python 3.11 documentation
// as Debian installs it) parses, and its highlighted copy shows the same text
// as the page apart from the space written after each anchor.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "highlight_test_support.h"
#include "koru/markup/prox_hit.h"
#include "temp_dir.h"

namespace koru::markup {
namespace {

const char* const kDocs = "/usr/share/doc/python3.11/html";

void AppendUtf8(std::string& out, unsigned long c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The text a browser would show, read independently of the parser: tags and
// comments dropped, references decoded, white space runs made one space.
std::string VisibleText(const std::string& html) {
  std::string text;
  for (std::size_t i = 0; i < html.size();) {
    if (html[i] != '<') {
      text += html[i++];
      continue;
    }
    if (html.compare(i, 4, "<!--") == 0) {
      std::size_t end = html.find("-->", i + 4);
      i = end == std::string::npos ? html.size() : end + 3;
      continue;
    }
    char next = i + 1 < html.size() ? html[i + 1] : '\0';
    if (!std::isalpha(static_cast<unsigned char>(next)) && next != '/' && next != '!' && next != '?') {
      text += html[i++];
      continue;
    }
    // To the ">" that ends the tag; quoted values may hold one.
    char quote = 0;
    for (++i; i < html.size(); ++i) {
      char c = html[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if ((c == '"' || c == '\'') && html[i - 1] == '=') {
        quote = c;
      } else if (c == '>') {
        break;
      }
    }
    ++i;
  }
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::size_t semi = text[i] == '&' ? text.find(';', i) : std::string::npos;
    if (semi == std::string::npos || semi - i > 10) {
      decoded += text[i];
      continue;
    }
    std::string name = text.substr(i + 1, semi - i - 1);
    unsigned long c = 0;
    if (name.size() > 1 && name[0] == '#')
      c = (name[1] == 'x' || name[1] == 'X') ? std::stoul(name.substr(2), nullptr, 16)
                                             : std::stoul(name.substr(1));
    else if (name == "amp") c = '&';
    else if (name == "lt") c = '<';
    else if (name == "gt") c = '>';
    else if (name == "quot") c = '"';
    else if (name == "apos") c = '\'';
    else if (name == "nbsp") c = 0xA0;
    if (c == 0) {
      decoded += text[i];
      continue;
    }
    AppendUtf8(decoded, c);
    i = semi;
  }
  std::string collapsed;
  for (char c : decoded) {
    bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
    if (!space) collapsed += c;
    else if (!collapsed.empty() && collapsed.back() != ' ') collapsed += ' ';
  }
  if (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
  return collapsed;
}

std::vector<std::filesystem::path> HtmlPages(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> pages;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    auto ext = e.path().extension();
    if (e.is_regular_file() && (ext == ".html" || ext == ".htm")) pages.push_back(e.path());
  }
  return pages;
}

// Highlights every page (five terms, one proximity pair) and checks that it
// parses, that its anchors run 1 ... count, each followed by its space, and
// that without those spaces and the BASE element the copy shows the page's
// text. Returns the number of highlights.
std::size_t CheckPages(const std::vector<std::filesystem::path>& pages) {
  auto h = testing::MakeHighlighter();
  testing::SetMarkers("<span class=\"hl\">", "</span>", "<a name=\"HLN%d\"></a>");
  for (const char* w : {"python", "function", "modul*", "re?d", "the"})
    h->AddTerm(std::make_unique<HighlightTerm>(w, 0));
  h->AddProximity(testing::MakeCheck("file", "object*", ProxHit::kUnitWord, 5, false));
  h->SetBaseHref("file:///docs/page.html");
  const std::string base = "\n<BASE HREF=\"file:///docs/page.html\"/>\n";

  std::size_t highlights = 0;
  for (const auto& page : pages) {
    SCOPED_TRACE(page.string());
    if (h->ParseFile(page.string()) != 1) {
      ADD_FAILURE() << "parse failed";
      return highlights;
    }
    std::string copy = h->GetCopy();
    const std::int32_t count = h->GetHighlightCount();
    std::size_t from = 0;
    for (std::int32_t n = 1; n <= count; ++n) {
      const std::string anchor = "<a name=\"HLN" + std::to_string(n) + "\"></a>";
      std::size_t at = copy.find(anchor, from);
      if (at == std::string::npos) {
        ADD_FAILURE() << "anchor " << n << " missing";
        return highlights;
      }
      at += anchor.size();
      EXPECT_EQ(copy[at], ' ');
      copy.erase(at, 1);
      from = at;
    }
    EXPECT_EQ(copy.find("<a name=\"HLN" + std::to_string(count + 1) + "\">"), std::string::npos);
    std::size_t b = copy.find(base);
    if (b != std::string::npos) copy.erase(b, base.size());
    // On a difference, show where it starts rather than two whole pages.
    const std::string got = VisibleText(copy);
    const std::string want = VisibleText(koru::testing::read_file(page));
    if (got != want) {
      std::size_t at = std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first - got.begin();
      std::size_t from_at = at > 60 ? at - 60 : 0;
      ADD_FAILURE() << "visible text differs at " << at << "\n copy: " << got.substr(from_at, 120)
                    << "\n page: " << want.substr(from_at, 120);
      return highlights;
    }
    highlights += static_cast<std::size_t>(count);
  }
  return highlights;
}

TEST(PythonDocs, EveryPageParsesAndItsCopyShowsTheSameText) {
  if (!std::filesystem::is_directory(kDocs))
    GTEST_SKIP() << kDocs << " is missing: install the Debian package python3.11-doc";
  auto pages = HtmlPages(kDocs);
  ASSERT_GT(pages.size(), 100u);
  EXPECT_GT(CheckPages(pages), pages.size());
}

TEST(SamplePages, EveryPageParsesAndItsCopyShowsTheSameText) {
  auto pages = HtmlPages(KORU_SOURCE_DIR "/samples/proceedings");
  ASSERT_FALSE(pages.empty());
  EXPECT_GT(CheckPages(pages), 0u);
}

}  // namespace
}  // namespace koru::markup
