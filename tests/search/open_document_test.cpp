// Opening a found document: the highlighted copy written through the search
// service, from the document file and from the textbase's own pages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>

#include "koru/indexer/corpus.h"
#include "koru/indexer/text_builder.h"
#include "koru/indexer/text_side_writers.h"
#include "koru/indexer/textbase_writer.h"
#include "koru/platform/settings.h"
#include "koru/search/query.h"
#include "temp_dir.h"

namespace koru::search {
namespace {

// Text 1 holds a cat next to a dog and, far off, a lone cat; text 2 a cat only.
const char* const kBodies[] = {
    "The cat met a dog at noon. Then came one two three four five six seven eight nine ten "
    "eleven twelve words, and a second cat slept.",
    "A cat alone on the mat.",
};

// Each anchor's number must equal its place in the copy, so two anchors must read 1 then 2. A
// skipped, repeated or out-of-order number fails the calling test.
int anchors_in(const std::string& copy) {
  const std::regex anchor("<a name=\"HLN([0-9]+)\"></a>");
  int n = 0;
  for (auto it = std::sregex_iterator(copy.begin(), copy.end(), anchor); it != std::sregex_iterator(); ++it) {
    ++n;
    EXPECT_EQ(std::stoi((*it)[1]), n) << "anchors are numbered in document order";
  }
  return n;
}

// The parameter becomes the index_dynamic option. 1 builds a textbase that reads each document
// from its HTML file, and 0 one that serves the pages stored in the textbase. Every test must pass
// the same way in both.
class OpenDocumentTest : public ::testing::TestWithParam<int> {
 public:
  // Runs once for the suite. SVCOPEN matches the corpus name and points into the temporary
  // directory. The settings override supplies the hit start, hit end and numbered anchor markup
  // that the tests search the copies for.
  static void SetUpTestSuite() {
    s_dir = new testing::TempDir;
    ::setenv("SVCOPEN", (s_dir->path() / "scratch").c_str(), 1);
    platform::settings_set_override(
        s_dir->write("settings.ini",
                     "[HIGHLIGHT]\nStart=<b class=\"hit\">\nEnd=</b>\nAnchor=<a name=\"HLN%d\"></a>\n")
            .string());
  }
  // The override is cleared before the directory holding settings.ini is deleted.
  static void TearDownTestSuite() {
    platform::settings_set_override("");
    delete s_dir;
    ::unsetenv("SVCOPEN");
  }

 protected:
  // A textbase of the two texts, each also written as an HTML document, read
  // from the file (dynamic) or from the stored pages.
  void SetUp() override {
    // SetUp runs for each parameter value, so each test gets a freshly built textbase of its own
    // kind.
    const int dynamic = GetParam();
    indexer::Corpus corpus;
    corpus.name = "SVCOPEN";
    int n = 0;
    for (const char* body : kBodies) {
      const std::string html = "<html><head><title>Paper</title></head><body><p>" + std::string(body) +
                               "</p></body></html>";
      // The pre-increment names the files p1 and p2 in kBodies order, matching text numbers 1 and
      // 2.
      const auto path = s_dir->write("docs/p" + std::to_string(++n) + ".html", html);
      indexer::TextBuilder b(corpus.fields);
      b.set_source(path.string());
      b.set_title("Paper");
      b.add_text(0, body);
      b.end_sentence();
      b.end_paragraph();
      // The stored page is the same HTML that the file holds, so both modes start from identical
      // documents.
      b.set_stored(html);
      corpus.texts.push_back(b.finish());
    }
    // A keyword entry, as a keyword list field gives one, for the quoted search.
    indexer::Text& first = corpus.texts.front();
    // The two words become one keyword entry at text 1's last position, position_count - 1. The
    // quoted "second cat" search finds text 1 through this entry.
    first.add_word("second\xA0" "cat", first.position_count - 1);
    indexer::TextbaseFilesOptions options;
    options.index_dynamic = dynamic;
    auto writers = indexer::complete_textbase_writers(options);
    // Separate folders, tb1 and tb0, keep the two parameter runs from writing over each other.
    folder_ = (s_dir->path() / ("tb" + std::to_string(dynamic))).string();
    const indexer::BuildResult built = indexer::write_textbase(corpus, folder_, writers);
    ASSERT_TRUE(built.ok) << built.error;
    // open_config must return 1. The connection stays open for the whole test and is closed in
    // TearDown.
    ASSERT_EQ(connection_.open_config(folder_ + "/" + indexer::index_config_file_name(corpus)), 1);
  }
  void TearDown() override { connection_.close(); }

  // Searches QUERY in the whole text and opens position POSITION.
  std::string open(CQuery& q, const std::string& query, std::int32_t position) {
    // Type "001" is a search, and key "000" searches the whole text. POSITION then selects the
    // list item that OpenDocument writes.
    RequestMap map{{"qtype", "001"}, {"000", query}};
    EXPECT_EQ(q.Request(map), 1);
    std::ostringstream copy;
    q.OpenDocument(copy, position);
    return copy.str();
  }

