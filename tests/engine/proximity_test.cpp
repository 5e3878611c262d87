// Proximity by word, sentence and paragraph on indexer-written textbases:
// every unit and direction at distances n and n + 1, the distance caps,
// wildcard sides merged through spill streams, tests within one field, and
// damaged positional files. Expected texts come from the word positions,
// sentence and paragraph numbers of the generated corpus.
#include "proximity.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dict_tables.h"
#include "koru/indexer/text_builder.h"
#include "koru/indexer/text_side_writers.h"
#include "spill.h"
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
using Words = std::set<std::string>;

constexpr int kTitle = 1, kBody = 2;

// Text: paragraphs separated by "|", sentences ended by ".".
void add_text(Corpus& c, const std::string& body, const std::string& title = "") {
  TextBuilder b(c.fields);
  if (!title.empty()) b.add_text(kTitle, title);
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = body.find('|', start);
    b.add_text(kBody, body.substr(start, bar == std::string::npos ? bar : bar - start));
    b.end_paragraph();
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  c.texts.push_back(b.finish());
}

Corpus new_corpus(const char* name) {
  Corpus c;
  c.name = name;
  c.fields.define(kTitle, {true, velt::kRuleProximity | velt::kRuleWildcard, "Title", "title", {}});
  c.fields.define(kBody, {true, velt::kRuleProximity | velt::kRuleWildcard, "Body", "body", {}});
  return c;
}

struct Spec {
  char unit;       // 'w', 's', 'p'
  unsigned n;
  int direction;   // 0 either, 1 first before second, 2 second before first
};

std::string query_of(const std::string& a, const Spec& s, const std::string& b) {
  std::string dir = s.direction == 1 ? "+" : s.direction == 2 ? "-" : "";
  return a + " /" + dir + std::to_string(s.n) + s.unit + " " + b;
}

// The texts in which a word of A and a word of B pass the test, from the
// corpus itself.
Texts oracle(const Corpus& c, const Words& a, const Words& b, const Spec& s, int field = 0) {
  const unsigned words = s.n == 0 ? 1 : std::min(s.n + 1, 64u) - 1;
  const unsigned units = std::min(s.n, 64u);
  Texts out;
  for (std::uint32_t t = 1; t <= c.text_count(); ++t) {
    const koru::indexer::Text& text = c.texts[t - 1];
    const auto& ws = text.words;
    for (const auto& x : ws)
      for (const auto& y : ws) {
        if (!a.count(std::string(text.form(x))) || !b.count(std::string(text.form(y)))) continue;
        if (field != 0 && (x.field != field || y.field != field)) continue;
        if (s.direction == 1 && !(x.position < y.position)) continue;
        if (s.direction == 2 && !(y.position < x.position)) continue;
        auto gap = [](std::uint32_t p, std::uint32_t q) { return p > q ? p - q : q - p; };
        bool pass = false;
        if (s.unit == 'w')
          pass = text.sentence_of(x.position) == text.sentence_of(y.position) && gap(x.position, y.position) <= words;
        else if (s.unit == 's')
          pass = gap(text.sentence_of(x.position), text.sentence_of(y.position)) <= units;
        else
          pass = gap(text.paragraph_of(x.position), text.paragraph_of(y.position)) <= units;
        if (pass) out.insert(t);
      }
  }
  return out;
}

