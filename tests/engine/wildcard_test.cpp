// Wildcard expansion over the word list of indexer-written textbases: the
// pattern summary and matcher, the words found against an independent
// backtracking oracle, the selection callback with its remembered
// choices and cancel state, the 150-word limit, and fields without the
// WILDCARD rule.
#include "wildcard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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

// The scratch and spill files stay in the folder of the first start-up of
// the process, so it must outlive every test.
const std::string& scratch_folder() {
  static const koru::testing::TempDir dir;
  static const std::string path = dir.str();
  return path;
}

using koru::indexer::Corpus;
using koru::indexer::TextBuilder;
using Texts = std::set<std::uint32_t>;

constexpr int kTitle = 1, kBody = 2;

// What the selection callback saw and does.
struct Host {
  int calls = 0;
  std::string word;
  std::vector<std::string> seen;  // candidates as handed over
  std::string unselect;           // a word to take out of the selection
  bool cancel = false;
};
Host g_host;

std::uint8_t select_words(const char* word, char** candidates) {
  ++g_host.calls;
  g_host.word = word;
  g_host.seen.clear();
  for (char** c = candidates; *c != nullptr; ++c) {
    g_host.seen.emplace_back(*c);
    if (g_host.unselect == *c + 2) (*c)[0] = ' ';
  }
  return g_host.cancel ? 0 : 1;
}

class Wildcard : public ::testing::Test {
 protected:
  void SetUp() override {
    g_host = Host{};
    velt::wild_forget_selections();
    velt::wild_clear_state();
    velt::report_reset();
  }
  void open(const Corpus& c, bool with_callback) {
    corpus_ = c;
    ::setenv(c.name.c_str(), scratch_folder().c_str(), 1);
    auto writers = koru::indexer::complete_textbase_writers();
    if (started_) velt::engine_uninit(velt::kTextbaseHandle);
    const auto r = koru::indexer::write_textbase(c, (dir_.path() / "tb").string(), writers);
    ASSERT_TRUE(r.ok) << r.error;
    const std::string def =
        (dir_.path() / "tb" / koru::indexer::definition_file_name(c)).string();
    // The word list's tables of an earlier textbase of this process must
    // not be taken for this one's.
    velt::dict_unload_tables();
    VELT_CALLBACKS record = velt::no_callbacks_record();
    if (with_callback) record.wild_select = &select_words;
    ASSERT_EQ(1, velt::engine_init(def.c_str(), &record, (dir_.str() + "/tb/").c_str()));
    started_ = true;
  }
  void TearDown() override {
    velt::engine_uninit(velt::kTextbaseHandle);
    ::unsetenv(corpus_.name.c_str());
  }
  Texts search(const std::string& query, std::uint8_t field = 0) {
    const VELT_RESULTLIST list = VELT_search(1, query.c_str(), field);
    Texts out;
    for (std::int32_t i = 0; i < VELT_countresults(list); ++i) out.insert(VELT_gettextno(list, i));
    VELT_resultlist_destroy(list);
    return out;
  }
  // Texts with a word matching PATTERN (field 0: any), by backtracking.
  Texts oracle(const std::string& pattern, int field = 0) const {
    Texts out;
    for (std::uint32_t t = 1; t <= corpus_.text_count(); ++t)
      for (const auto& w : corpus_.texts[t - 1].words)
        if (const std::string form(corpus_.texts[t - 1].form(w));
            form.size() <= 20 && (field == 0 || w.field == field) && glob(form.c_str(), pattern.c_str()))
          out.insert(t);
    return out;
  }
  static bool glob(const char* w, const char* p) {
    if (*p == '\0') return *w == '\0';
    if (*p == '*') return glob(w, p + 1) || (*w != '\0' && glob(w + 1, p));
    if (*p == '!') return glob(w, p + 1) || (*w != '\0' && glob(w + 1, p + 1));
    if (*p == '?') return *w != '\0' && glob(w + 1, p + 1);
    return *w == *p && glob(w + 1, p + 1);
  }

  koru::testing::TempDir dir_;
  Corpus corpus_;
  bool started_ = false;
};

Corpus numbered_words(int n, const char* prefix);

