// VELT_search and VELT_search_subfield through the C interface on an
// indexer-written textbase: result lists and their contents lists (terms
// after NOT dropped, proximity specifications as written), query errors,
// the DATE and PAGE fields, subfield searches and their warnings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dict_tables.h"
#include "koru/indexer/text_builder.h"
#include "koru/indexer/text_side_writers.h"
#include "report.h"
#include "startup.h"
#include "temp_dir.h"
#include "velt/velt.h"

namespace {

using koru::indexer::Corpus;
using koru::indexer::TextBuilder;
using Texts = std::set<std::uint32_t>;

// The scratch and spill files stay in the folder of the first start-up of
// the process, so it must outlive every test.
const std::string& scratch_folder() {
  // Function-local statics are built on the first call and destroyed only at process exit.
  static const koru::testing::TempDir dir;
  static const std::string path = dir.str();
  return path;
}

constexpr int kTitle = 1, kPage = 2, kDate = 3, kHeads = 4, kBody = 5;

Corpus api_corpus() {
  Corpus c;
  c.name = "SAPI";
  // Title allows proximity and wildcards, Heads prefix headers and wildcards, and Body only
  // proximity. No row ever fills Heads.
  c.fields.define(kTitle, {true, velt::kRuleProximity | velt::kRuleWildcard, "Title", "title", {}});
  c.fields.define(kPage, {true, 0, "Page", "page", {}});
  c.fields.define(kDate, {true, 0, "Date", "date", {}});
  c.fields.define(kHeads, {true, velt::kRulePrefixHeader | velt::kRuleWildcard, "Heads", "heads", {}});
  c.fields.define(kBody, {true, velt::kRuleProximity, "Body", "body", {}});
  // Giving Page and Date their roles lets searches on those fields use page numbers and dates
  // instead of words.
  c.fields.set_role(velt::kRolePage, kPage);
  c.fields.set_role(velt::kRoleDate, kDate);
  struct Row {
    const char* title;
    const char* body;
    std::uint32_t page;
    int year;
  };
  const Row rows[] = {
      {"cat dog", "mouse", 1, 1991},       // 1
      {"dog", "cat and bird", 2, 1993},    // 2
      {"bird cat", "dog", 12, 1995},       // 3
      {"cow", "cat dog cow", 12, 1997},    // 4
  };
  // Each row becomes one text, numbered in order from 1. This is how the expected sets below are
  // read.
  for (const Row& r : rows) {
    TextBuilder b(c.fields);
    b.add_text(kTitle, r.title);
    b.add_text(kBody, r.body);
    b.add_page(r.page);
    b.set_date(r.year, 5, 5);
    c.texts.push_back(b.finish());
  }
  return c;
}

class SearchApi : public ::testing::Test {
 protected:
  void SetUp() override {
    const Corpus c = api_corpus();
    ::setenv(c.name.c_str(), scratch_folder().c_str(), 1);
    auto writers = koru::indexer::complete_textbase_writers();
    const auto r = koru::indexer::write_textbase(c, (dir_.path() / "tb").string(), writers);
    ASSERT_TRUE(r.ok) << r.error;
    velt::dict_unload_tables();  // an earlier test's word list is not this one's
    const std::string def = (dir_.path() / "tb" / koru::indexer::definition_file_name(c)).string();
    // Returns 1 on success. The textbase folder is passed with its trailing separator.
    ASSERT_EQ(1, VELT_init_no_callbacks(def.c_str(), (dir_.str() + "/tb/").c_str()));
    // Clears what the start-up reported, so each test sees only the counts of its own calls.
    velt::report_reset();
  }
  void TearDown() override {
    VELT_uninit(1);
    ::unsetenv("SAPI");
  }
  static Texts texts_of(VELT_RESULTLIST list) {
    Texts out;
    for (std::int32_t i = 0; i < VELT_countresults(list); ++i) out.insert(VELT_gettextno(list, i));
    return out;
  }
  // Destroys the list once its text numbers are read, so no list outlives the call.
  Texts search(const char* query, std::uint8_t field = 0) {
    const VELT_RESULTLIST list = VELT_search(1, query, field);
    Texts out = texts_of(list);
    VELT_resultlist_destroy(list);
    return out;
  }
  // The contents terms of a list as "type:word" strings.
  static std::vector<std::string> terms_of(VELT_RESULTLIST list) {
    std::vector<std::string> out;
    const VELT_CONTENTS_LIST* c = VELT_get_contents_list(list);
    if (c == nullptr) return out;
    // Contents terms form a chain through next. A word is a handle whose pointer is taken and
    // released; a term without one gives "type:" with an empty word.
    for (const VELT_CONTENTS_TERM* t = c->terms; t != nullptr; t = t->next) {
      std::string word;
      if (t->word != 0) {
        word = static_cast<const char*>(VELT_Handle_get_ptr(t->word));
        VELT_Handle_release_ptr(t->word);
      }
      out.push_back(std::to_string(t->type) + ":" + word);
    }
    return out;
  }