class Proximity : public ::testing::Test {
 protected:
  void open(const Corpus& c, const std::function<void(const std::filesystem::path&)>& damage = {}) {
    corpus_ = c;
    ::setenv(c.name.c_str(), scratch_folder().c_str(), 1);
    auto writers = koru::indexer::complete_textbase_writers();
    const std::filesystem::path tb = dir_.path() / ("tb" + std::to_string(++builds_));
    const auto r = koru::indexer::write_textbase(c, tb.string(), writers);
    ASSERT_TRUE(r.ok) << r.error;
    if (damage) damage(tb);
    if (started_) velt::engine_uninit(velt::kTextbaseHandle);
    velt::dict_unload_tables();  // an earlier textbase's word list is not this one's
    const std::string def = (tb / koru::indexer::definition_file_name(c)).string();
    const VELT_CALLBACKS none = velt::no_callbacks_record();
    ASSERT_EQ(1, velt::engine_init(def.c_str(), &none, (tb.string() + "/").c_str()));
    started_ = true;
  }
  void TearDown() override {
    velt::engine_uninit(velt::kTextbaseHandle);
    velt::spill_set_buffer_limit(0);
    ::unsetenv(corpus_.name.c_str());
  }
  Texts search(const std::string& query, std::uint8_t field = 0) {
    const VELT_RESULTLIST list = VELT_search(1, query.c_str(), field);
    Texts out;
    for (std::int32_t i = 0; i < VELT_countresults(list); ++i) out.insert(VELT_gettextno(list, i));
    VELT_resultlist_destroy(list);
    return out;
  }
  Words matching(char first) const {
    Words out;
    for (const auto& t : corpus_.texts)
      for (const auto& w : t.words)
        if (t.form(w)[0] == first) out.insert(std::string(t.form(w)));
    return out;
  }

  koru::testing::TempDir dir_;
  Corpus corpus_;
  int builds_ = 0;
  bool started_ = false;
};

// Distances n and n + 1 for every unit and direction, on texts made for them.
TEST_F(Proximity, EdgesOfEachUnitAndDirection) {
  Corpus c = new_corpus("EDGES");
  add_text(c, "ant x x bee.");                 // 1: 3 apart, one sentence
  add_text(c, "bee x x ant.");                 // 2: the other order
  add_text(c, "ant x. x bee.");                // 3: neighbouring sentences
  add_text(c, "ant. x. bee.");                 // 4: two sentences apart
  add_text(c, "ant x.|x.|bee x.");             // 5: two paragraphs (and sentences) apart
  add_text(c, "ant bee.");                     // 6: neighbours
  add_text(c, "bee.|ant.");                    // 7: neighbouring paragraphs, reversed
  open(c);
  struct Case {
    const char* query;
    Texts texts;
  };
  const Case cases[] = {
      {"ant /0w bee", {6}},          {"ant /1w bee", {6}},        {"ant /2w bee", {6}},
      {"ant /3w bee", {1, 2, 6}},    {"ant /+2w bee", {6}},       {"ant /+3w bee", {1, 6}},
      {"ant /-2w bee", {}},          {"ant /-3w bee", {2}},       {"ant ^ bee", {6}},
      {"bee ^ ant", {}},             {"ant /0s bee", {1, 2, 6}},  {"ant /1s bee", {1, 2, 3, 6, 7}},
      {"ant /+1s bee", {1, 3, 6}},   {"ant /-1s bee", {2, 7}},    {"ant /2s bee", {1, 2, 3, 4, 5, 6, 7}},
      {"ant /+2s bee", {1, 3, 4, 5, 6}}, {"ant /0p bee", {1, 2, 3, 4, 6}},
      {"ant /1p bee", {1, 2, 3, 4, 6, 7}}, {"ant /2p bee", {1, 2, 3, 4, 5, 6, 7}},
      {"ant /-1p bee", {2, 7}},      {"ant /+2p bee", {1, 3, 4, 5, 6}},
      {"ant /1f bee", {}},
  };
  for (const Case& k : cases) EXPECT_EQ(search(k.query), k.texts) << k.query;
}

TEST_F(Proximity, WordDistanceIsHeldBelow64) {
  Corpus c = new_corpus("FAR");
  for (unsigned gap : {62u, 63u, 64u, 70u}) {
    std::string body = "ant";
    for (unsigned i = 1; i < gap; ++i) body += " x";
    add_text(c, body + " bee.");
  }
  open(c);
  EXPECT_EQ(search("ant /62w bee"), (Texts{1}));
  EXPECT_EQ(search("ant /63w bee"), (Texts{1, 2}));
  EXPECT_EQ(search("ant /64w bee"), (Texts{1, 2})) << "/64w is /63w";
  EXPECT_EQ(search("ant /70w bee"), (Texts{1, 2}));
  EXPECT_EQ(search("ant /0s bee"), (Texts{1, 2, 3, 4}));
}