Corpus word_corpus() {
  Corpus c;
  c.name = "WILD";
  c.fields.define(kTitle, {true, velt::kRuleWildcard, "Title", "title", {}});
  c.fields.define(kBody, {true, 0, "Body", "body", {}});
  const char* texts[][2] = {
      {"woman", "colour of the sea"},
      {"women", "color and colr"},
      {"womyn wombat", "colouur zebra"},
      {"tower", "abcdefghijklmnopqrstu woman"},
      {"", "colors zeal amazement"},
      {"zebra", "womb"},
  };
  for (auto& t : texts) {
    TextBuilder b(c.fields);
    b.add_text(kTitle, t[0]);
    b.add_text(kBody, t[1]);
    c.texts.push_back(b.finish());
  }
  return c;
}

TEST(WildcardPattern, Summary) {
  struct Case {
    const char* pattern;
    std::size_t least, greatest;
    const char* anchor;
    std::size_t fixed_before, fixed_after;
  };
  const Case cases[] = {
      {"wom?n", 5, 5, "wom", 0, 2},
      {"colo!r", 5, 6, "colo", 0, 1},
      {"*", 1, 20, "", 0, 0},
      {"?ab*cde!", 6, 20, "cde", 3, 0},
      {"abcdefghijklmnopqrstu*", 21, 20, "abcdefghijklmnopqrstu", 0, 0},
  };
  for (const Case& k : cases) {
    const velt::PatternSummary s = velt::pattern_summary(k.pattern);
    EXPECT_EQ(s.least, k.least) << k.pattern;
    EXPECT_EQ(s.greatest, k.greatest) << k.pattern;
    EXPECT_EQ(s.anchor, k.anchor) << k.pattern;
    EXPECT_EQ(s.fixed_before, k.fixed_before) << k.pattern;
    EXPECT_EQ(s.fixed_after, k.fixed_after) << k.pattern;
  }
  EXPECT_EQ(velt::pattern_summary("w?m*z").greatest_char, static_cast<unsigned>('z'));
  EXPECT_EQ(velt::pattern_summary("b?d").least_char, static_cast<unsigned>('b'));
  EXPECT_FALSE(velt::pattern_summary("x1*").literals_in_range);
}

TEST(WildcardPattern, Matcher) {
  struct Case {
    const char* record;
    const char* pattern;
    bool match;
  };
  const Case cases[] = {
      {"woman", "wom?n", true},  {"womn", "wom?n", false},   {"color", "colo!r", true},
      {"colour", "colo!r", true}, {"colouur", "colo!r", false}, {"colors", "colo!r", false},
      {"abc", "*", true},        {"abc", "a*", true},         {"abc", "*c", true},
      {"abc", "*b", false},      {"abcbc", "a*bc", true},     {"ab", "ab!!", true},
      {"abxy", "ab!!", true},    {"abxyz", "ab!!", false},    {"ab", "a?b", false},
      {"aXb", "a!b", true},      {"ab", "a!b", true},         {"a", "?", true},
  };
  for (const Case& k : cases)
    EXPECT_EQ(velt::wild_match(k.record, k.pattern), k.match) << k.record << " " << k.pattern;
}

TEST_F(Wildcard, WordsFoundMatchTheOracle) {
  open(word_corpus(), false);
  for (const char* p : {"wom?n", "colo!r", "wom*", "*a", "col*r", "?e*", "z*", "*m*t", "co!!r*"}) {
    const Texts want = oracle(p);
    EXPECT_FALSE(want.empty()) << p;
    EXPECT_EQ(search(p), want) << p;
    EXPECT_EQ(search(std::string("title:") + p), oracle(p, kTitle)) << p;
  }
  EXPECT_EQ(search("wom* and not women"), [&] {
    Texts t = oracle("wom*");
    t.erase(2);
    return t;
  }());
  // Only fields with the WILDCARD rule are searched by pattern.
  EXPECT_EQ(0, VELT_search(1, "body:wom*", 0));
  EXPECT_EQ(0, VELT_search(1, "wom*", kBody));
  // The wildcard section holds words of up to 20 characters.
  EXPECT_EQ(search("abcdefghijklmnopqrstu"), Texts{4});
  EXPECT_EQ(0, VELT_search(1, "abcdefghijklmnopqrstu*", 0));
}

