// Highlighted copies of document files: read in the document's own encoding,
// marked in the code page, written back in that encoding.
#include <gtest/gtest.h>

#include <filesystem>

#include "highlight_test_support.h"
#include "koru/markup/highlighted_copy.h"
#include "temp_dir.h"

namespace koru::markup {
namespace {

using koru::testing::read_file;
using koru::testing::TempDir;
using testing::MakeHighlighter;

std::string Remove(std::string text, const std::string& what) {
  for (std::size_t at; (at = text.find(what)) != std::string::npos;) text.erase(at, what.size());
  return text;
}

// The page is UTF-8 while the terms below are single-byte code-page strings, so a hit shows the
// document was converted for matching and converted back for writing.
TEST(HighlightedCopy, Utf8PageComesThroughByteIdenticalOutsideTheMarkup) {
  // Accented words and typographic quotes, in a page already in the form the
  // copy writes tags in.
  const std::string page =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Caf\xC3\xA9 \xE2\x80\x9C"
      "na\xC3\xAFve\xE2\x80\x9D</title></head>\n<body><p>The caf\xC3\xA9 r\xC3\xA9sum\xC3\xA9 "
      "\xE2\x80\x94 \xE2\x80\x9Cquoted\xE2\x80\x9D and \xE2\x80\x98single\xE2\x80\x99, "
      "na\xC3\xAFve \xC3\x89tude &amp; &lt;tag&gt; CAF\xC3\x89.</p>\n</body></html>\n";
  TempDir dir;
  const std::string doc = dir.write("page.html", page).string();
  const std::string copy = (dir.path() / "copy.html").string();

  auto h = MakeHighlighter();
  h->AddTerm(std::make_unique<HighlightTerm>("caf\xE9", 0));   // the code page's é
  h->AddTerm(std::make_unique<HighlightTerm>("na\xEFve", 0));  // and ï
  h->SetBaseHref("file:///d/page.html");
  // WriteHighlightedCopy parses the document file with the given highlighter and writes the marked
  // copy to the second path, returning 1 on success.
  ASSERT_EQ(WriteHighlightedCopy(*h, doc, copy), 1);
  const std::string written = read_file(copy);
  // Three anchors, the first of them for the title run, which is why the strip loop below removes
  // numbers 1 to 3.
  EXPECT_EQ(h->GetHighlightCount(), 3);
  EXPECT_NE(written.find("[Caf\xC3\xA9 \xE2\x80\x9Cna\xC3\xAFve\xE2\x80\x9D]{1} "), std::string::npos);
  EXPECT_NE(written.find("The [caf\xC3\xA9]{2} "), std::string::npos);

  // Removing the inserted BASE element, every "]{n} " closer and every "[" must give back the
  // input byte for byte; this only works because the page itself holds no "[".
  std::string stripped = Remove(written, "\n<BASE HREF=\"file:///d/page.html\"/>\n");
  for (int n = 1; n <= 3; ++n) stripped = Remove(stripped, "]{" + std::to_string(n) + "} ");
  stripped = Remove(stripped, "[");
  EXPECT_EQ(stripped, page);
}

TEST(HighlightedCopy, KeepsTheEncodingAndByteOrderMark) {
  // In the UTF-16 case "\0001" is a NUL escape followed by the digit 1, since octal escapes stop
  // at three digits; the input is 2 BOM bytes plus 11 two-byte characters (24), and the six added
  // marker characters make it 36.
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"utf-8 with BOM", "\xEF\xBB\xBF<p>caf\xC3\xA9 x</p>",
       "\xEF\xBB\xBF<p>[caf\xC3\xA9]{1}  x</p>"},
      {"windows-1252", "<p>caf\xE9 \x93x\x94</p>", "<p>[caf\xE9]{1}  \x93x\x94</p>"},
      {"utf-16le with BOM", std::string("\xFF\xFE<\0p\0>\0c\0a\0f\0\xE9\0<\0/\0p\0>\0", 24),
       std::string("\xFF\xFE<\0p\0>\0[\0c\0a\0f\0\xE9\0]\0{\0001\0}\0 \0<\0/\0p\0>\0", 36)},
  };
  // Each case gets its own folder and highlighter, so no state or file carries over between
  // encodings.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto h = MakeHighlighter();
    h->AddTerm(std::make_unique<HighlightTerm>("caf\xE9", 0));
    const std::string copy = (dir.path() / "copy.html").string();
    ASSERT_EQ(WriteHighlightedCopy(*h, dir.write("d.html", c.in).string(), copy), 1);
    EXPECT_EQ(read_file(copy), c.out);
  }
}