Corpus random_corpus(unsigned seed, int texts) {
  Corpus c = new_corpus("RANDPROX");
  const char* words[] = {"ant", "ape", "asp", "bee", "bat", "x", "y", "z", "x", "y"};
  std::mt19937 rng(seed);
  for (int t = 0; t < texts; ++t) {
    std::string body;
    const int paragraphs = 1 + static_cast<int>(rng() % 3);
    for (int p = 0; p < paragraphs; ++p) {
      if (p > 0) body += "|";
      const int sentences = 1 + static_cast<int>(rng() % 3);
      for (int s = 0; s < sentences; ++s) {
        const int n = 1 + static_cast<int>(rng() % 7);
        for (int i = 0; i < n; ++i) body += std::string(words[rng() % 10]) + (i + 1 < n ? " " : ". ");
      }
    }
    std::string title;
    if (rng() % 3 == 0) title = std::string(words[rng() % 5]) + " " + words[rng() % 5];
    add_text(c, body, title);
  }
  return c;
}

TEST_F(Proximity, RandomTextsMatchTheirPositions) {
  open(random_corpus(5, 150));
  const Words ant{"ant"}, bee{"bee"};
  const Words a = matching('a'), b = matching('b');
  ASSERT_EQ(a.size(), 3u);
  int checked = 0;
  for (char unit : {'w', 's', 'p'})
    for (unsigned n : {0u, 1u, 2u, 3u, 4u, 5u})
      for (int dir : {0, 1, 2}) {
        const Spec s{unit, n, dir};
        const Texts want = oracle(corpus_, ant, bee, s);
        EXPECT_EQ(search(query_of("ant", s, "bee")), want) << query_of("ant", s, "bee");
        EXPECT_EQ(search(query_of("a*", s, "b?t")), oracle(corpus_, a, {"bat"}, s))
            << query_of("a*", s, "b?t");
        EXPECT_EQ(search(query_of("a??", s, "b*")), oracle(corpus_, a, b, s))
            << query_of("a??", s, "b*");
        EXPECT_EQ(search(query_of("ant", s, "bee"), kBody), oracle(corpus_, ant, bee, s, kBody))
            << "in the body: " << query_of("ant", s, "bee");
        checked += want.empty() ? 0 : 1;
      }
  EXPECT_GT(checked, 40) << "the corpus must give most tests something to find";
}

// Long texts of many sentences in which one word is common and the other
// rare: long runs of the common word's positions lie between two of the
// rare one's, and the pairs lie deep inside the texts' unit data.
TEST_F(Proximity, LongTextsWithACommonWordMatchTheirPositions) {
  Corpus c = new_corpus("LONGPROX");
  std::mt19937 rng(11);
  for (int t = 0; t < 30; ++t) {
    std::string body;
    const int sentences = 5 + static_cast<int>(rng() % 40);
    for (int s = 0; s < sentences; ++s) {
      if (s > 0 && rng() % 8 == 0) body += "|";
      const int n = 1 + static_cast<int>(rng() % 14);
      for (int i = 0; i < n; ++i) {
        const unsigned r = rng() % 40;
        body += r == 0 ? "ant" : r < 12 ? "bee" : "x";
        body += i + 1 < n ? " " : ". ";
      }
    }
    add_text(c, body);
  }
  open(c);
  const Words ant{"ant"}, bee{"bee"};
  for (char unit : {'w', 's', 'p'})
    for (unsigned n : {1u, 4u})
      for (int dir : {0, 1, 2}) {
        const Spec s{unit, n, dir};
        EXPECT_EQ(search(query_of("ant", s, "bee")), oracle(corpus_, ant, bee, s))
            << query_of("ant", s, "bee");
        EXPECT_EQ(search(query_of("bee", s, "ant")), oracle(corpus_, bee, ant, s))
            << query_of("bee", s, "ant");
      }
}

