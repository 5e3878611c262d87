// Texts, titles and entries written by the indexer and read back by the
// engine's text records, title and entry lookups; and hits of a search
// marked in the stored texts the indexer composed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bitmap.h"
#include "koru/indexer/stored_text.h"
#include "koru/indexer/text_builder.h"
#include "koru/indexer/text_file_writer.h"
#include "koru/indexer/text_side_writers.h"
#include "report.h"
#include "result_list.h"
#include "startup.h"
#include "temp_dir.h"
#include "velt/velt.h"

namespace koru::indexer {
namespace {

using koru::testing::TempDir;

// Each test builds its own corpus into a textbase under a temporary folder and starts the engine
// on it; TearDown shuts the engine down and removes the environment variable that build set.
class TextReading : public ::testing::Test {
 protected:
  void TearDown() override {
    velt::engine_uninit(velt::kTextbaseHandle);
    ::unsetenv(name_.c_str());
  }
  // The environment variable named after the corpus points at a scratch folder; it is set before
  // the textbase is written and the engine starts. engine_init must return 1 for the tests to go
  // on.
  void build(const Corpus& c) {
    name_ = c.name;
    ::setenv(name_.c_str(), (dir_.path() / "scratch").c_str(), 1);
    auto writers = complete_textbase_writers();
    const BuildResult r = write_textbase(c, (dir_.path() / "tb").string(), writers);
    ASSERT_TRUE(r.ok) << r.error;
    const std::string definition = (dir_.path() / "tb" / definition_file_name(c)).string();
    const VELT_CALLBACKS none = velt::no_callbacks_record();
    ASSERT_EQ(1, velt::engine_init(definition.c_str(), &none, (dir_.str() + "/tb/").c_str()));
  }
  // A list of texts 1..N.
  static std::int32_t all_texts(std::uint32_t n) {
    // Bits 1..n are set in a fresh bitmap, which is registered as a result list; the returned
    // handle is what the title and entry lookups take.
    velt::Bitmap* b = velt::bitmap_new();
    for (std::uint32_t t = 1; t <= n; ++t) velt::bitmap_set(b, t);
    return velt::resultlist_register(velt::kTextbaseHandle, b, nullptr);
  }
  static std::string pages_of(VELT_TEXT text) {
    std::string all;
    // Pages are read from 0 upward until one does not exist, so the result is the whole text as
    // the engine pages it.
    for (std::int32_t n = 0; VELT_text_page_exists(text, n); ++n) all += VELT_text_getrawtext(text, n);
    return all;
  }
  TempDir dir_;
  std::string name_;
};

// A tag starts every STEP bytes and the string is then cut to SIZE, so the last tag may be
// partial. For example, tagged(10, 5, 'x') gives "<p>xx<p>xx".
std::string tagged(std::size_t size, std::size_t step, char fill) {
  std::string s;
  while (s.size() < size) s += "<p>" + std::string(step - 3, fill);
  s.resize(size);
  return s;
}

TEST_F(TextReading, TextsTitlesAndEntriesComeBackAsWritten) {
  Corpus c;
  c.name = "READ";
  c.fields.define(1, {true, 0, "Body", "", {}});
  c.texts.resize(4100);
  for (std::size_t i = 0; i < c.texts.size(); ++i) {
    Text& t = c.texts[i];
    t.stored = "<t>" + std::to_string(i + 1) + "</t>";
    t.title = "Title " + std::to_string(i + 1);
    if (i % 3 == 0) t.entry = "Author " + std::to_string(100000 + i);
  }
  // Text 1 holds 200,000 bytes with a tag every 997 bytes, so it spans several pages.
  c.texts[0].stored = tagged(200000, 997, 'x');   // several pages
  c.texts[1].title = std::string(200, 'T');        // cut at 126
  c.texts[4095].stored = tagged(70000, 3000, 'y');  // text 4096: the second file
  c.texts[4].entry = "Author 100003 and others";   // shares a prefix with text 4
  build(c);

  // These texts sit at both ends of the corpus and on each side of text 4096.
  for (std::uint32_t t : {1u, 2u, 3u, 4095u, 4096u, 4097u, 4100u}) {
    VELT_TEXT text = VELT_text_load(1, t, VELT_RESULTLIST_NEUTRAL);
    ASSERT_NE(nullptr, text) << t;
    const std::string& stored = c.texts[t - 1].stored;
    // Only the prefix that readable_text_length allows is expected back, not the whole stored
    // string.
    EXPECT_EQ(stored.substr(0, readable_text_length(stored)), pages_of(text)) << t;
    VELT_text_discard(text);
  }
  // The corpus has 4100 texts, so text 4101 does not load.
  EXPECT_EQ(nullptr, VELT_text_load(1, 4101, VELT_RESULTLIST_NEUTRAL));

  const std::int32_t list = all_texts(c.text_count());
  char buffer[256];
  // Index i in the list names text i+1, which is why it is compared with texts[i].
  for (std::int32_t i : {0, 1, 2, 1000, 4095, 4099}) {
    ASSERT_EQ(1, VELT_gettitle(list, i, buffer, sizeof buffer)) << i;
    EXPECT_EQ(c.texts[static_cast<std::size_t>(i)].title.substr(0, 126), buffer) << i;
  }
  // Walking upward, entry lookups continue from the previous one.
  for (std::int32_t i = 0; i < 600; ++i) {
    const std::string& entry = c.texts[static_cast<std::size_t>(i)].entry;
    // An empty entry makes the lookup return 0, and the buffer is then not checked.
    EXPECT_EQ(entry.empty() ? 0 : 1, VELT_getentry(list, i, buffer, sizeof buffer)) << i;
    if (!entry.empty()) {
      EXPECT_EQ(entry, buffer) << i;
    }
  }
  VELT_resultlist_destroy(list);
}

// The marked runs of page 0 of text T for QUERY, as strings.
std::vector<std::string> hits(std::uint32_t t, const char* query, std::uint8_t field = 0) {
  const std::int32_t list = VELT_search(1, query, field);
  // Loading the text with the search's list is what gives it highlights.
  VELT_TEXT text = VELT_text_load(1, t, list);
  VELT_resultlist_destroy(list);
  if (text == nullptr) return {"<no text>"};
  const std::string page = VELT_text_getrawtext(text, 0);
  VELT_CONTEXT c = VELT_text_getcontext(text, 0);
  std::vector<std::string> out;
  std::uint16_t start = 0, end = 0;
  // Each search for a highlight starts at the end of the previous one, so the marks come out in
  // text order.
  for (std::uint16_t p = 0; VELT_context_next_highlight(c, p, &start, &end); p = end)
    out.push_back(page.substr(start, end - start));
  VELT_context_free(c);
  VELT_text_discard(text);
  return out;
}

TEST_F(TextReading, SearchHitsAreMarkedInTheStoredTexts) {
  Corpus c;
  c.name = "MARK";
  c.fields.define(1, {true, velt::kRuleProximity, "Title", "", {}});
  c.fields.define(2, {true, velt::kRuleProximity | velt::kRuleWildcard, "Body", "", {}});
  // Each text: a title, then body sentences ("|" ends a paragraph).
  const std::pair<const char*, std::vector<const char*>> samples[] = {
      {"alpha", {"alpha beta gamma.", "delta alphabet."}},
      {"", {"alpha gamma.", "beta delta."}},
      {"", {"beta one alpha. processes proceed."}},
      {"", {"alpha only."}},
  };
  // The indexed text and the stored text are built side by side, with the same field switches,
  // sentence ends and paragraph ends. This keeps the marks in the stored bytes in line with the
  // positions the index records.
  for (const auto& [title, sentences] : samples) {
    TextBuilder b(c.fields);
    StoredText s;
    s.append("<html>");
    if (*title) {
      b.add_text(1, title);
      s.field(1);
      s.append(title);
      s.append(" ");
    }
    for (const char* sentence : sentences) {
      b.add_text(2, sentence);
      b.end_sentence();
      b.end_paragraph();
      s.field(2);
      s.append(sentence);
      s.sentence_end();
      s.paragraph();
      s.append(" ");
    }
    s.field(0);
    s.append("</html>");
    b.set_stored(s.take());
    c.texts.push_back(b.finish());
  }
  build(c);

  using Words = std::vector<std::string>;
  // Text 1 has alpha in its title and in its body; limiting the search to field 1 keeps only the
  // mark in the title.
  EXPECT_EQ((Words{"alpha", "alpha"}), hits(1, "alpha"));
  EXPECT_EQ((Words{"alpha"}), hits(1, "alpha", 1));
  EXPECT_EQ((Words{"alpha", "beta"}), hits(1, "alpha /1w beta"));
  // In text 3, beta comes two words before alpha, so beta is marked first.
  EXPECT_EQ((Words{"beta", "alpha"}), hits(3, "alpha /2w beta"));
  // The wildcard also matches alphabet in the second paragraph.
  EXPECT_EQ((Words{"alpha", "alpha", "alphabet"}), hits(1, "alpha*"));
  EXPECT_EQ((Words{"processes", "proceed"}), hits(3, "proc*"));
  // The search finds text 2 for /1p (neighbouring paragraphs); marking
  // allows one paragraph boundary fewer than written, so it marks nothing.
  EXPECT_EQ((Words{}), hits(2, "alpha /1p beta"));
  EXPECT_EQ((Words{"alpha", "beta"}), hits(2, "alpha /2p beta"));
  // Terms after NOT never reach the contents list.
  EXPECT_EQ((Words{"alpha", "alpha"}), hits(1, "alpha not beta"));
}

}  // namespace
}  // namespace koru::indexer
