// The search service against a small textbase written by the indexer, opened
// as the program opens it: through its index configuration.
#include "koru/search/query.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "koru/indexer/corpus.h"
#include "koru/indexer/text_builder.h"
#include "koru/indexer/text_side_writers.h"
#include "koru/indexer/textbase_writer.h"
#include "koru/platform/message.h"
#include "temp_dir.h"

namespace koru::search {
namespace {

// These are the field numbers behind request keys "002" and "007". Key "000" searches the body,
// which is added in field 0.
constexpr int kTitle = 1, kAuthor = 2, kCategory = 7;

struct Paper {
  const char* title;
  const char* author;
  const char* category;
  const char* body;
};

// Text numbers 1 to 4, in this order.
const Paper kPapers[] = {
    {"Cats at home\r\n", "smith", "competitive", "The cat sat beside a dog."},
    {"Dogs in parks", "jones", "working", "A cat and a dog play."},
    {"Birds of the coast", "smith", "competitive", "Gulls and terns sing."},
    {"Fish", "brown", "working", "Carp swim in the pond."},
};

// Each text gets its title, author and category in their own fields and paragraphs, then the body
// in field 0. Text n's source is /srv/papers/pn.html. The first title ends in CR LF, which the
// titles test expects to be dropped.
indexer::Corpus make_corpus() {
  indexer::Corpus corpus;
  corpus.name = "SVCQ";
  corpus.fields.define(kTitle, {true, 0, "Title", "title", {}});
  corpus.fields.define(kAuthor, {true, 0, "Author", "author", {}});
  corpus.fields.define(kCategory, {true, 0, "Category", "category", {}});
  int n = 0;
  for (const Paper& p : kPapers) {
    indexer::TextBuilder b(corpus.fields);
    b.set_source("/srv/papers/p" + std::to_string(++n) + ".html");
    b.set_title(p.title);
    b.add_text(kTitle, p.title);
    b.end_paragraph();
    b.add_text(kAuthor, p.author);
    b.end_paragraph();
    b.add_text(kCategory, p.category);
    b.end_paragraph();
    b.add_text(0, p.body);
    b.end_sentence();
    b.end_paragraph();
    b.set_stored(std::string(p.title) + "\n" + p.body);
    corpus.texts.push_back(b.finish());
  }
  return corpus;
}

// One textbase for the whole suite: the engine holds one per process.
class QueryTest : public ::testing::Test {
 public:
  // Built once for the suite. The textbase is written into tb and opened through its index
  // configuration file. SetUp checks the connection again before every test.
  static void SetUpTestSuite() {
    s_dir = new testing::TempDir;
    ::setenv("SVCQ", (s_dir->path() / "scratch").c_str(), 1);  // the engine's scratch folder
    const indexer::Corpus corpus = make_corpus();
    auto writers = indexer::complete_textbase_writers();
    const std::string folder = (s_dir->path() / "tb").string();
    const indexer::BuildResult built = indexer::write_textbase(corpus, folder, writers);
    ASSERT_TRUE(built.ok) << built.error;
    s_connection = new CTextbaseConnection;
    ASSERT_EQ(s_connection->open_config(folder + "/" + indexer::index_config_file_name(corpus)), 1);
  }
  // The connection is deleted before the directory that holds its files.
  static void TearDownTestSuite() {
    delete s_connection;
    delete s_dir;
    ::unsetenv("SVCQ");
  }

 protected:
  void SetUp() override { ASSERT_TRUE(s_connection != nullptr && s_connection->is_open()); }

  // Gathers the text number of every item in the current list. Using a set ignores order and
  // duplicates.
  std::set<std::uint32_t> texts_of(CQuery& q) {
    std::set<std::uint32_t> out;
    for (std::int32_t i = 0; i < q.GetCount(); ++i) out.insert(q.GetTextNumber(i));
    return out;
  }
  // The words of the current list's contents list, in order.
  std::vector<std::string> terms_of(const CQuery& q) {
    // Walks the linked terms of the list's contents list, skipping terms whose word handle is 0.
    // Each handle is locked to read its NUL-terminated word and then unlocked, even when the lock
    // returned null.
    std::vector<std::string> words;
    const VELT_CONTENTS_LIST* contents = s_connection->contents_list(q.GetResultList());
    for (const VELT_CONTENTS_TERM* t = contents ? contents->terms : nullptr; t != nullptr; t = t->next) {
      if (t->word == 0) continue;
      if (const void* p = s_connection->handle_lock(t->word)) words.emplace_back(static_cast<const char*>(p));
      s_connection->handle_unlock(t->word);
    }
    return words;
  }
  // Forces type "001", so callers pass only the field keys.
  int search(CQuery& q, RequestMap map) {
    map["qtype"] = "001";
    return q.Request(map);
  }

