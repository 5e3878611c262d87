// A textbase of 40,000 short texts written by the indexer and read back
// through the engine: word lookups over dense and sparse posting lists,
// boolean and proximity searches, titles, stored texts and page numbers,
// each checked against what the generated texts hold by construction.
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

// Text numbers run from 1 to kTexts. kPages is the field given the page role.
constexpr std::uint32_t kTexts = 40000;
constexpr int kPages = 3;

// Text t reads "alpha<t%7> beta<t%13> gamma<t%101> delta<t%1009>", in that
// order, within one sentence; its title is "Text t" and it starts at page t.
std::string body_of(std::uint32_t t) {
  // The four moduli give posting lists from dense to sparse: alpha words are in about 5714 texts
  // each, delta words in about 40. Text 500, for example, reads "alpha3 beta6 gamma96 delta500".
  return "alpha" + std::to_string(t % 7) + " beta" + std::to_string(t % 13) + " gamma" +
         std::to_string(t % 101) + " delta" + std::to_string(t % 1009);
}

// The plain function pointer admits only captureless lambdas, which is why a and b are passed
// through.
Texts texts_where(bool (*holds)(std::uint32_t, int, int), int a, int b) {
  Texts out;
  for (std::uint32_t t = 1; t <= kTexts; ++t)
    if (holds(t, a, b)) out.insert(t);
  return out;
}

class LargeCorpusRoundTrip : public ::testing::Test {
 public:
  // The textbase is written and opened once for the whole suite. The tests only search it, and
  // TearDownTestSuite closes it and deletes the directory.
  static void SetUpTestSuite() {
    s_dir = new testing::TempDir;
    ::setenv("LARGE", (s_dir->path() / "scratch").c_str(), 1);
    Corpus c;
    c.name = "LARGE";
    c.fields.define(kPages, {true, 0, "Pages", "pages", {}});
    // Giving the field the page role is what makes each text's add_page value searchable in
    // kPages.
    c.fields.set_role(velt::kRolePage, kPages);
    TextBuilder b(c.fields);
    for (std::uint32_t t = 1; t <= kTexts; ++t) {
      const std::string body = body_of(t);
      b.set_title("Text " + std::to_string(t));
      b.add_text(0, body);
      b.end_sentence();
      b.end_paragraph();
      b.add_page(t);
      b.set_stored(body);
      c.texts.push_back(b.finish());
    }
    auto writers = complete_textbase_writers();
    const BuildResult r = write_textbase(c, (s_dir->path() / "tb").string(), writers);
    ASSERT_TRUE(r.ok) << r.error;
    const std::string definition = (s_dir->path() / "tb" / definition_file_name(c)).string();
    const VELT_CALLBACKS none = velt::no_callbacks_record();
    ASSERT_EQ(1, velt::engine_init(definition.c_str(), &none, (s_dir->str() + "/tb/").c_str()));
    // Opening the textbase must report no textbase errors.
    ASSERT_EQ(0, velt::report_counts().textbase_errors);
  }
  static void TearDownTestSuite() {
    velt::engine_uninit(velt::kTextbaseHandle);
    ::unsetenv("LARGE");
    delete s_dir;
  }

 protected:
  static Texts search(const std::string& query, std::uint8_t field = 0) {
    const VELT_RESULTLIST list = VELT_search(1, query.c_str(), field);
    Texts out;
    for (std::int32_t i = 0; i < VELT_countresults(list); ++i) out.insert(VELT_gettextno(list, i));
    // Only a positive list handle is destroyed.
    if (list > 0) VELT_resultlist_destroy(list);
    return out;
  }
  static testing::TempDir* s_dir;
};

testing::TempDir* LargeCorpusRoundTrip::s_dir = nullptr;

TEST_F(LargeCorpusRoundTrip, WordsFromDenseToSparseFindExactlyTheirTexts) {
  struct Case {
    const char* prefix;
    int modulus;
  };
  for (const Case& c : {Case{"alpha", 7}, Case{"beta", 13}, Case{"gamma", 101}, Case{"delta", 1009}}) {
    // Residues 0, 1 and modulus - 1 test both ends of each range.
    for (int r : {0, 1, c.modulus - 1}) {
      const std::string word = c.prefix + std::to_string(r);
      const Texts expected = texts_where(
          [](std::uint32_t t, int m, int rest) { return static_cast<int>(t % static_cast<std::uint32_t>(m)) == rest; },
          c.modulus, r);
      EXPECT_EQ(search(word), expected) << word;
    }
  }
}

TEST_F(LargeCorpusRoundTrip, BooleanAndProximitySearchesMatchTheTexts) {
  // Texts with t % 7 == 3 and t % 13 == 5 are those with t % 91 == 31, so 31, 122 and so on.
  const Texts both = texts_where([](std::uint32_t t, int a, int b) { return t % 7 == unsigned(a) && t % 13 == unsigned(b); }, 3, 5);
  EXPECT_EQ(search("alpha3 and beta5"), both);
  // alpha and beta stand next to each other in every text, so a proximity of 5 words finds the
  // same texts as and.
  EXPECT_EQ(search("alpha3 /5w beta5"), both) << "the two words stand next to each other";
  const Texts either = texts_where([](std::uint32_t t, int a, int b) { return t % 101 == unsigned(a) || t % 1009 == unsigned(b); }, 7, 11);
  EXPECT_EQ(search("gamma7 or delta11"), either);
  const Texts without = texts_where([](std::uint32_t t, int a, int b) { return t % 7 == unsigned(a) && t % 13 != unsigned(b); }, 2, 4);
  EXPECT_EQ(search("alpha2 not beta4"), without);
}

TEST_F(LargeCorpusRoundTrip, TitlesTextsAndPagesReadBack) {
  const VELT_RESULTLIST list = VELT_search(1, "delta500", 0);  // texts 500, 1509, ...
  ASSERT_GT(VELT_countresults(list), 30);
  for (std::int32_t i = 0; i < VELT_countresults(list); ++i) {
    const std::uint32_t t = VELT_gettextno(list, i);
    // Every hit must really hold delta500.
    ASSERT_EQ(t % 1009, 500u);
    char title[128] = {};
    ASSERT_TRUE(VELT_gettitle(list, i, title, sizeof title)) << t;
    EXPECT_EQ(std::string(title), "Text " + std::to_string(t));
    VELT_TEXT text = VELT_text_load(1, t, list);
    ASSERT_NE(text, nullptr) << t;
    const char* page = VELT_text_getrawtext(text, 0);
    ASSERT_NE(page, nullptr);
    // The stored page must contain the body exactly as it was given to set_stored.
    EXPECT_NE(std::string(page).find(body_of(t)), std::string::npos) << t;
    VELT_text_discard(text);
  }
  VELT_resultlist_destroy(list);
  // The page numbers cover both ends of the range and either side of 4096.
  for (std::uint32_t page : {1u, 4096u, 4097u, 39999u, 40000u})
    EXPECT_EQ(search(std::to_string(page), kPages), Texts{page}) << page;
}

}  // namespace
}  // namespace koru::indexer