// What one test keeps for the next (the unit head tables, the address
// table) belongs to its textbase: the next textbase's are its own.
TEST_F(Proximity, EachTextbaseIsReadWithItsOwnTables) {
  Corpus a = new_corpus("FIRSTTB");
  for (int t = 1; t <= 40; ++t) add_text(a, "ant bee.");
  open(a);
  Texts all;
  for (std::uint32_t t = 1; t <= 40; ++t) all.insert(t);
  EXPECT_EQ(search("ant /0s bee"), all);
  Corpus b = new_corpus("SECONDTB");
  for (int t = 1; t <= 40; ++t) {
    if (t == 35) add_text(b, "ant x. bee.");
    else if (t == 38) add_text(b, "x x. x x x. ant bee.");
    else add_text(b, "x x. x x x. x.");
  }
  open(b);
  EXPECT_EQ(search("ant /0s bee"), (Texts{38}));
  EXPECT_EQ(search("ant /1s bee"), (Texts{35, 38}));
}

TEST_F(Proximity, MergingOverflowsToTheSpillFile) {
  // Many words on each side, a few hundred kilobytes of merged positions and
  // three chunk buffers: the merged lists must come back intact through the
  // spill file.
  Corpus c = new_corpus("SPILLPRX");
  std::mt19937 rng(8);
  for (int t = 0; t < 600; ++t) {
    std::string body;
    for (int i = 0; i < 300; ++i)
      body += (rng() % 3 != 0 ? "a" + std::to_string(rng() % 60) : std::string("x")) +
              (i % 17 == 16 ? ". " : " ");
    body += " b" + std::to_string(rng() % 40) + ".";
    add_text(c, body);
  }
  open(c);
  velt::spill_set_buffer_limit(3);
  Words a, b;
  for (int i = 0; i < 60; ++i) a.insert("a" + std::to_string(i));
  for (int i = 0; i < 40; ++i) b.insert("b" + std::to_string(i));
  const Texts want = oracle(corpus_, a, b, {'w', 5, 0});
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(search("a* /5w b*"), want);
  const auto spill = std::filesystem::path(scratch_folder()) / "ecachqrn.$$$";
  ASSERT_TRUE(std::filesystem::exists(spill));
  EXPECT_GT(std::filesystem::file_size(spill), 0u) << "the merge must have used the spill file";
  EXPECT_EQ(search("a* /0s b*"), oracle(corpus_, a, b, {'s', 0, 0}));
}

TEST_F(Proximity, WildcardSidesReachTextsAbove65535) {
  Corpus c = new_corpus("BIGPROX");
  for (std::uint32_t t = 1; t <= 65600; ++t) {
    if (t == 3 || t == 65540 || t == 65599) add_text(c, "x ape bee.");
    else if (t == 65570) add_text(c, "ant x x bee.");
    else add_text(c, "x");
  }
  open(c);
  EXPECT_EQ(search("a* /1w bee"), (Texts{3, 65540, 65599}));
  EXPECT_EQ(search("a* /3w b*"), (Texts{3, 65540, 65570, 65599}));
}

