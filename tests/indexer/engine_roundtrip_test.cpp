// The dictionary side of an indexer-written textbase, searched by the engine
// itself: folded words, fields and prefixed fields, wildcards per field,
// chains across entries, sub-files, page-number and date searches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "koru/indexer/text_builder.h"
#include "koru/indexer/text_side_writers.h"
#include "report.h"
#include "startup.h"
#include "temp_dir.h"
#include "velt/velt.h"

namespace koru::indexer {
namespace {

using Texts = std::set<std::uint32_t>;

// These must match the define calls in roundtrip_corpus; kPages and kDate are also the page and
// date role fields.
constexpr int kTitle = 1, kKeywords = 2, kPages = 3, kDate = 4;

// Text t: title "Paper t" plus a word of its own; keywords; pages 10t..10t+9;
// dated 1998-03-(t % 28 + 1); "common" in every third text and from 1500 on.
Corpus roundtrip_corpus() {
  Corpus c;
  c.name = "ROUND";
  c.fields.define(kTitle, {true, velt::kRuleWildcard, "Title", "title", {}});
  c.fields.define(kKeywords, {true, velt::kRulePrefix, "Keywords", "kw", {}});
  c.fields.define(kPages, {true, 0, "Pages", "pages", {}});
  c.fields.define(kDate, {true, 0, "Date", "date", {}});
  c.fields.set_role(velt::kRolePage, kPages);
  c.fields.set_role(velt::kRoleDate, kDate);
  TextBuilder b(c.fields);
  for (std::uint32_t t = 1; t <= 2000; ++t) {
    b.add_text(kTitle, "Paper t" + std::to_string(t));
    b.add_text(kKeywords, t % 2 ? "retrieval" : "indexing");
    std::string body = "body";
    // This condition is repeated as the expected set of the "common" search below.
    if (t % 3 == 0 || t >= 1500) body += " common";
    if (t == 7) body += " \xC4rger";   // capital A-umlaut folds to a
    if (t == 8) body += " \xE4rger";   // small a-umlaut stays
    // The 50-byte run of 'q' is found whole but not as a 49-byte query, so a word of this length
    // is indexed and matched whole.
    if (t == 9) body += " pneumonoultramicroscopicsilicovolcanoconiosis " + std::string(50, 'q');
    if (t == 10) body += " (see e-mail, pi=3.14).";
    b.add_text(0, body);
    // Text t holds pages 10t to 10t+9. So page 12345 belongs to text 1234, page 10 belongs to text
    // 1, and page 9 belongs to no text.
    for (std::uint32_t p = 10 * t; p < 10 * t + 10; ++p) b.add_page(p);
    b.set_date(1998, 3, static_cast<int>(t % 28 + 1));
    b.set_stored("<p>Paper " + std::to_string(t) + "</p>");
    c.texts.push_back(b.finish());
  }
  return c;
}

class EngineRoundTrip : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ::setenv("ROUND", (dir_.path() / "scratch").c_str(), 1);
    IndexLayout layout;
    // With a 48-record limit, a list such as "body" across 2000 texts must chain over many
    // entries.
    layout.record_limit = 48;  // long lists chain across many entries
    if (GetParam()) {          // and pages go to sub-files
      layout.page_bytes = 2048;
      layout.top_directory_limit = 4;
      layout.subfile_directory_limit = 16;
    }
    auto writers = complete_textbase_writers();
    const BuildResult r = write_textbase(corpus_, (dir_.path() / "tb").string(), writers, layout);
    ASSERT_TRUE(r.ok) << r.error;
    // The sub-file layout must actually produce a sub-file, or that parameter would repeat the
    // plain layout.
    if (GetParam()) {
      ASSERT_TRUE(std::filesystem::exists(dir_.path() / "tb" / "INDEX" / "WRDTXT01.QRN"));
    }
    const std::string definition = (dir_.path() / "tb" / definition_file_name(corpus_)).string();
    const VELT_CALLBACKS none = velt::no_callbacks_record();
    ASSERT_EQ(1, velt::engine_init(definition.c_str(), &none, (dir_.str() + "/tb/").c_str()));
    ASSERT_EQ(0, velt::report_counts().textbase_errors);
  }
  void TearDown() override {
    velt::engine_uninit(velt::kTextbaseHandle);
    ::unsetenv("ROUND");
  }
  Texts search(const char* query, std::uint8_t field = 0) {
    // Text numbers are copied out before the list is destroyed, so the returned set stays valid.
    const VELT_RESULTLIST list = VELT_search(1, query, field);
    Texts texts;
    for (std::int32_t i = 0; i < VELT_countresults(list); ++i) texts.insert(VELT_gettextno(list, i));
    VELT_resultlist_destroy(list);
    return texts;
  }
  // Builds an expected set by testing each text number from 1 to text_count against pred.
  Texts where(auto pred) const {
    Texts out;
    for (std::uint32_t t = 1; t <= corpus_.text_count(); ++t)
      if (pred(t)) out.insert(t);
    return out;
  }