TEST_F(Wildcard, CallbackChoosesAndIsRemembered) {
  open(word_corpus(), true);
  g_host.unselect = "women";
  EXPECT_EQ(search("wom?n"), (Texts{1, 3, 4}));
  EXPECT_EQ(g_host.calls, 1);
  EXPECT_EQ(g_host.word, "wom?n");
  const std::vector<std::string> all = {"\xFB woman", "\xFB women", "\xFB womyn"};
  EXPECT_EQ(std::multiset<std::string>(g_host.seen.begin(), g_host.seen.end()),
            std::multiset<std::string>(all.begin(), all.end()));
  EXPECT_FALSE(VELT_wild_cancelled());

  // Asked again, the host is shown the earlier choice.
  g_host.unselect.clear();
  EXPECT_EQ(search("wom?n"), (Texts{1, 3, 4}));
  EXPECT_EQ(g_host.calls, 2);
  EXPECT_EQ(std::count(g_host.seen.begin(), g_host.seen.end(), std::string("  women")), 1);
  // In another field it is a new question.
  search("title:wom?n");
  EXPECT_EQ(std::count(g_host.seen.begin(), g_host.seen.end(), std::string("  women")), 0);
}

TEST_F(Wildcard, ChoiceAppliesOnlyToTheWordsShown) {
  open(numbered_words(5, "w"), true);
  g_host.unselect = "w001";
  EXPECT_EQ(search("w*"), (Texts{1, 3, 4, 5}));
  // Another textbase offers other words for the same pattern: only the word
  // that was taken out stays out.
  Corpus other = numbered_words(8, "w");
  other.name = "OTHER";
  g_host.unselect.clear();
  open(other, true);
  EXPECT_EQ(search("w*"), (Texts{1, 3, 4, 5, 6, 7, 8}));
}

TEST_F(Wildcard, CancelDropsEveryWordUntilCleared) {
  open(word_corpus(), true);
  g_host.cancel = true;
  EXPECT_EQ(0, VELT_search(1, "wom*", 0));
  EXPECT_TRUE(VELT_wild_cancelled());
  EXPECT_EQ(search("wom* or zebra"), search("zebra")) << "the word matches nothing";
  VELT_clear_wild_state();
  EXPECT_FALSE(VELT_wild_cancelled());
  g_host.cancel = true;
  search("col*");
  EXPECT_TRUE(VELT_wild_cancelled());
  g_host.cancel = false;
  EXPECT_EQ(search("col*"), oracle("col*"));
  EXPECT_FALSE(VELT_wild_cancelled()) << "a selection that goes on clears the state";
}

// Words w000..w(N-1), one per text.
Corpus numbered_words(int n, const char* prefix) {
  Corpus c;
  c.name = "MANY";
  for (int i = 0; i < n; ++i) {
    char word[16];
    std::snprintf(word, sizeof word, "%s%03d", prefix, i);
    TextBuilder b(c.fields);
    b.add_text(0, word);
    c.texts.push_back(b.finish());
  }
  return c;
}

TEST_F(Wildcard, AtMost150WordsAreTaken) {
  open(numbered_words(200, "w"), true);
  EXPECT_EQ(search("w*").size(), 150u);
  EXPECT_EQ(g_host.seen.size(), 150u);
  EXPECT_EQ(velt::report_counts().last_error_text, velt::kErrorTooManyWords);
  velt::report_reset();
  EXPECT_EQ(search("w1*").size(), 100u);
  EXPECT_EQ(search("w0*  or w1?? or w19?").size(), 200u);
  EXPECT_EQ(velt::report_counts().error_texts, 0) << "no pattern above passed the limit";
  EXPECT_EQ(search("*").size(), 150u) << "a lone star scans every length";
}