  static testing::TempDir* s_dir;
  static CTextbaseConnection* s_connection;
};

testing::TempDir* QueryTest::s_dir = nullptr;
CTextbaseConnection* QueryTest::s_connection = nullptr;

TEST_F(QueryTest, DocumentPathsComeFromTheListTheIndexerWrote) {
  // The indexer names the folder TEXT; the connection asks for Text.
  std::string path;
  EXPECT_EQ(s_connection->document_path(2, path), 1);
  EXPECT_EQ(path, "/srv/papers/p2.html");
  // The list holds only four texts, so number 5 finds nothing and returns 0.
  EXPECT_EQ(s_connection->document_path(5, path), 0);
}

// Key "007" searches field 7, where "competitive" is the category of texts 1 and 3. A successful
// Request removes qtype from the caller's map.
TEST_F(QueryTest, CategoryKeySearchesFieldSevenForItsWord) {
  CQuery q(*s_connection);
  RequestMap map{{"qtype", "001"}, {"007", "competitive"}};
  EXPECT_EQ(q.Request(map), 1);
  EXPECT_EQ(map.count("qtype"), 0u);
  EXPECT_EQ(q.GetDescription(), "Search by fields");
  EXPECT_EQ(q.GetRequestType(), CQuery::kTypeSearch);
  EXPECT_TRUE(q.HasList());
  EXPECT_EQ(texts_of(q), (std::set<std::uint32_t>{1, 3}));
  EXPECT_EQ(q.IsEmpty(), 0);
}

TEST_F(QueryTest, EmptyValuesAndKeysThatNameNoFieldAreNotSearched) {
  CQuery q(*s_connection);
  // Searching "" in field 0, or "1" for docNo, would empty the AND.
  ASSERT_EQ(search(q, {{"000", ""}, {"002", "smith"}, {"docNo", "1"}}), 1);
  // Only "smith" is searched, giving texts 1 and 3.
  EXPECT_EQ(texts_of(q), (std::set<std::uint32_t>{1, 3}));
}

TEST_F(QueryTest, FieldsAreAndedAndTheListKeepsTheTermsOfEach) {
  CQuery q(*s_connection);
  // "cat" is in the bodies of texts 1 and 2, and "smith" is the author of texts 1 and 3. Their AND
  // leaves text 1, and the contents list keeps a term from each field.
  ASSERT_EQ(search(q, {{"000", "cat"}, {"002", "smith"}}), 1);
  EXPECT_EQ(texts_of(q), (std::set<std::uint32_t>{1}));
  const std::vector<std::string> terms = terms_of(q);
  EXPECT_EQ(std::set<std::string>(terms.begin(), terms.end()), (std::set<std::string>{"cat", "smith"}));
}

TEST_F(QueryTest, AFieldThatFindsNothingStopsTheWalk) {
  CQuery q(*s_connection);
  // Were "002" searched after the empty "000", it would become the list.
  ASSERT_EQ(search(q, {{"000", "zebra"}, {"002", "smith"}}), 1);
  // "zebra" matches nothing, so the list is the VELT_RESULTLIST_EMPTY handle. HasList is still
  // true, while IsEmpty is 1 and the count is 0.
  EXPECT_TRUE(q.HasList());
  EXPECT_EQ(q.GetResultList(), VELT_RESULTLIST_EMPTY);
  EXPECT_EQ(q.IsEmpty(), 1);
  EXPECT_EQ(q.GetCount(), 0);
}

TEST_F(QueryTest, ANewSearchDestroysThePreviousList) {
  CQuery q(*s_connection);
  ASSERT_EQ(search(q, {{"002", "smith"}}), 1);
  const VELT_RESULTLIST first = q.GetResultList();
  ASSERT_EQ(s_connection->count(first), 2);
  ASSERT_EQ(search(q, {{"007", "working"}}), 1);
  // A count of 0 through the old handle shows that the second search destroyed the first list.
  EXPECT_EQ(s_connection->count(first), 0);  // stale handle
  EXPECT_EQ(texts_of(q), (std::set<std::uint32_t>{2, 4}));
}

TEST_F(QueryTest, RequestsThatAreNotSearches) {
  CQuery q(*s_connection);
  RequestMap none{{"002", "smith"}};
  // Without qtype, Request returns 0 and leaves the map untouched.
  EXPECT_EQ(q.Request(none), 0);  // no qtype: nothing happens
  EXPECT_EQ(none.size(), 1u);
  EXPECT_FALSE(q.HasList());
  // Types 3 and 4 fail before any list exists, and the description stays empty.
  for (const char* type : {"3", "4"}) {
    RequestMap map{{"qtype", type}, {"docNo", "1"}};
    EXPECT_EQ(q.Request(map), 0) << type;  // needs a list
  }
  EXPECT_EQ(q.GetDescription(), "");

  ASSERT_EQ(search(q, {{"007", "competitive"}}), 1);
  const VELT_RESULTLIST list = q.GetResultList();
  // Type "004" keeps the current list handle unchanged.
  RequestMap keep{{"qtype", "004"}};
  EXPECT_EQ(q.Request(keep), 1);
  EXPECT_EQ(q.GetDescription(), "Get the list");
  EXPECT_EQ(q.GetResultList(), list);

  struct Select { const char* doc_no; std::int32_t position; };
  // The list holds two items, texts 1 and 3. docNo 1 and 99 both give position 1, while -5 and
  // "0x" both give 0. In every case the description repeats the raw docNo text.
  for (const Select& s : {Select{"1", 1}, Select{"-5", 0}, Select{"99", 1}, Select{"0x", 0}}) {
    RequestMap map{{"qtype", "3"}, {"docNo", s.doc_no}};
    EXPECT_EQ(q.Request(map), 1) << s.doc_no;
    EXPECT_EQ(q.GetDocumentPosition(), s.position) << s.doc_no;
    EXPECT_EQ(q.GetDescription(), std::string("Find document number ") + s.doc_no);
    EXPECT_EQ(q.GetRequestType(), CQuery::kTypeFindDocument);
  }
  // A type-3 request with no docNo fails, yet its request type is still recorded.
  RequestMap no_doc{{"qtype", "3"}};
  EXPECT_EQ(q.Request(no_doc), 0);
  EXPECT_EQ(q.GetRequestType(), CQuery::kTypeFindDocument);

  // An unknown type fails, sets "Undefined query" and the undefined type, and keeps the existing
  // list.
  RequestMap odd{{"qtype", "2"}};
  EXPECT_EQ(q.Request(odd), 0);
  EXPECT_EQ(q.GetDescription(), "Undefined query");
  EXPECT_EQ(q.GetRequestType(), CQuery::kTypeUndefined);
  EXPECT_EQ(q.GetResultList(), list);
}

TEST_F(QueryTest, TitlesInListOrderWithoutLineBreaks) {
  CQuery q(*s_connection);
  std::vector<std::string> titles;
  // Before any search, the titles are a single line holding the output-file message.
  q.GetTitles(titles);
  EXPECT_EQ(titles, (std::vector<std::string>{"Cannot write an output file"}));

  ASSERT_EQ(search(q, {{"000", "cat or gulls"}}), 1);
  titles.clear();
  q.GetTitles(titles);
  // Titles follow list order, with the first title's CR LF removed. An index past the end, such as
  // 3, gives an empty title.
  EXPECT_EQ(titles, (std::vector<std::string>{"Cats at home", "Dogs in parks", "Birds of the coast"}));
  EXPECT_EQ(q.GetTitle(2), "Birds of the coast");
  EXPECT_EQ(q.GetTitle(3), "");

  ASSERT_EQ(search(q, {{"000", "zebra"}}), 1);
  titles.clear();
  q.GetTitles(titles);
  // An empty list gives the single title "Not Found", and GetTitle(0) gives an empty string.
  EXPECT_EQ(titles, (std::vector<std::string>{"Not Found"}));
  EXPECT_EQ(q.GetTitle(0), "");
}

TEST_F(QueryTest, ReportListsCountListNumberAndTitles) {
  CQuery q(*s_connection);
  std::ostringstream none;
  // With no list, WriteReport returns 0 and writes only the message line.
  EXPECT_EQ(q.WriteReport(none), 0);
  EXPECT_EQ(none.str(), "Cannot write an output file\n");

  ASSERT_EQ(search(q, {{"000", "cat or gulls"}}), 1);
  std::ostringstream three;
  EXPECT_EQ(q.WriteReport(three), 1);
  // The report is a count line, then the list number 0, then one title per line. An empty list
  // returns 1 with "Not found!".
  EXPECT_EQ(three.str(), "3 matching items found:\n0\nCats at home\nDogs in parks\nBirds of the coast\n");

  ASSERT_EQ(search(q, {{"000", "zebra"}}), 1);
  std::ostringstream empty;
  EXPECT_EQ(q.WriteReport(empty), 1);
  EXPECT_EQ(empty.str(), "Not found!\n");
}

}  // namespace
}  // namespace koru::search