  koru::testing::TempDir dir_;
  const Corpus corpus_ = roundtrip_corpus();
};

TEST_P(EngineRoundTrip, WordsFieldsAndChains) {
  EXPECT_EQ(search("common"), where([](std::uint32_t t) { return t % 3 == 0 || t >= 1500; }));
  EXPECT_EQ(search("body").size(), 2000u);
  EXPECT_EQ(search("t1234"), Texts{1234});
  // Naming the field by its search name in the query gives the same result as passing its number.
  EXPECT_EQ(search("title:t1234"), Texts{1234});
  EXPECT_EQ(search("t1234", kTitle), Texts{1234});
  EXPECT_TRUE(search("body", kTitle).empty());
  EXPECT_EQ(search("retrieval", kKeywords), where([](std::uint32_t t) { return t % 2 == 1; }));
  EXPECT_EQ(search("kw:indexing").size(), 1000u);
  // The capital in the query folds just as text 7's word did, while the small umlaut stays
  // distinct and matches only text 8.
  EXPECT_EQ(search("\xC4RGER"), Texts{7});
  EXPECT_EQ(search("\xE4rger"), Texts{8});
  EXPECT_EQ(search("Pneumonoultramicroscopicsilicovolcanoconiosis"), Texts{9});
  EXPECT_EQ(search(std::string(50, 'q').c_str()), Texts{9});
  EXPECT_TRUE(search(std::string(49, 'q').c_str()).empty());
  // Compounds are found whole, as a query keeps them, and by their parts.
  EXPECT_EQ(search("e-mail"), Texts{10});
  EXPECT_EQ(search("mail"), Texts{10});
  EXPECT_EQ(search("3.14"), Texts{10});
  EXPECT_EQ(search("pi=3.14"), Texts{10});
  // Every text contains "body", so excluding it leaves nothing.
  EXPECT_EQ(search("paper common not body"), Texts{});
  EXPECT_TRUE(search("absent").empty());
}

TEST_P(EngineRoundTrip, WildcardsInTheirFields) {
  EXPECT_EQ(search("t199?", kTitle), where([](std::uint32_t t) { return t >= 1990 && t <= 1999; }));
  // '!' matches zero or one character: t1 plus t10 to t19, but not t100.
  EXPECT_EQ(search("t1!", kTitle), (Texts{1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
  EXPECT_TRUE(search("t1*", kKeywords).empty());  // no WILDCARD rule there
}

TEST_P(EngineRoundTrip, PageNumbersAndDates) {
  EXPECT_EQ(search("12345", kPages), Texts{1234});
  EXPECT_EQ(search("10", kPages), Texts{1});
  EXPECT_TRUE(search("9", kPages).empty());
  // Dates are written day/month/year; day 5 of March 1998 is held by every text with t % 28 + 1 ==
  // 5.
  EXPECT_EQ(search("5/3/98", kDate), where([](std::uint32_t t) { return t % 28 + 1 == 5; }));
  EXPECT_EQ(search("5/3/1998-7/3/1998", kDate),
            where([](std::uint32_t t) { return t % 28 + 1 >= 5 && t % 28 + 1 <= 7; }));
}

// Names each instantiation after its layout, so a failure shows which layout broke.
INSTANTIATE_TEST_SUITE_P(Layouts, EngineRoundTrip, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SubFiles" : "WordText"; });

}  // namespace
}  // namespace koru::indexer
