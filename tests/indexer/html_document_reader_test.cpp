// HTML documents read into the corpus with the sample proceedings' field
// definitions: fields from tag paths and attributes (checked against the
// highlighter itself), breaks, roles, encodings, bad documents, and a
// textbase written from them searched by the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "koru/config/file_ini.h"
#include "koru/indexer/html_document_reader.h"
#include "koru/indexer/index_definition.h"
#include "koru/indexer/text_side_writers.h"
#include "koru/markup/velt_html_parse_highlight.h"
#include "koru/platform/codepage.h"
#include "report.h"
#include "startup.h"
#include "temp_dir.h"
#include "velt/velt.h"

namespace koru::indexer {
namespace {

// Paths are formed by appending file names straight onto this string, so it has to end in a slash.
const std::string kSample = std::string(KORU_SOURCE_DIR) + "/samples/index/";

// These numbers follow the field definitions in koru98-fields.ini. FieldsAgreeWithTheHighlighter
// loops from kTitle to kAbstract, so those five must stay consecutive.
constexpr int kTitle = 2, kAuthors = 3, kAffiliation = 4, kKeywords = 5, kAbstract = 6, kCategory = 7,
              kPage = 8, kDate = 9;

// The body attributes carry the category word and the page and date values, which the reader turns
// into field kCategory and the numbers of kPage and kDate. The head title adds the words "head"
// and "title" to field 0 of every document built here, as the long-word check in
// BadDocumentsAreSkippedOrReadWithinLimits expects.
std::string paper(const std::string& body, const std::string& charset = "utf-8",
                  const std::string& attrs = R"(data-category="working" data-page="150" data-date="1998-06-16")") {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"" + charset + "\"><title>Head title</title></head>\n<body " +
         attrs + ">\n" + body + "\n</body></html>\n";
}

// Each element lands in the field the tests below expect. The h1 goes to the title, the bold and
// italic parts of address go to authors and affiliation, the dd goes to keywords and the abstract
// blockquote goes to the abstract. "tailword" sits after </h1> and is still expected in the title.
const std::string kPaper = paper(
    "<h1>Alpha Beta</h1>tailword\n"
    "<address><b>Ann Author, Bob Writer</b><br><i>Kerrigan School</i></address>\n"
    "<dl class=\"keywords\"><dt>Keywords</dt><dd>teams, leadership</dd></dl>\n"
    "<blockquote class=\"abstract\"><p>Abstract words <b>boldword</b> afterword.</p></blockquote>\n"
    "<h2>Intro</h2>\n<p>Body text here. Second sentence.</p>\n<p>Last paragraph</p>");

class HtmlReaderTest : public ::testing::Test {
 protected:
  // The final argument 1 makes setenv overwrite any value the variable already has. TearDown
  // removes it again for the next test.
  void SetUp() override {
    ::setenv("KORU98_SETTINGS", (dir_.str() + "/none.ini").c_str(), 1);
    std::string error;
    // The same ini file is read twice. It gives the FieldSet for the reader and the FileINI that
    // the highlighter is created from, so the indexer and the highlighter take their fields from
    // one definition.
    auto set = load_field_set(kSample + "koru98-fields.ini", error);
    ASSERT_TRUE(set) << error;
    fields_ = *set;
    ASSERT_EQ(1, defs_.load(kSample + "koru98-fields.ini"));
    // This loads field file type 0, which is the type the reader is built with below and the type
    // FieldsAgreeWithTheHighlighter sets on the highlighter before every parse.
    ASSERT_EQ(1, defs_.load_ftd(0, kSample + "papers.ftd", 0));
    // The callback collects every note the reader gives into notes_, which
    // BadDateIsToldAndTheDocumentKept checks. Capturing this is sound because the fixture owns
    // reader_.
    reader_ = std::make_unique<HtmlDocumentReader>(fields_, defs_, 0, kSample + "special-tags.ini",
                                                   [this](std::string_view t) { notes_.emplace_back(t); });
  }
  void TearDown() override { ::unsetenv("KORU98_SETTINGS"); }