// Decoding as far as needed finds every position in the unit full decoding
// gives it, and refuses the same data, the damage early or late.
TEST(ProximityUnits, LazyDecodingAgreesWithFullDecoding) {
  std::vector<unsigned char> long_run(1, 0);
  for (int i = 0; i < 40; ++i) long_run.push_back(static_cast<unsigned char>(1 + i % 200));
  std::vector<unsigned char> bad_tail = long_run;
  bad_tail.push_back(255);  // a field mark without its field, after many units
  std::vector<unsigned char> bad_long = long_run;
  for (unsigned char b : {0, 0, 0}) bad_long.push_back(b);  // a long unit of length 0
  // A field mark that ends a run of plain lengths, its field 0, then a long
  // unit of 256 words: read as a mark, not as a long unit of its own.
  std::vector<unsigned char> mark_after_run = {0, 1, 2, 3, 4, 5, 6, 7, 255, 0, 0, 0, 1};
  for (unsigned char b = 1; b <= 16; ++b) mark_after_run.push_back(b);
  const std::vector<std::vector<unsigned char>> cases = {
      {0, 3, 0, 44, 1, 254, 255, 5, 2}, {0, 3, 0, 0, 0, 7}, {0, 3, 255}, {0, 2, 0, 9}, {}, {4},
      {0, 254, 254, 255, 0, 255, 255, 1}, long_run, bad_tail, bad_long, mark_after_run};
  for (std::size_t c = 0; c < cases.size(); ++c) {
    std::vector<velt::TextUnit> units;
    const bool whole = velt::decode_units(cases[c], units);
    // Asked nothing, asked a little, asked up to the end.
    for (std::uint32_t upto : {0u, 3u, 5000u}) {
      velt::LazyUnits lazy(cases[c]);
      for (std::uint32_t p = 0; p < upto && whole; ++p) {
        const auto it = std::upper_bound(units.begin(), units.end(), p,
                                         [](std::uint32_t v, const velt::TextUnit& u) { return v < u.end; });
        EXPECT_EQ(lazy.unit_of(p), static_cast<std::size_t>(it - units.begin())) << c << " " << p;
      }
      EXPECT_EQ(lazy.finish(), whole) << c << " up to " << upto;
    }
  }
}

TEST(ProximityUnits, DecodingAndLimits) {
  using velt::TextUnit;
  std::vector<TextUnit> units;
  // Field 0: units of 3 and 300 words, an empty unit, then field 5: 2 words.
  ASSERT_TRUE(velt::decode_units({0, 3, 0, 44, 1, 254, 255, 5, 2}, units));
  ASSERT_EQ(units.size(), 5u);
  EXPECT_EQ(units[1].start, 3u);
  EXPECT_EQ(units[1].end, 303u);
  EXPECT_EQ(units[2].start, units[2].end) << "a unit without words";
  EXPECT_EQ(units[3].field, 5);
  EXPECT_EQ(units[4].end, 0xFFFFFFFFu) << "past the data lies one unlimited unit";
  EXPECT_FALSE(velt::decode_units({0, 0, 0, 0}, units)) << "a long unit of length 0";
  EXPECT_FALSE(velt::decode_units({0, 3, 255}, units)) << "a field mark without its field";
  EXPECT_FALSE(velt::decode_units({}, units));

  const velt::ProximityLimits w0 = velt::proximity_limits(velt::kUnitWord, 0, 0);
  EXPECT_EQ(w0.words, 1u);
  EXPECT_EQ(w0.units, 0u);
  EXPECT_EQ(velt::proximity_limits(velt::kUnitWord, 70, 0).words, 63u);
  EXPECT_EQ(velt::proximity_limits(velt::kUnitSentence, 70, 1).units, 64u);
  EXPECT_TRUE(velt::proximity_limits(velt::kUnitParagraph, 1, 2).swapped);
  EXPECT_FALSE(velt::proximity_limits(velt::kUnitField, 1, 0).valid);
}

