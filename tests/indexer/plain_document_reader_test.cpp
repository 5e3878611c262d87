// The stopgap document reader: HTML and plain text into corpus texts, and
// documents that are skipped with a reason.
#include "koru/indexer/plain_document_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace koru::indexer {
namespace {

// Word forms in text order, of one field, or of all fields when FIELD is negative, as by default.
std::vector<std::string> forms(const Text& t, int field = -1) {
  std::vector<std::string> out;
  for (const Word& w : t.words)
    if (field < 0 || w.field == field) out.push_back(w.form);
  return out;
}

// Field 1 takes the title role, so the test expects the words of the HTML title under field 1.
FieldSet title_fields() {
  FieldSet f;
  f.define(1, {true, 0, "Title", "title", {}});
  f.set_role(velt::kRoleTitle, 1);
  return f;
}

TEST(PlainDocumentReader, HtmlTextTitleAndParagraphs) {
  const std::string html =
      "<!DOCTYPE html><html><head><title>On  &Auml;rger</title>"
      "<style>p { color: red }</style><script>var x = 'hidden';</script></head>"
      "<body><!-- not text --><p>First <b>bold</b> words&nbsp;here.</p>"
      "<p>Caf&#233; &amp; caf&eacute; &#8212; 100&#x25;</p></body></html>";
  std::string why;
  const auto t = read_plain_document(html, title_fields(), "paper.html", &why);
  ASSERT_TRUE(t.has_value()) << why;
  // The entity &Auml; becomes the single code-page byte C4, and the double space becomes one.
  EXPECT_EQ(t->title, "On \xC4rger");
  // Word forms are lower-cased, and here the capital Ä loses its accent to give "arger".
  EXPECT_EQ(forms(*t, 1), (std::vector<std::string>{"on", "arger"}));
  // A reference the code page cannot hold (the dash) makes no word.
  EXPECT_EQ(forms(*t, 0), (std::vector<std::string>{"first", "bold", "words", "here", "caf\xE9", "caf\xE9",
                                                     "100"}));
  ASSERT_GE(t->paragraphs.size(), 3u);
  // The stored copy keeps inline markup and holds paragraph tags between the bytes 01 and 02.
  EXPECT_NE(t->stored.find("<b>bold</b>"), std::string::npos);
  EXPECT_NE(t->stored.find("\x01p\x02"), std::string::npos);
}

TEST(PlainDocumentReader, PlainTextInUtf8) {
  // The UTF-8 É and é become code-page letters; the capital becomes plain e in the form, while the
  // lower-case é stays byte E9.
  const std::string text = "\xC3\x89t\xC3\xA9 report\n\nsecond paragraph \xE2\x80\x94 end";
  const auto t = read_plain_document(text, FieldSet{}, "notes.txt");
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(forms(*t), (std::vector<std::string>{"et\xE9", "report", "second", "paragraph", "end"}));
  // The blank line splits the paragraphs, and the em dash makes no word.
  EXPECT_EQ(t->paragraphs.size(), 2u);
  // Without a title, the file name serves as the title.
  EXPECT_EQ(t->title, "notes.txt");
}

TEST(PlainDocumentReader, SkipsBinaryAndWordlessDocuments) {
  struct Case {
    std::string bytes;
    const char* reason;
  };
  // The first case gives its length because its bytes hold NULs; an empty document and one of
  // punctuation only are both refused for having no words.
  const Case cases[] = {
      {std::string("\x7F" "ELF\x02\x01\x01\0\0\0garbage", 17), "binary"},
      {"", "no words"},
      {"<html><body><p> -- ... </p></body></html>", "no words"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(read_plain_document(c.bytes, FieldSet{}, "doc", &why).has_value()) << c.reason;
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    // Each reason must begin with the document name and ": ".
    EXPECT_EQ(why.rfind("doc: ", 0), 0u) << why;
  }
}

}  // namespace
}  // namespace koru::indexer