  // EXPECT rather than ASSERT records the reader's reason and returns an empty Text, so a failed
  // read also shows up in the field checks that follow.
  Text read(const std::string& doc) {
    std::string why;
    std::optional<Text> t = reader_->read(doc, "doc.html", &why);
    EXPECT_TRUE(t) << why;
    return t ? *t : Text{};
  }
  // Field -> word forms of that field (field 0: every word).
  static std::map<int, std::set<std::string>> by_field(const Text& t) {
    // Sets drop duplicates, so the tests compare which forms a field holds, not how often they
    // occur. Each form is copied out of the Text into a std::string.
    std::map<int, std::set<std::string>> m;
    for (const Word& w : t.words) {
      m[w.field].insert(std::string(t.form(w)));
      m[0].insert(std::string(t.form(w)));
    }
    return m;
  }

  testing::TempDir dir_;
  FieldSet fields_;
  config::FileINI defs_;
  std::unique_ptr<HtmlDocumentReader> reader_;
  std::vector<std::string> notes_;
};

TEST_F(HtmlReaderTest, FieldsRolesAndNumbersOfAPaper) {
  const Text t = read(kPaper);
  auto f = by_field(t);
  // "tailword" comes after </h1> but is expected in the title field, and in t.title below.
  EXPECT_EQ(f[kTitle], (std::set<std::string>{"alpha", "beta", "tailword"}));
  EXPECT_EQ(f[kAuthors], (std::set<std::string>{"ann", "author", "bob", "writer"}));
  EXPECT_EQ(f[kAffiliation], (std::set<std::string>{"kerrigan", "school"}));
  EXPECT_EQ(f[kKeywords], (std::set<std::string>{"teams", "leadership"}));
  EXPECT_EQ(f[kAbstract], (std::set<std::string>{"abstract", "words", "boldword", "afterword"}));
  EXPECT_EQ(f[kCategory], (std::set<std::string>{"working"}));
  // The dt label, the h2 heading and the head title are indexed as words of field 0.
  EXPECT_TRUE(f[0].count("keywords") && f[0].count("intro") && f[0].count("head"));
  EXPECT_FALSE(f[0].count("150") || f[0].count("1998")) << "numbers are values, not words";

  // The title words are joined by single spaces. The entry keeps the authors' text as written,
  // comma included.
  EXPECT_EQ(t.title, "Alpha Beta tailword");
  EXPECT_EQ(t.entry, "Ann Author, Bob Writer");
  std::set<std::pair<int, std::uint32_t>> numbers;
  // The page is stored as its value 150, and the date as pack_date of its year, month and day.
  for (const NumericValue& n : t.numbers) numbers.insert({n.field, n.value});
  EXPECT_EQ(numbers, (std::set<std::pair<int, std::uint32_t>>{{kPage, 150}, {kDate, pack_date(1998, 6, 16)}}));
}

// The indexer must put each word in the fields the highlighter will mark it
// in: for a word and a field, a highlight term of that field finds the word
// exactly when the indexer put it there. Words the two cut alike only (plain
// ASCII letters and digits); of a real paper's body every 15th word.
TEST_F(HtmlReaderTest, FieldsAgreeWithTheHighlighter) {
  // The highlighter is built from the same definitions and special tags as the reader, so a
  // disagreement points at one side's field rules.
  auto h = markup::VeltHTMLParseHighlight::Create(&defs_);
  h->LoadSpecialTags(kSample + "special-tags.ini");
  const std::string papers = std::string(KORU_SOURCE_DIR) + "/samples/proceedings/papers/";
  for (const std::string& doc : {kPaper, testing::read_file(papers + "p018.html"),
                                 testing::read_file(papers + "p031.html")}) {
    auto f = by_field(read(doc));
    // The highlighter parses code-page bytes, so each document is converted from its detected
    // encoding first. Both sides then see the same characters.
    const std::string cp = platform::to_codepage(doc, platform::detect_encoding(doc));
    std::set<std::string> words;
    std::size_t n = 0;
    for (const std::string& w : f[0]) {
      if (w.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") != std::string::npos) continue;
      bool in_field = false;
      // Because of short-circuiting, n++ runs only for words that are in no text field, outside
      // kPaper. The sample keeps the 1st, 16th, 31st and so on of those words, in the set's
      // alphabetical order.
      for (int field = kTitle; field <= kAbstract; ++field) in_field = in_field || f[field].count(w);
      if (in_field || doc == kPaper || n++ % 15 == 0) words.insert(w);
    }
    words.erase("working");  // attribute values are no text to the highlighter
    // "competitive" is the other category value found in the sample papers.
    words.erase("competitive");
    // This keeps the check from passing on a handful of words.
    ASSERT_GT(words.size(), 20u);
    // Field 0 is included: a term of field 0 should find a word wherever the indexer put it.
    for (int field : {0, kTitle, kAuthors, kAffiliation, kKeywords, kAbstract}) {
      for (const std::string& word : words) {
        // Each term is parsed on its own. Clearing the terms and setting field file type 0 again
        // before every parse keeps one word's result from depending on the last.
        h->ClearTerms();
        h->AddTerm(std::make_unique<markup::HighlightTerm>(word, field));
        h->SetFieldFileType(0);
        ASSERT_EQ(1, h->ParseBuffer(cp));
        // Comparing two booleans checks both directions: a highlight where the indexer did not put
        // the word fails, and so does a missing highlight where it did.
        EXPECT_EQ(h->GetHighlightCount() > 0, f[field].count(word) > 0) << word << " in field " << field;
      }
    }
  }
}

TEST_F(HtmlReaderTest, SentencesParagraphsAndStoredMarks) {
  // The first paragraph holds two sentences and the second holds one, with a bold word inside it.
  const Text t = read(paper("<p>One two. Three four.</p><p>Five <b>six</b> seven</p>"));
  std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> at;  // word -> sentence, paragraph
  for (const Word& w : t.words) at[std::string(t.form(w))] = {t.sentence_of(w.position), t.paragraph_of(w.position)};
  // Only differences from "one" are checked, since the head title and the category may take
  // sentences and paragraphs of their own before the body.
  const std::uint32_t s = at["one"].first, p = at["one"].second;
  EXPECT_EQ(at["two"], std::make_pair(s, p));
  EXPECT_EQ(at["three"], std::make_pair(s + 1, p));
  EXPECT_EQ(at["five"], std::make_pair(s + 2, p + 1));
  EXPECT_EQ(at["six"], at["five"]) << "bold does not break the paragraph";
  EXPECT_EQ(at["seven"], at["five"]);

  // The stored text keeps each sentence as written, with byte 7 right after its closing full stop.
  EXPECT_NE(t.stored.find("One two.\x07 Three four.\x07"), std::string::npos) << t.stored;
  // The literal is split because a hex escape would otherwise take the following hex-digit letter
  // into itself, as in \x02F. Bold markup is kept in the stored text.
  EXPECT_NE(t.stored.find("<p>\x01p\x02" "Five <b>six</b> seven"), std::string::npos) << t.stored;
}

// A keyword list field: each item indexed whole at its first word, as a
// quoted query looks it up, and marked in the stored text where it starts.
TEST_F(HtmlReaderTest, KeywordListsGiveWholeEntriesAndMarks) {
  // The list mixes a run of two blanks, commas and semicolons, bold markup inside an item,
  // character references, an item of punctuation only, a closing full stop and a second dd. The
  // paragraph after it repeats "neural networks" outside any list.
  const Text t = read(paper(
      "<dl><dt>Keywords</dt><dd>Neural  Networks, teams;decision <b>support</b> , R&amp;D; "
      "S&eacute;curit&eacute; sociale, C++, ---, resource-based view.</dd><dd>lone keyword</dd></dl>"
      "<p>neural networks in the body, no keyword</p>"));
  std::map<std::string, std::uint32_t> entries;  // keyword -> position
  std::map<std::uint32_t, std::string> first_word;
  for (const Word& w : t.words) {
    const std::string form(t.form(w));
    // Multi-word entries are recognised by byte 160, and r&d and c++ by their forms. A one-word
    // entry such as "teams" has the same form as the plain word, so it lands in first_word
    // instead.
    if (form.find('\xA0') != std::string::npos || form == "c++" || form == "r&d") {
      EXPECT_EQ(w.field, kKeywords) << form;
      EXPECT_FALSE(entries.count(form)) << form << " once";
      entries[form] = w.position;
    } else if (!first_word.count(w.position)) {
      first_word[w.position] = form;
    }
  }
  // Each entry maps to the plain word at its position. R&D and C++ are split by the plain word
  // rules, so they stand at "r" and "c".
  const std::map<std::string, std::string> expected = {
      {"neural\xA0networks", "neural"}, {"decision\xA0support", "decision"}, {"r&d", "r"},
      {"s\xE9" "curit\xE9\xA0sociale", "s\xE9" "curit\xE9"}, {"c++", "c"},
      {"resource-based\xA0view", "resource"}, {"lone\xA0keyword", "lone"}};
  for (const auto& [form, word] : expected) {
    ASSERT_TRUE(entries.count(form)) << form;
    EXPECT_EQ(first_word[entries[form]], word) << form << " stands where its first word does";
  }
  EXPECT_EQ(entries.size(), expected.size()) << "punctuation only is no keyword";
  // Entries are inserted among the words, yet positions must still never decrease.
  for (std::size_t i = 1; i < t.words.size(); ++i) EXPECT_LE(t.words[i - 1].position, t.words[i].position);

  // Each mark right before its keyword's first byte; none in the body.
  for (const char* marked : {"\x01=neural\xA0networks\x02Neural  Networks", "teams;\x01=decision\xA0support\x02" "decision <b>",
                             "\x01=r&d\x02R&amp;D", "\x01=c++\x02" "C++", "\x01=resource-based\xA0view\x02resource",
                             "\x01=lone\xA0keyword\x02lone"})
    EXPECT_NE(t.stored.find(marked), std::string::npos) << marked << " in " << t.stored;
  EXPECT_NE(t.stored.find("\x01=teams\x02teams"), std::string::npos) << "a one-word keyword is marked too";
  // Searching from the first <p>, which is the body paragraph after the list, no keyword mark may
  // follow.
  EXPECT_EQ(t.stored.find("\x01=", t.stored.find("<p>")), std::string::npos);
  // Every mark opened with byte 1 is closed with byte 2.
  EXPECT_EQ(std::count(t.stored.begin(), t.stored.end(), '\x01') - std::count(t.stored.begin(), t.stored.end(), '\x02'), 0);
}

// Keyword entries and marks are all that the KEYWORDS rule adds: without
// it, a paper reads into the same text less those.
TEST_F(HtmlReaderTest, KeywordRuleAddsOnlyEntriesAndMarks) {
  // The copy differs from fields_ only in the keywords rule of kKeywords.
  FieldSet plain = fields_;
  FieldDef def = plain.field(kKeywords);
  ASSERT_TRUE(def.keywords) << "the sample's keyword field has the rule";
  def.keywords = false;
  plain.define(kKeywords, def);
  // This reader is given no note callback, unlike reader_.
  HtmlDocumentReader plain_reader(plain, defs_, 0, kSample + "special-tags.ini");
  const std::string papers = std::string(KORU_SOURCE_DIR) + "/samples/proceedings/papers/";
  for (const char* name : {"p001.html", "p018.html", "p040.html"}) {
    const std::string doc = testing::read_file(papers + name);
    const Text with = read(doc);
    const std::optional<Text> without = plain_reader.read(doc, "doc.html");
    ASSERT_TRUE(without);
    std::string unmarked;
    // Each keyword mark, from "\x01=" to its byte 2, is dropped; the loop's ++ then steps past the
    // byte 2. Paragraph marks begin "\x01p", so they stay and have to match the plain reader's
    // text.
    for (std::size_t i = 0; i < with.stored.size(); ++i) {
      if (with.stored.compare(i, 2, "\x01=") == 0) i = with.stored.find('\x02', i);
      else unmarked.push_back(with.stored[i]);
    }
    EXPECT_EQ(unmarked, without->stored) << name;
    EXPECT_EQ(without->stored.find("\x01="), std::string::npos) << name;
    std::vector<std::string> words_with, words_without;
    std::size_t entries = 0;
    for (const Word& w : with.words) {
      const std::string form(with.form(w));
      // Only forms containing byte 160 count as added entries. Every other word, with its position
      // and field, must match the plain reader's words one for one and in the same order.
      if (form.find('\xA0') != std::string::npos) ++entries;
      else words_with.push_back(form + "@" + std::to_string(w.position) + "/" + std::to_string(w.field));
    }
    for (const Word& w : without->words)
      words_without.push_back(std::string(without->form(w)) + "@" + std::to_string(w.position) + "/" + std::to_string(w.field));
    EXPECT_GT(entries, 0u) << name;
    // The four-iterator mismatch also catches lists of different length. The message names the
    // first pair that differs.
    const auto differ = std::mismatch(words_with.begin(), words_with.end(), words_without.begin(), words_without.end());
    EXPECT_TRUE(differ.first == words_with.end() && differ.second == words_without.end())
        << name << ": " << (differ.first != words_with.end() ? *differ.first : "end") << " against "
        << (differ.second != words_without.end() ? *differ.second : "end");
    // Entries take no positions, sentences or paragraphs of their own.
    EXPECT_EQ(with.position_count, without->position_count);
    EXPECT_EQ(with.sentences.size(), without->sentences.size());
    EXPECT_EQ(with.paragraphs.size(), without->paragraphs.size());
  }
}

TEST_F(HtmlReaderTest, EncodingsAndReferencesGiveTheSameCodePageWords) {
  // Byte E9 is é in ISO-8859-1 and Windows-1252, the code page the words are kept in.
  const std::string cafe = "caf\xE9";
  const struct {
    const char* name;
    std::string doc;
  } cases[] = {
      {"utf-8", paper("<h1>Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D</h1>")},
      {"iso-8859-1", paper("<h1>Caf\xE9 &#8220;quoted&#8221;</h1>", "iso-8859-1")},
      {"windows-1252", paper("<h1>Caf\xE9 \x93quoted\x94</h1>", "windows-1252")},
      {"named references", paper("<h1>Caf&eacute; &ldquo;quoted&rdquo;</h1>")},
      {"numeric references", paper("<h1>Caf&#233; &#x201C;quoted&#x201D;</h1>")},
      {"undeclared latin-1", "<html><body><h1>Caf\xE9 \x93quoted\x94</h1></body></html>"},
  };
  for (const auto& c : cases) {
    const Text t = read(c.doc);
    EXPECT_EQ(by_field(t)[kTitle], (std::set<std::string>{cafe, "quoted"})) << c.name;
    // Whatever the source encoding, the title comes out in Windows-1252 bytes, curly quotes
    // included, and the quotes do not become part of the word.
    EXPECT_EQ(t.title, "Caf\xE9 \x93quoted\x94") << c.name;
  }
  // A character the code page lacks neither joins nor makes a word.
  const Text t = read(paper("<p>a&#x4E2D;b &#20013; &bogus; end</p>"));
  EXPECT_EQ(by_field(t)[0].count("a"), 1u);
  EXPECT_EQ(by_field(t)[0].count("20013"), 0u);
  EXPECT_EQ(by_field(t)[0].count("bogus"), 0u);
}

TEST_F(HtmlReaderTest, BadDocumentsAreSkippedOrReadWithinLimits) {
  std::string why;
  const struct {
    const char* name;
    std::string doc;
  } skipped[] = {
      {"empty", ""},
      {"binary", std::string("\x7F" "ELF\x02\x01\x01\0\0\0<p>text</p>", 18)},
      {"no words", "<html><body><p> ... &#8212; </p></body></html>"},
      {"markup only", "<<<<>>>>"},
  };
  for (const auto& c : skipped) {
    EXPECT_FALSE(reader_->read(c.doc, "bad.html", &why)) << c.name;
    // rfind at position 0 tests the prefix: the reason must start with the document's name and ":
    // ".
    EXPECT_EQ(why.rfind("bad.html: ", 0), 0u) << c.name << ": " << why;
  }
  // A path that does not exist also returns no Text, and the reason names the file.
  EXPECT_FALSE(reader_->read_file(dir_.str() + "/missing.html", &why));
  EXPECT_NE(why.find("missing.html"), std::string::npos);

  const Text invalid = read(paper("<p>na\xEFve \xFF\xFE bytes</p>"));  // not UTF-8: taken as Windows-1252
  EXPECT_EQ(by_field(invalid)[0].count("na\xEFve"), 1u);
  // A word of 60 letters is counted in skipped_long_words and not indexed. Field 0 is left with
  // the other body words, the head title words and the category value.
  const Text longword = read(paper("<p>short " + std::string(60, 'x') + " tail</p>"));
  EXPECT_EQ(longword.skipped_long_words, 1u);
  EXPECT_EQ(by_field(longword)[0], (std::set<std::string>{"short", "tail", "head", "title", "working"}));
  const Text cut = read("<html><body><p>first words</p></bo");  // unfinished end tag
  EXPECT_EQ(by_field(cut)[0].count("first"), 1u);
  // The UTF-16LE bytes carry no charset the reader can use as written, so the encoding has to be
  // detected from the bytes.
  const Text utf16 = read(platform::from_codepage(paper("<h1>Wide text</h1>"), platform::Encoding::kUtf16LE));
  EXPECT_EQ(by_field(utf16)[kTitle], (std::set<std::string>{"wide", "text"}));

  std::string deep = "<html><body><h1>";  // never closed
  // Each of the 100000 bold elements opens inside the last and is never closed. Each adds one
  // word, from w0 to w9, so there are 100000 positions but ten distinct title forms.
  for (int i = 0; i < 100000; ++i) deep += "<b class=x>w" + std::to_string(i % 10) + " ";
  const Text unclosed = read(deep);
  EXPECT_EQ(unclosed.position_count, 100000u);
  EXPECT_EQ(by_field(unclosed)[kTitle].size(), 10u) << "past any depth the fields stay";

  // 4u << 20 is 4194304 dashes inside a single comment, placed ahead of all the text.
  std::string big = "<!--" + std::string(4u << 20, '-') + " -->";  // the copy grows large early
  for (int i = 0; i < 60000; ++i) big += "<p>Paragraph number " + std::to_string(i) + " of a big document.</p>\n";
  // 2u << 20 is 2 MiB, a floor the document must pass.
  ASSERT_GT(big.size(), 2u << 20);
  const Text large = read(paper(big));
  EXPECT_EQ(large.paragraphs.size(), 60000u + 2);  // and the head title, and the category
  // The last paragraph's number must still be indexed.
  EXPECT_EQ(by_field(large)[0].count("59999"), 1u);
}

TEST_F(HtmlReaderTest, BadDateIsToldAndTheDocumentKept) {
  // Neither "x" nor "June 1998" gives a value. Each is reported in a note, page first and date
  // second, and the document is still read.
  const Text t = read(paper("<p>words</p>", "utf-8", R"(data-page="x" data-date="June 1998")"));
  EXPECT_TRUE(t.numbers.empty());
  ASSERT_EQ(notes_.size(), 2u);
  EXPECT_NE(notes_[0].find("holds no number"), std::string::npos) << notes_[0];
  EXPECT_NE(notes_[1].find("June 1998"), std::string::npos) << notes_[1];
}

// Documents in three encodings, written as a textbase and searched by the
// engine with words typed in UTF-8.
TEST_F(HtmlReaderTest, EngineFindsAccentedWordsTypedInUtf8) {
  // The environment variable is named like the corpus, as in the other textbase tests, and points
  // at a scratch directory in the temporary one.
  Corpus c;
  c.name = "HTMLRD";
  c.fields = fields_;
  // The texts are numbered 1 to 3 in push order. Text 2 has its own category, page and date, and
  // text 3 has the accented word only in its body.
  c.texts.push_back(read(paper("<h1>Caf\xC3\xA9 society</h1><p>Z\xC3\xB6\x65 wrote</p>")));
  c.texts.push_back(read(paper("<h1>Caf\xE9 culture</h1>", "iso-8859-1",
                               R"(data-category="competitive" data-page="7" data-date="1998-06-15")")));
  c.texts.push_back(read(paper("<h1>No accent cafe</h1><p>Caf\xE9</p>", "windows-1252")));
  ::setenv("HTMLRD", (dir_.path() / "scratch").c_str(), 1);
  auto writers = complete_textbase_writers();
  const BuildResult r = write_textbase(c, (dir_.path() / "tb").string(), writers);
  ASSERT_TRUE(r.ok) << r.error;
  const std::string definition = (dir_.path() / "tb" / definition_file_name(c)).string();
  const VELT_CALLBACKS none = velt::no_callbacks_record();
  // The last argument is the textbase directory with a trailing slash. The call returns 1 on
  // success.
  ASSERT_EQ(1, velt::engine_init(definition.c_str(), &none, (dir_.str() + "/tb/").c_str()));
  // Textbase words are kept in Windows-1252, so each query typed in UTF-8 is converted first. The
  // result list is destroyed once its text numbers have been collected.
  auto search = [](const std::string& utf8, std::uint8_t field) {
    const VELT_RESULTLIST list = VELT_search(1, platform::utf8_to_cp1252(utf8).c_str(), field);
    std::set<std::int32_t> texts;
    for (std::int32_t i = 0; i < VELT_countresults(list); ++i) texts.insert(static_cast<std::int32_t>(VELT_gettextno(list, i)));
    VELT_resultlist_destroy(list);
    return texts;
  };
  // "cafe" in text 3's title has no accent, so a title search finds only texts 1 and 2.
  EXPECT_EQ(search("caf\xC3\xA9", 0), (std::set<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(search("caf\xC3\xA9", kTitle), (std::set<std::int32_t>{1, 2}));
  EXPECT_EQ(search("z\xC3\xB6\x65", 0), (std::set<std::int32_t>{1}));
  EXPECT_EQ(search("competitive", kCategory), (std::set<std::int32_t>{2}));
  EXPECT_EQ(search("7", kPage), (std::set<std::int32_t>{2}));
  // The date is queried as day/month/year. Texts 1 and 3 carry the default 1998-06-16, while text
  // 2 has 1998-06-15.
  EXPECT_EQ(search("16/6/1998", kDate), (std::set<std::int32_t>{1, 3}));
  // The engine is shut down before the variable is removed.
  velt::engine_uninit(velt::kTextbaseHandle);
  ::unsetenv("HTMLRD");
}

// The sample proceedings as the reader will search them: every paper in its
// category, authors with accents in any of the three encodings, page numbers.
TEST_F(HtmlReaderTest, SampleProceedingsAreSearchable) {
  Corpus c;
  c.name = "KORU98";
  c.fields = fields_;
  std::map<std::string, std::set<std::int32_t>> category;
  std::int32_t p018_page = 0;
  std::set<std::int32_t> levesque;  // papers with an author of that name
  std::map<std::string, std::set<std::int32_t>> keywords;  // keyword -> papers listing it
  const std::string papers = std::string(KORU_SOURCE_DIR) + "/samples/proceedings/papers/";
  // Papers are pushed in order, so text number n is paper p<n>.
  for (int n = 1; n <= 48; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "p%03d.html", n);
    const std::string html = testing::read_file(papers + name);
    // The expected values are cut straight from the HTML. 15 and 11 are the lengths of the
    // data-category=" and data-page=" prefixes, and stoi stops at the closing quote.
    const std::size_t at = html.find("data-category=\"") + 15;
    category[html.substr(at, html.find('"', at) - at)].insert(n);
    if (n == 18) p018_page = std::stoi(html.substr(html.find("data-page=\"") + 11));
    // The authors are taken from the first bold part of address. Any of the three spellings of the
    // name counts.
    const std::size_t authors = html.find("<address><b>");
    const std::string names = html.substr(authors, html.find("</b>", authors) - authors);
    for (const char* form : {"L\xC3\xA9vesque", "L\xE9vesque", "L&eacute;vesque"})
      if (names.find(form) != std::string::npos) levesque.insert(n);
    // The first dd is taken as the keyword list. The comma appended at the end lets the loop take
    // the last item as well; leading blanks are trimmed, so "teams, leadership" gives "teams" and
    // "leadership".
    const std::size_t dd = html.find("<dd>") + 4;
    std::string list = html.substr(dd, html.find("</dd>", dd) - dd) + ",";
    for (std::size_t from = 0, comma; (comma = list.find(',', from)) != std::string::npos; from = comma + 1) {
      const std::size_t b = list.find_first_not_of(' ', from);
      keywords[list.substr(b, comma - b)].insert(n);
    }
    std::string why;
    std::optional<Text> t = reader_->read_file(papers + name, &why);
    ASSERT_TRUE(t) << why;
    c.texts.push_back(std::move(*t));
  }
  ::setenv("KORU98", (dir_.path() / "scratch").c_str(), 1);
  auto writers = complete_textbase_writers();
  const BuildResult r = write_textbase(c, (dir_.path() / "tb").string(), writers);
  ASSERT_TRUE(r.ok) << r.error;
  const VELT_CALLBACKS none = velt::no_callbacks_record();
  // The definition file is named after the corpus, KORU98.
  ASSERT_EQ(1, velt::engine_init((dir_.str() + "/tb/KORU98.ini").c_str(), &none, (dir_.str() + "/tb/").c_str()));
  auto search = [](const std::string& utf8, std::uint8_t field) {
    const VELT_RESULTLIST list = VELT_search(1, platform::utf8_to_cp1252(utf8).c_str(), field);
    std::set<std::int32_t> texts;
    for (std::int32_t i = 0; i < VELT_countresults(list); ++i) texts.insert(static_cast<std::int32_t>(VELT_gettextno(list, i)));
    VELT_resultlist_destroy(list);
    return texts;
  };
  // The sample holds exactly two category values, and each must find just its papers.
  EXPECT_EQ(category.size(), 2u);
  for (const auto& [word, texts] : category) EXPECT_EQ(search(word, kCategory), texts) << word;
  ASSERT_TRUE(levesque.count(18) && levesque.count(41) && levesque.count(12)) << "ISO-8859-1, and a reference";
  EXPECT_EQ(search("l\xC3\xA9vesque", kAuthors), levesque);
  EXPECT_TRUE(search("caf\xC3\xA9", kTitle).count(40)) << "the Windows-1252 paper";
  EXPECT_TRUE(search(std::to_string(p018_page), kPage).count(18));

  // Every keyword of several words, quoted, finds exactly the papers that
  // list it; a keyword of one word is that word's entry, found wherever the
  // word is.
  ASSERT_EQ(keywords["neural networks"].size(), 3u) << "p008, p009 and p010 list it";
  // A quoted multi-word keyword must find exactly its papers, both in field 0 and in kKeywords. A
  // one-word keyword may also match papers that use the word without listing it, so only inclusion
  // is required; both operands are sorted sets, as std::includes needs.
  for (const auto& [keyword, texts] : keywords) {
    if (keyword.find(' ') != std::string::npos) {
      EXPECT_EQ(search("\"" + keyword + "\"", 0), texts) << keyword;
      EXPECT_EQ(search("\"" + keyword + "\"", kKeywords), texts) << keyword;
    } else {
      const std::set<std::int32_t> found = search("\"" + keyword + "\"", kKeywords);
      EXPECT_TRUE(std::includes(found.begin(), found.end(), texts.begin(), texts.end())) << keyword;
    }
  }
  // The entry holds its words in order, so reversed words find nothing, and the entry is not found
  // in the abstract field.
  EXPECT_TRUE(search("\"networks neural\"", 0).empty());
  EXPECT_TRUE(search("\"neural networks\"", kAbstract).empty());

  // The engine marks the keyword's words where its mark stands.
  const VELT_RESULTLIST list = VELT_search(1, "\"neural networks\"", 0);
  ASSERT_GT(VELT_countresults(list), 0);
  VELT_TEXT text = VELT_text_load(1, VELT_gettextno(list, 0), list);
  ASSERT_NE(text, nullptr);
  // The raw text and the context are both taken from page 0, so the highlight offsets index into
  // this string.
  const std::string page = VELT_text_getrawtext(text, 0);
  VELT_CONTEXT context = VELT_text_getcontext(text, 0);
  ASSERT_NE(context, nullptr);
  std::uint16_t start = 0, end = 0;
  // A return of 1 means a highlight was found, with start and end as offsets into the page.
  ASSERT_EQ(VELT_context_next_highlight(context, 0, &start, &end), 1);
  // (up to the next blank: the separator after it comes along)
  EXPECT_EQ(page.substr(start, end - start), "neural networks,");
  // Everything is released in reverse order of acquisition: context, text, result list, then the
  // engine.
  VELT_context_free(context);
  VELT_text_discard(text);
  VELT_resultlist_destroy(list);
  velt::engine_uninit(velt::kTextbaseHandle);
  ::unsetenv("KORU98");
}

}  // namespace
}  // namespace koru::indexer