// Damaged positional files give fewer texts, never a crash or a wrong one.
TEST_F(Proximity, DamagedFilesFindNoWrongText) {
  const Corpus c = random_corpus(6, 80);
  auto rewrite = [](const std::filesystem::path& file, auto change) {
    std::string bytes = koru::testing::read_file(file);
    change(bytes);
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  auto path = [](const std::filesystem::path& tb, velt::Component k) {
    return tb / koru::indexer::component_file_name(k, 0);
  };
  const std::vector<std::pair<const char*, std::function<void(const std::filesystem::path&)>>> damages = {
      {"LOCATION cut in half", [&](const auto& tb) {
         rewrite(path(tb, velt::kCompLocation), [](std::string& s) { s.resize(s.size() / 2); });
       }},
      {"LOCATION of invalid heads", [&](const auto& tb) {
         rewrite(path(tb, velt::kCompLocation), [](std::string& s) { s.assign(s.size(), '\xFD'); });
       }},
      {"LOCATION of huge skips", [&](const auto& tb) {
         rewrite(path(tb, velt::kCompLocation), [](std::string& s) { s.assign(s.size(), '\xFC'); });
       }},
      {"ADDRESS cut short", [&](const auto& tb) {
         rewrite(path(tb, velt::kCompAddress), [](std::string& s) { s.resize(700); });
       }},
      {"ADDRESS pointing past the end", [&](const auto& tb) {
         rewrite(path(tb, velt::kCompAddress), [](std::string& s) {
           for (std::size_t i = 1032; i + 6 <= s.size(); i += 6) s[i + 5] = '\x7F';
         });
       }},
      {"SENTENCE cut short", [&](const auto& tb) {
         rewrite(path(tb, velt::kCompSentence), [](std::string& s) { s.resize(s.size() / 3); });
       }},
      {"SENTENCE of zero lengths", [&](const auto& tb) {
         rewrite(path(tb, velt::kCompSentence), [](std::string& s) { s.assign(s.size(), '\0'); });
       }},
      {"SNTCHEAD pointing past the end", [&](const auto& tb) {
         rewrite(path(tb, velt::kCompSentenceHead), [](std::string& s) { s.assign(s.size(), '\xFF'); });
       }},
      {"PARAG missing", [&](const auto& tb) { std::filesystem::remove(path(tb, velt::kCompParag)); }},
  };
  for (const auto& [what, damage] : damages) {
    SCOPED_TRACE(what);
    open(c, damage);
    for (const Spec& s : {Spec{'w', 3, 0}, Spec{'s', 1, 1}, Spec{'p', 0, 2}}) {
      const Texts want = oracle(corpus_, {"ant", "ape", "asp"}, {"bee"}, s);
      for (const char* left : {"ant", "a*"}) {
        const Texts got = search(query_of(left, s, "bee"));
        const Texts allowed = std::string(left) == "ant" ? oracle(corpus_, {"ant"}, {"bee"}, s) : want;
        for (auto t : got) EXPECT_TRUE(allowed.count(t)) << query_of(left, s, "bee") << " text " << t;
      }
    }
  }
}

// A frequent word walked in one search leaves marks that later searches go
// on from: the same and other partners, far apart or close, either side,
// found as the positions say, search after search.
TEST_F(Proximity, RepeatedSearchesOfAFrequentWordFindWhatTheFirstFound) {
  Corpus c = new_corpus("MARKSPRX");
  std::mt19937 rng(5);
  for (int t = 0; t < 3000; ++t) {
    std::string body;
    const unsigned r = rng() % 100;
    // The frequent word in most texts (not all: its entries skip texts),
    // the rare ones in a few, sometimes right after it.
    if (r % 7 != 0) body += "bee x bee. ";
    if (r < 3) body += "ant bee. ";
    else if (r < 5) body += "bee ant. ";
    else if (r < 7) body += "asp x x bee. ";
    else if (t % 400 == 0) body += "ant x. asp. ";
    add_text(c, body + "x.");
  }
  open(c);
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"ant", "bee"}, {"asp", "bee"}, {"bee", "ant"}, {"bee", "asp"}, {"ant", "bee"}};
  for (int round = 0; round < 2; ++round)
    for (const auto& [a, b] : pairs)
      for (const Spec& s : {Spec{'w', 1, 1}, Spec{'w', 3, 0}, Spec{'s', 0, 0}}) {
        const Texts want = oracle(corpus_, {a}, {b}, s);
        EXPECT_EQ(search(query_of(a, s, b)), want) << query_of(a, s, b) << " round " << round;
      }
}

}  // namespace