// With no file to read, text comes in the code page; a charset declaration in the text makes the
// copy convert the marked word to UTF-8, while without one the bytes pass through unchanged.
TEST(HighlightedCopy, TextFromTheTextbaseIsWrittenInTheCharsetItDeclares) {
  auto h = MakeHighlighter();
  h->AddTerm(std::make_unique<HighlightTerm>("caf\xE9", 0));
  ASSERT_EQ(h->ParseBuffer("<meta charset=\"utf-8\"><p>caf\xE9</p>"), 1);
  EXPECT_EQ(h->GetCopy(), "<meta charset=\"utf-8\"><p>[caf\xC3\xA9]{1} </p>");
  ASSERT_EQ(h->ParseBuffer("<p>caf\xE9</p>"), 1);
  EXPECT_EQ(h->GetCopy(), "<p>[caf\xE9]{1} </p>");
}

// Each failure returns 0 and leaves the copy empty, so the old contents are gone even when nothing
// could be parsed.
TEST(HighlightedCopy, NoCopyWhenTheDocumentCannotBeParsed) {
  TempDir dir;
  auto h = MakeHighlighter();
  const std::string copy = dir.write("copy.html", "old").string();
  EXPECT_EQ(WriteHighlightedCopy(*h, (dir.path() / "missing.html").string(), copy), 0);
  EXPECT_EQ(read_file(copy), "");
  EXPECT_EQ(WriteHighlightedCopy(*h, dir.write("bad.html", "<p>a</p x>").string(), copy), 0);
  EXPECT_EQ(read_file(copy), "");
  // A directory path is refused as the document.
  EXPECT_EQ(WriteHighlightedCopy(*h, dir.str(), copy), 0);  // a folder
}

// The folder is world-writable with the sticky bit set, and a symbolic link already sits at the
// copy's path.
TEST(HighlightedCopy, APlantedLinkIsRefusedAndItsTargetLeftAlone) {
  // In a shared folder (sticky, open to all) someone put a link where the
  // copy goes: the copy is refused with the path named, the target kept.
  TempDir dir;
  const std::filesystem::path shared = dir.path() / "shared";
  std::filesystem::create_directories(shared);
  std::filesystem::permissions(shared, std::filesystem::perms::all |
                                           std::filesystem::perms::sticky_bit);
  const std::string target = dir.write("target", "precious").string();
  const std::string copy = (shared / "copy.html").string();
  std::filesystem::create_symlink(target, copy);
  auto h = MakeHighlighter();
  h->AddTerm(std::make_unique<HighlightTerm>("cat", 0));
  std::string error;
  // The write must fail and the error text must contain the copy path, while the link and the file
  // it points to stay as they were.
  EXPECT_EQ(WriteHighlightedCopy(*h, dir.write("page.html", "<p>cat</p>").string(), copy, &error),
            0);
  EXPECT_EQ(read_file(target), "precious");
  EXPECT_TRUE(std::filesystem::is_symlink(copy));
  EXPECT_NE(error.find(copy), std::string::npos) << error;

  // Once the link is gone the copy is written there, as a file of ours.
  std::filesystem::remove(copy);
  // After the link is removed, the same call succeeds and creates an ordinary file at that path.
  EXPECT_EQ(WriteHighlightedCopy(*h, (dir.path() / "page.html").string(), copy, &error), 1) << error;
  EXPECT_NE(read_file(copy).find("cat"), std::string::npos);
}

}  // namespace
}  // namespace koru::markup