  std::string folder_;
  CTextbaseConnection connection_;
  static testing::TempDir* s_dir;
};

testing::TempDir* OpenDocumentTest::s_dir = nullptr;

// "cat" finds both texts, and position 0 opens text 1. Its two cats give two marks and two
// anchors, so the highlight count equals the anchor count.
TEST_P(OpenDocumentTest, EveryHitIsMarkedAndAnchoredAndCounted) {
  CQuery q(connection_);
  const std::string copy = open(q, "cat", 0);
  EXPECT_EQ(q.GetCount(), 2);
  EXPECT_EQ(anchors_in(copy), 2);  // both cats of text 1
  EXPECT_EQ(q.GetHighlightCount(), 2);
  EXPECT_NE(copy.find("<b class=\"hit\">cat</b>"), std::string::npos);
  EXPECT_NE(copy.find("slept"), std::string::npos) << "the copy holds the whole document";
}

// In text 1 the first cat is three words before the dog, so /3w pairs them. The second cat is far
// off, so it stays plain and "second <b" must not appear.
TEST_P(OpenDocumentTest, ProximityMarksOnlyThePairedWords) {
  CQuery q(connection_);
  const std::string copy = open(q, "cat /3w dog", 0);
  ASSERT_EQ(q.GetCount(), 1);
  EXPECT_EQ(q.GetHighlightCount(), 2) << "the cat beside the dog and the dog, not the lone cat";
  EXPECT_EQ(anchors_in(copy), 2);
  EXPECT_EQ(copy.find("second <b"), std::string::npos);
}

// Quoting the right-hand word, in both the /3w and the /+3w forms, must still pair it with the
// near cat.
TEST_P(OpenDocumentTest, AQuotedWordAfterAProximityOperatorIsPaired) {
  for (const char* query : {"cat /3w \"dog\"", "cat /+3w \"dog\""}) {
    CQuery q(connection_);
    const std::string copy = open(q, query, 0);
    ASSERT_EQ(q.GetCount(), 1) << query;
    EXPECT_EQ(q.GetHighlightCount(), 2) << query;
    EXPECT_NE(copy.find(">dog</b>"), std::string::npos) << query;
    EXPECT_EQ(copy.find("second <b"), std::string::npos) << query << ": the lone cat is no pair";
  }
}

// The quoted phrase is found through the keyword entry. Its two words are marked as one run with
// one anchor, and the first cat ("The <b") stays unmarked.
TEST_P(OpenDocumentTest, QuotedKeywordMarksItsWordsInARow) {
  CQuery q(connection_);
  std::string copy = open(q, "\"second cat\"", 0);
  ASSERT_EQ(q.GetCount(), 1);
  EXPECT_EQ(q.GetHighlightCount(), 1) << "second and the cat after it, one run; not the first cat";
  EXPECT_EQ(anchors_in(copy), 1);
  EXPECT_NE(copy.find("<b class=\"hit\">second cat</b>"), std::string::npos) << copy;
  EXPECT_EQ(copy.find("The <b"), std::string::npos);

  // Searching again with the same q replaces the list. Position 1 is text 2, whose single cat is
  // the only mark.
  copy = open(q, "\"cat\"", 1);  // one word: marked wherever it stands
  ASSERT_EQ(q.GetCount(), 2);
  EXPECT_EQ(q.GetHighlightCount(), 1);
  EXPECT_EQ(anchors_in(copy), 1);
}

// -1 reopens the position saved by the last open, here 1, so text 2 is written again.
TEST_P(OpenDocumentTest, MinusOneReopensTheStoredPosition) {
  CQuery q(connection_);
  open(q, "cat", 1);
  std::ostringstream again;
  q.OpenDocument(again, -1);
  EXPECT_EQ(q.GetLastDocumentPosition(), 1);
  EXPECT_EQ(q.GetHighlightCount(), 1);  // text 2's one cat
  EXPECT_EQ(anchors_in(again.str()), 1);
}

// After a search, type 003 with docNo 1 selects list item 1, which is text 2. WriteReport then
// writes that document's highlighted copy instead of the title list.
TEST_P(OpenDocumentTest, ReportOfASelectedDocumentIsItsHighlightedCopy) {
  CQuery q(connection_);
  open(q, "cat", 0);
  RequestMap select{{"qtype", "003"}, {"docNo", "1"}};
  ASSERT_EQ(q.Request(select), 1);
  std::ostringstream report;
  EXPECT_EQ(q.WriteReport(report), 1);
  EXPECT_EQ(anchors_in(report.str()), 1);  // text 2, the second of the list
  EXPECT_NE(report.str().find("mat"), std::string::npos);
}

// Test names end in DocumentFile for 1 and StoredPages for 0.
INSTANTIATE_TEST_SUITE_P(FromFileAndFromPages, OpenDocumentTest, ::testing::Values(1, 0),
                         [](const auto& info) { return info.param ? "DocumentFile" : "StoredPages"; });

}  // namespace
}  // namespace koru::search