  koru::testing::TempDir dir_;
};

TEST_F(SearchApi, ResultListsKeepTheTermsOutsideNot) {
  const VELT_RESULTLIST list = VELT_search(1, "title:cat or dog not cow", 0);
  ASSERT_GT(list, 0);
  // Titles with cat or dog are texts 1, 2 and 3. Text 4's title is cow.
  EXPECT_EQ(texts_of(list), (Texts{1, 2, 3}));
  EXPECT_EQ(terms_of(list), (std::vector<std::string>{"8:cat", "8:dog"}));
  // The title: prefix is stored as the field of the first term.
  EXPECT_EQ(VELT_get_contents_list(list)->terms->field, kTitle);
  VELT_resultlist_destroy(list);

  const VELT_RESULTLIST wild = VELT_search(1, "c?t", 0);
  ASSERT_EQ(terms_of(wild), (std::vector<std::string>{"6:c?t"}));
  const VELT_CONTENTS_TERM* term = VELT_get_contents_list(wild)->terms;
  const auto* ids = static_cast<const std::uint32_t*>(VELT_Handle_get_ptr(term->extra));
  ASSERT_NE(ids, nullptr);
  // c?t matches only cat among the corpus words, so one nonzero word number is followed by a 0.
  EXPECT_NE(ids[0], 0u) << "the matching words go with the term";
  EXPECT_EQ(ids[1], 0u);
  VELT_Handle_release_ptr(term->extra);
  VELT_resultlist_destroy(wild);

  // A list belongs to the textbase it was searched in.
  const VELT_RESULTLIST kept = VELT_search(1, "cat", 0);
  // Dropping textbase 1's lists empties a list still held by the caller.
  resultlist_destroy_textbase(1);
  EXPECT_EQ(VELT_countresults(kept), 0);
}

TEST_F(SearchApi, ProximityTermsCarryTheDistanceAsWritten) {
  struct Case {
    const char* query;
    std::uint32_t distance;  // in the contents list after the search
    Texts texts;
  };
  const Case cases[] = {
      {"cat /2s dog", 2, {1, 2, 3, 4}},
      {"cat /0p dog", 0, {1, 4}},  // a field change starts a paragraph
      {"cat /2w dog", 3, {1, 4}},
      {"cat ^ dog", 1, {1, 4}},
  };
  for (const Case& k : cases) {
    const VELT_RESULTLIST list = VELT_search(1, k.query, 0);
    EXPECT_EQ(texts_of(list), k.texts) << k.query;
    const VELT_CONTENTS_LIST* c = VELT_get_contents_list(list);
    ASSERT_NE(c, nullptr) << k.query;
    ASSERT_NE(c->terms->next, nullptr);
    // The second term carries the proximity, and the low 11 bits of its extra hold the distance.
    // For example, /2w stores 3 and ^ stores 1.
    EXPECT_EQ(c->terms->next->type, 11);
    EXPECT_EQ(c->terms->next->extra & 0x7FF, k.distance) << k.query;
    VELT_resultlist_destroy(list);
  }
}

TEST_F(SearchApi, QueryErrorsGiveNoList) {
  struct Case {
    const char* query;
    int code;
  };
  const Case cases[] = {{"cat or", 2029}, {"cat /3 dog", 2063}, {"(cat", 2030},
                        {"or cat", 2021}, {"{1}", 2043},        {"", 2028}};
  for (const Case& k : cases) {
    velt::report_reset();
    // Each malformed query gives no list and leaves its own error code as the last one.
    EXPECT_EQ(VELT_search(1, k.query, 0), VELT_RESULTLIST_EMPTY) << k.query;
    EXPECT_EQ(velt::report_counts().last_query_error, k.code) << k.query;
  }
  EXPECT_EQ(VELT_search(1, nullptr, 0), VELT_RESULTLIST_EMPTY);
  EXPECT_EQ(VELT_search(1, "yak", 0), VELT_RESULTLIST_EMPTY);
  // No reset follows the loop, so 2028 stands from earlier. The unknown word must give an empty
  // list without setting another code.
  EXPECT_EQ(velt::report_counts().last_query_error, 2028) << "a missing word is no error";
}

TEST_F(SearchApi, PageAndDateFieldsTakeTheirOwnSyntax) {
  const VELT_RESULTLIST pages = VELT_search(1, "12", kPage);
  // Texts 3 and 4 are both on page 12.
  EXPECT_EQ(texts_of(pages), (Texts{3, 4}));
  EXPECT_EQ(VELT_get_contents_list(pages), nullptr) << "a page search has no terms";
  VELT_resultlist_destroy(pages);
  // The range covers 1993 and 1995, so texts 2 and 3. The open range from 1996 finds only the 1997
  // text.
  EXPECT_EQ(search("1/1/93-31/12/95", kDate), (Texts{2, 3}));
  EXPECT_EQ(search("#1.1.1996-", kDate), (Texts{4}));
  EXPECT_EQ(search("cat", kPage), Texts{});
}

TEST_F(SearchApi, SubfieldSearches) {
  // The words of the query must stand in units of the field.
  auto subfield = [](std::uint8_t field, const char* term, const char* query) {
    const VELT_RESULTLIST list = VELT_search_subfield(1, field, term, query);
    Texts out = texts_of(list);
    VELT_resultlist_destroy(list);
    return out;
  };
  EXPECT_EQ(subfield(kTitle, "cat", "cat"), search("title:cat"));
  // Only text 1's title has both cat and dog.
  EXPECT_EQ(subfield(kTitle, "ca*", "cat dog"), (Texts{1}));
  EXPECT_EQ(subfield(kBody, "dog", "cat or cow"), (Texts{2, 4}));
  EXPECT_EQ(subfield(kBody, "dog", "cat /0w dog"), (Texts{4}));

  velt::report_reset();
  // A term of two words is refused with warning 2006.
  EXPECT_EQ(VELT_search_subfield(1, kTitle, "cat dog", "cat"), VELT_RESULTLIST_EMPTY);
  EXPECT_EQ(velt::report_counts().last_warning, 2006) << "the term must be one word";
  velt::report_reset();
  EXPECT_EQ(VELT_search_subfield(1, kHeads, "ca*", "cat"), VELT_RESULTLIST_EMPTY);
  EXPECT_EQ(velt::report_counts().last_warning, 2062);
  // A null term gives no list.
  EXPECT_EQ(VELT_search_subfield(1, kTitle, nullptr, "cat"), VELT_RESULTLIST_EMPTY);
}

TEST_F(SearchApi, AnyQueryGivesAListOrNothing) {
  const char* pieces[] = {"cat", "dog", "c*", "?o?", "d!g", "&cat", "\"cat dog\"", "and", "or",
                          "not", "(", ")", "/3w", "/+0s", "/-2p", "/1f", "^", "title:", "page:",
                          "#1/1/95-", "@-", "{1}", "}", "/", "*", "!", " ", "\x01x\x02", "\xAE",
                          "\xAF", "\xE5\xE2\xED", ":", "~", "12-13", "\xFF\xFE", "\t"};
  // The fixed seed makes the 3000 queries the same on every run.
  std::mt19937 rng(21);
  for (int i = 0; i < 3000; ++i) {
    std::string q;
    // Each query has 0 to 7 pieces, so empty queries are included.
    const int n = static_cast<int>(rng() % 8);
    for (int k = 0; k < n; ++k) {
      q += pieces[rng() % (sizeof pieces / sizeof *pieces)];
      if (rng() % 2) q += ' ';
    }
    // Field 200 is not defined in the corpus.
    for (std::uint8_t field : {std::uint8_t{0}, std::uint8_t(kTitle), std::uint8_t(kPage), std::uint8_t{200}}) {
      const VELT_RESULTLIST list = VELT_search(1, q.c_str(), field);
      ASSERT_GE(list, 0) << q;
      if (list > 0) {
        EXPECT_GT(VELT_countresults(list), 0) << q;
        // A list is only ever returned with at least one result, and destroying it returns 1.
        EXPECT_EQ(VELT_resultlist_destroy(list), 1) << q;
      }
    }
  }
}

TEST_F(SearchApi, DeepGroupsAndLongWildcardRunsNeedNoDeeperStack) {
  constexpr std::size_t kDepth = 100000;
  const std::string open(kDepth, '('), close(kDepth, ')');
  EXPECT_EQ(search((open + "cat" + close).c_str()), search("cat"));
  // bird gives texts 2 and 3, and cow and dog gives text 4.
  EXPECT_EQ(search(("bird or " + open + "cow and dog" + close).c_str()), (Texts{2, 3, 4}));
  EXPECT_EQ(search((open + "cat or (bird)" + close + " and dog").c_str()), (Texts{1, 2, 3, 4}));
  velt::report_reset();
  // An unclosed group gives the same 2030 as "(cat".
  EXPECT_EQ(VELT_search(1, (open + "cat").c_str(), 0), VELT_RESULTLIST_EMPTY);
  EXPECT_EQ(velt::report_counts().last_query_error, 2030);

  const std::string stars(kDepth, '*');
  // c followed by stars matches cat and cow, and every text has cat.
  EXPECT_EQ(search(("c" + stars).c_str()), (Texts{1, 2, 3, 4}));
  EXPECT_EQ(search(("d" + stars + "g").c_str()), (Texts{1, 2, 3, 4}));
  EXPECT_EQ(search(("c" + stars + " /1w d" + stars).c_str()), (Texts{1, 4}));

  // Marking with such a term (a node keeps up to 65534 bytes of it).
  const VELT_RESULTLIST list = VELT_search(1, ("c" + std::string(65000, '*') + "t").c_str(), 0);
  ASSERT_GT(list, 0);
  VELT_CONTEXT c = VELT_context_mark_string("the cat and a cow", nullptr, 0, list);
  ASSERT_NE(c, nullptr);
  std::uint16_t start = 0, end = 0;
  ASSERT_EQ(VELT_context_next_highlight(c, 0, &start, &end), 1);
  // cat is highlighted from 4 to 7, with the end one past its last letter. cow does not match c*t,
  // so no second highlight follows.
  EXPECT_EQ(start, 4);
  EXPECT_EQ(end, 7);
  EXPECT_EQ(VELT_context_next_highlight(c, end, &start, &end), 0);
  VELT_context_free(c);
  VELT_resultlist_destroy(list);
}

TEST_F(SearchApi, WildcardStateIsClearedOnRequest) {
  VELT_clear_wild_state();
  // The fixture starts without callbacks, so nothing can cancel a wildcard expansion.
  EXPECT_EQ(VELT_wild_cancelled(), 0);
  EXPECT_EQ(search("c*"), (Texts{1, 2, 3, 4}));
  EXPECT_EQ(VELT_wild_cancelled(), 0) << "without a callback every word is used";
}

}  // namespace