TEST_F(Wildcard, LeadingLettersFindWhatTheScanFindsInItsOrder) {
  // A pattern with two leading literals looks only at the words that start
  // with them; one with a leading "?" scans every length. Over 208 words of
  // three lengths and three buckets both must offer the same words in the
  // same order and keep the same first 150 at the limit.
  Corpus c;
  c.name = "LEAD";
  for (int i = 0; i < 208; ++i) {
    const std::string word = std::string("wx") + static_cast<char>('a' + i % 26) +
                             std::string(static_cast<std::size_t>(i % 3), '9') +
                             std::to_string(i / 26);
    TextBuilder b(c.fields);
    b.add_text(0, word);
    c.texts.push_back(b.finish());
  }
  open(c, true);
  // The first scan of a start reads the file; later ones the held list.
  const Texts from_file = search("wx*");
  const std::vector<std::string> file_shown = g_host.seen;
  EXPECT_EQ(from_file.size(), 150u);
  for (const char* pattern : {"wx*", "wxa*", "wx?9*"}) {
    const Texts found = search(pattern);
    const std::vector<std::string> shown = g_host.seen;
    EXPECT_EQ(found, search(std::string("?") + (pattern + 1))) << pattern;
    EXPECT_EQ(g_host.seen, shown) << pattern;
  }
  EXPECT_EQ(search("wx*"), from_file);
  EXPECT_EQ(g_host.seen, file_shown);
}

TEST_F(Wildcard, ManyWordsOverManyPagesFindWhatEachWordFinds) {
  // 160 words of two prefixes among 30,000 others, each in many texts:
  // their entries lie all over the index's pages, more pages than the block
  // cache holds, and a list of more than 32 words reads them in place.
  Corpus c;
  c.name = "PAGES";
  for (int i = 0; i < 3000; ++i) {
    char words[160];
    std::snprintf(words, sizeof words,
                  "f%04d g%04d h%04d j%04d k%04d l%04d m%04d n%04d o%04d r%04d p%03d common q%03d", i,
                  i, i, i, i, i, i, i, i, i, i % 120, (i * 13) % 40);
    TextBuilder b(c.fields);
    b.add_text(0, words);
    c.texts.push_back(b.finish());
  }
  open(c, false);
  const std::filesystem::path index = dir_.path() / "tb" / "INDEX" / "WORDTEXT.QRN";
  ASSERT_TRUE(std::filesystem::exists(index));
  EXPECT_GT(std::filesystem::file_size(index), 32u * 16384) << "the words need many pages";
  for (const char* pattern : {"p*", "p0*", "p1?9", "q*", "p00*"}) {
    SCOPED_TRACE(pattern);
    std::set<std::string> words;
    for (const auto& t : c.texts)
      for (const auto& x : t.words)
        if (const std::string form(t.form(x)); glob(form.c_str(), pattern)) words.insert(form);
    Texts each;  // every word alone: through the block cache
    for (const std::string& word : words) {
      const Texts one = search(word);
      each.insert(one.begin(), one.end());
    }
    EXPECT_EQ(each, oracle(pattern));
    EXPECT_EQ(search(pattern), each);
    EXPECT_EQ(search(std::string(pattern) + " and common"), each) << "searched again";
    EXPECT_EQ(search(std::string(pattern) + " and not common"), Texts{});
  }
}

TEST_F(Wildcard, RememberedChoiceHoldsWithoutAHost) {
  // A choice made with a host applies when a later start-up has none, and
  // stays as it was however often the pattern is searched.
  open(numbered_words(40, "w"), true);
  g_host.unselect = "w001";
  Texts all_but_one = search("w*");
  EXPECT_EQ(all_but_one.size(), 39u);
  EXPECT_EQ(all_but_one.count(2), 0u);
  open(numbered_words(40, "w"), false);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(search("w*"), all_but_one) << i;
  // A pattern asked in between does not disturb it.
  EXPECT_EQ(search("w00*").size(), 10u);
  EXPECT_EQ(search("w*"), all_but_one);
}

TEST_F(Wildcard, DigitWordsAcrossBlocksAreAllFound) {
  // A thousand three-digit words fill more than one word block of their
  // length; a pattern whose literals are digits must read them all.
  Corpus c = numbered_words(1000, "");
  c.name = "DIGITS";
  open(c, false);
  EXPECT_EQ(search("9??").size(), 100u);
  EXPECT_EQ(search("?99").size(), 10u);
}

}  // namespace
