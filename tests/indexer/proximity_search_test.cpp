// Proximity by word, sentence and paragraph, searched by the engine on a
// textbase written by the indexer: the positional index and the unit files
// must agree with the dictionary the engine looks the words up in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "koru/indexer/text_builder.h"
#include "koru/indexer/text_side_writers.h"
#include "report.h"
#include "startup.h"
#include "temp_dir.h"
#include "velt/velt.h"

namespace koru::indexer {
namespace {

using koru::testing::TempDir;

// One text: runs of body text, "|" ending a paragraph; an optional title.
struct Sample {
  const char* title;
  std::vector<const char*> paragraphs;
};

Corpus proximity_corpus() {
  Corpus c;
  c.name = "PROX";
  c.fields.define(1, {true, velt::kRuleProximity, "Title", "", {}});
  c.fields.define(2, {true, velt::kRuleProximity, "Body", "", {}});
  const Sample samples[] = {
      {"", {"alpha beta gamma."}},                   // 1: neighbours in a sentence
      {"", {"alpha gamma. beta delta."}},            // 2: neighbouring sentences
      {"", {"alpha gamma.", "beta delta."}},         // 3: neighbouring paragraphs
      {"", {"alpha x x x x x beta."}},               // 4: six words apart
      {"", {"beta alpha."}},                         // 5: the other order
      {"alpha", {"beta gamma."}},                    // 6: title and body
      {"", {"gamma delta."}},                        // 7: neither
      {"", {"alpha one. two. beta three."}},         // 8: two sentence ends between
  };
  for (const Sample& s : samples) {
    TextBuilder b(c.fields);
    if (*s.title) b.add_text(1, s.title);
    for (const char* p : s.paragraphs) {
      b.add_text(2, p);
      b.end_paragraph();
    }
    b.set_stored(std::string("<p>") + s.title + "</p>");
    c.texts.push_back(b.finish());
  }
  return c;
}

class ProximitySearch : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("PROX", (dir_.path() / "scratch").c_str(), 1);
    const Corpus c = proximity_corpus();
    auto writers = complete_textbase_writers();
    const BuildResult r = write_textbase(c, (dir_.path() / "tb").string(), writers);
    ASSERT_TRUE(r.ok) << r.error;
    const std::string definition = (dir_.path() / "tb" / definition_file_name(c)).string();
    const VELT_CALLBACKS none = velt::no_callbacks_record();
    ASSERT_EQ(1, velt::engine_init(definition.c_str(), &none, (dir_.str() + "/tb/").c_str()));
    ASSERT_EQ(0, velt::report_counts().textbase_errors);
  }
  void TearDown() override {
    velt::engine_uninit(velt::kTextbaseHandle);
    ::unsetenv("PROX");
  }
  std::set<std::uint32_t> search(const char* query, std::uint8_t field = 0) {
    const VELT_RESULTLIST list = VELT_search(1, query, field);
    std::set<std::uint32_t> texts;
    for (std::int32_t i = 0; i < VELT_countresults(list); ++i) texts.insert(VELT_gettextno(list, i));
    VELT_resultlist_destroy(list);
    return texts;
  }
  TempDir dir_;
};

TEST_F(ProximitySearch, WordsSentencesAndParagraphs) {
  struct Case {
    const char* query;
    std::set<std::uint32_t> texts;
  };
  const Case cases[] = {
      {"alpha", {1, 2, 3, 4, 5, 6, 8}},
      {"alpha /1w beta", {1, 5}},
      {"alpha /+1w beta", {1}},
      {"alpha /5w beta", {1, 5}},
      {"alpha /6w beta", {1, 4, 5}},
      {"alpha /0s beta", {1, 4, 5}},
      {"alpha /1s beta", {1, 2, 3, 4, 5, 6}},
      {"alpha /2s beta", {1, 2, 3, 4, 5, 6, 8}},
      {"alpha /0p beta", {1, 2, 4, 5, 8}},
      {"alpha /1p beta", {1, 2, 3, 4, 5, 6, 8}},
      // Wildcard sides are merged from the occurrence lists of their words.
      {"alph* /0s beta", {1, 4, 5}},
      {"alpha /1w ?eta", {1, 5}},
      {"g?mma /0s d*", {7}},
      {"g?mma /1s d*", {2, 3, 7}},
  };
  for (const Case& k : cases) EXPECT_EQ(k.texts, search(k.query)) << k.query;
}

TEST_F(ProximitySearch, WithinOneField) {
  EXPECT_EQ((std::set<std::uint32_t>{1, 2, 3, 4, 5}), search("alpha /1s beta", 2));
  EXPECT_EQ((std::set<std::uint32_t>{1, 2, 4, 5, 8}), search("alpha /0p beta", 2));
  EXPECT_EQ((std::set<std::uint32_t>{6}), search("alpha", 1));
}

}  // namespace
}  // namespace koru::indexer
