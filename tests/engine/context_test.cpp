// Contexts and hit marking: runs of marked positions across context pages,
// marking of plain, wildcard and keyword terms and of proximity pairs in
// strings, field segments of pages, and pairs across a page boundary.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "chartable.h"
#include "context.h"
#include "mark_units.h"
#include "query_node.h"
#include "text_match.h"
#include "text_fixture.h"
#include "velt/velt.h"

namespace {

using text_fixture::Term;
using text_fixture::TextbaseTest;
using Runs = std::vector<std::pair<int, int>>;

// Collects marked runs as half-open [start, end) pairs by asking for the next run at or after p
// and resuming at its end. A run that began before FROM comes back cut to start at FROM, as the
// second check in RunsAcrossBlocks shows. The 0xFFFF bound keeps the 16-bit position from
// wrapping.
Runs runs_of(const velt::Context* c, std::uint16_t from = 0) {
  Runs out;
  std::uint16_t start = 0, end = 0;
  for (std::uint32_t p = from; p < 0xFFFF && velt::context_next_highlight(c, static_cast<std::uint16_t>(p), start, end);
       p = end)
    out.emplace_back(start, end);
  return out;
}

// The marked runs of TEXT as strings.
std::vector<std::string> marked(const std::string& text, const velt::Context* c) {
  std::vector<std::string> out;
  // Each run becomes the substring [s, e), so the list is in text order and neighbouring hits
  // joined into one run come back as one string.
  for (const auto& [s, e] : runs_of(c)) out.push_back(text.substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s)));
  return out;
}

TEST(Context, RunsAcrossBlocks) {
  // 5000 positions take two pages; the runs below show pages of 4096 positions (5000 / 4096
  // rounded up is 2).
  velt::Context* c = velt::context_new(5000);
  EXPECT_EQ(2, c->page_count);
  velt::context_mark(c, 10, 5);
  // Positions 4095 to 4100 straddle the page cut at 4096 yet come back as a single run.
  velt::context_mark(c, 4095, 6);
  velt::context_mark(c, 4998, 10);  // only 4998 and 4999 lie below the length
  EXPECT_EQ((Runs{{10, 15}, {4095, 4101}, {4998, 5000}}), runs_of(c));
  EXPECT_EQ((Runs{{12, 15}, {4095, 4101}, {4998, 5000}}), runs_of(c, 12));

  // Start and end are seeded with 1 to show that a failed call overwrites both with 0xFFFF.
  std::uint16_t start = 1, end = 1;
  EXPECT_FALSE(velt::context_next_highlight(c, 5000, start, end));
  EXPECT_EQ(0xFFFF, start);
  EXPECT_EQ(0xFFFF, end);
  // A null context yields false.
  EXPECT_FALSE(velt::context_next_highlight(nullptr, 0, start, end));
  // The C wrapper reports the same answer as 0 or 1 through pointers.
  EXPECT_EQ(0, VELT_context_next_highlight(c, 6000, &start, &end));
  EXPECT_EQ(1, VELT_context_next_highlight(c, 0, &start, &end));
  EXPECT_EQ(10, start);
  velt::context_free(c);

  // A run to the end of a block whose next block was never allocated ends
  // at that block's first position.
  c = velt::context_new(10000);
  // 10000 positions take three pages; marking 4090 to 4095 touches only page 0, so page 1 stays
  // unallocated and the run stops at 4096.
  velt::context_mark(c, 4090, 6);
  EXPECT_EQ((Runs{{4090, 4096}}), runs_of(c));
  EXPECT_EQ(0, c->pages[1]);
  velt::context_free(c);
}

TEST(Context, LongTextsAreCoveredUpToTheLastSixteenBitPosition) {
  velt::Context* c = velt::context_new(70000);
  // The length is capped at 0xFFFF, which 16 pages of 4096 cover. The first mark is cut at 65535,
  // and the second, wholly past the cap, leaves nothing.
  EXPECT_EQ(0xFFFF, c->length);
  EXPECT_EQ(16, c->page_count);
  velt::context_mark(c, 65530, 100);
  velt::context_mark(c, 66000, 5);
  EXPECT_EQ((Runs{{65530, 65535}}), runs_of(c));
  velt::context_free(c);
}

TEST(Context, ExtractShiftsAndCuts) {
  velt::Context* c = velt::context_new(9000);
  velt::context_mark(c, 100, 10);
  velt::context_mark(c, 4000, 200);
  velt::context_mark(c, 8000, 10);
  // Extracting 4000 positions from 105 shifts every mark down by 105. Of 100..110, only 105..110
  // survives, as 0..5; 4000..4200 becomes 3895..4095, cut to the new length 4000; 8000 falls
  // outside.
  velt::Context* e = velt::context_extract(c, 105, 4000);
  EXPECT_EQ(4000, e->length);
  EXPECT_EQ((Runs{{0, 5}, {3895, 4000}}), runs_of(e));
  velt::context_free(e);
  velt::context_free(c);
}

// Proximity spec: distance as stored (word: written + 1; sentence and
// paragraph: as written, after the search), unit, order.
std::uint32_t prox(std::uint32_t distance, std::uint32_t unit, std::uint32_t order = velt::kEitherOrder) {
  return velt::proximity_spec(distance, unit, order);
}

class MarkingTest : public TextbaseTest {
 protected:
  void SetUp() override {
    TextbaseTest::SetUp();
    // The textbase is started only after the base fixture has set itself up.
    start();
  }
  // Marks TEXT as a string of field FIELD against a result list for text 1 holding TERMS, and
  // returns the marked words in order. The list is destroyed before the context is read, so the
  // context must stand on its own. A null end pointer lets the string run to its NUL.
  std::vector<std::string> mark(const std::string& text, const std::vector<Term>& terms,
                                std::uint8_t field = 0) {
    const std::int32_t list = list_of({1}, terms);
    VELT_CONTEXT c = VELT_context_mark_string(text.c_str(), nullptr, field, list);
    VELT_resultlist_destroy(list);
    std::vector<std::string> out = marked(text, c);
    VELT_context_free(c);
    return out;
  }
};

using Words = std::vector<std::string>;

TEST_F(MarkingTest, WordsWildcardsAndKeywords) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Term> terms;
    Words marked;
  };
  // Whole words only, in any case; keywords are written as sequences from byte 1 to byte 2 that
  // mark the words after them. Empty words, a lone proximity operator and a spaced keyword without
  // its mark light nothing.
  const Case cases[] = {
      {"whole words, any case", "Alpha alphabet alpha, xalpha", {{8, "alpha"}}, {"Alpha", "alpha"}},
      {"star", "process procedure improve pro", {{6, "pro*"}}, {"process", "procedure", "pro"}},
      {"question mark", "pen pn open", {{6, "p?n"}}, {"pen"}},
      {"two terms", "one two three", {{8, "three"}, {8, "one"}}, {"one", "three"}},
      {"control sequences are no words", "\x01p alpha\x02 alpha", {{8, "alpha"}}, {"alpha"}},
      {"keyword mark", "x \x01=new\xA0york\x02  New York City", {{12, "new\xA0york"}}, {"New York"}},
      {"keyword word", "\x01=ibm\x02 IBM corp", {{8, "=ibm"}}, {"IBM"}},
      {"keyword matched by a plain word", "\x01=ibm\x02 IBM corp", {{8, "ibm"}}, {"IBM"}},
      {"spaced word", "New York", {{8, "new\xA0york"}}, {}},
      {"no word", "alpha", {{8, ""}}, {}},
      {"proximity operator alone", "alpha", {{11, "", prox(2, velt::kUnitWord)}}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.marked, mark(c.text, c.terms)) << c.name;
}

TEST_F(MarkingTest, FieldsOfTermsAndOfTheString) {
  // A term limited to field 5 marks only in a string of field 5.
  EXPECT_EQ(Words{"alpha"}, mark("alpha", {{8, "alpha", 0, 5}}, 5));
  EXPECT_EQ(Words{}, mark("alpha", {{8, "alpha", 0, 5}}, 0));
  EXPECT_EQ(Words{"alpha"}, mark("alpha", {{8, "alpha"}}, 7));  // every mask bit is set
}

TEST_F(MarkingTest, ProximityPairs) {
  const std::uint32_t w = velt::kUnitWord, s = velt::kUnitSentence, p = velt::kUnitParagraph;
  struct Case {
    std::string text;
    std::uint32_t spec;
    Words marked;
  };
  const Case cases[] = {
      // /3w: up to two words between.
      {"alpha x y beta", prox(4, w), {"alpha", "beta"}},
      {"alpha x y z beta", prox(4, w), {}},
      {"beta x alpha", prox(4, w), {"beta", "alpha"}},
      {"beta x alpha", prox(4, w, velt::kFirstBefore), {}},
      {"beta x alpha", prox(4, w, velt::kSecondBefore), {"beta", "alpha"}},
      {"alpha gamma beta", prox(2, w), {}},  // /1w: adjacent only
      {"alpha beta", prox(2, w), {"alpha", "beta"}},
      // /2s: the same or the next sentence.
      {"alpha one.\x07 beta", prox(2, s), {"alpha", "beta"}},
      {"x. alpha one beta.\x07", prox(2, s), {"alpha", "beta"}},
      {"alpha one.\x07 two.\x07 beta", prox(2, s), {}},
      {"alpha one.\x07 beta", prox(0, s), {}},
      // /1p: within one paragraph.
      {"alpha.\x07 beta", prox(1, p), {"alpha", "beta"}},
      {"alpha\x01p\x02 beta", prox(1, p), {}},
      {"alpha\x01p\x02 beta", prox(2, p), {"alpha", "beta"}},
      // Only the pair lights up, not a lone term.
      {"Alpha x x x x x x alpha beta", prox(2, w), {"alpha", "beta"}},
  };
  // Every case pairs alpha and beta through the spec, so a hit depends only on distance, unit and
  // order.
  for (const Case& c : cases) {
    EXPECT_EQ(c.marked, mark(c.text, {{8, "alpha"}, {11, "", c.spec}, {8, "beta"}}))
        << c.text << " spec " << c.spec;
  }
  // Terms after a pair are marked on their own.
  EXPECT_EQ((Words{"alpha", "beta", "gamma"}),
            mark("alpha beta gamma", {{8, "alpha"}, {11, "", prox(2, w)}, {8, "beta"}, {8, "gamma"}}));
}

// Pair marking as first written: for every A, the unit start walked back
// and the first B searched from there, the boundaries counted by walking.
// The marker must mark exactly what this marks.
class PairReference {
 public:
  // Keeps references only, so the text and the context must outlive this object.
  PairReference(const std::string& text, velt::Context* c) : text_(text), c_(c) {}
  // For each occurrence of A from left to right, looks for the first B from the start of A's unit,
  // which may lie before A. Both are marked when the unit boundaries between them stay within the
  // limit.
  void mark_pairs(const velt::QueryNode& a, const velt::QueryNode& b, std::uint32_t spec) {
    const std::uint32_t unit = velt::proximity_unit(spec);
    const std::uint32_t d = velt::proximity_distance(spec);
    // Gives the allowed count of boundaries: a word distance drops its stored +1 once above 1, and
    // other units drop one once above 0. Traced: prox(4, word) gives 3, prox(1, word) stays 1,
    // prox(2, sentence) gives 1 and prox(0, sentence) stays 0.
    const std::uint32_t e = ((unit == velt::kUnitWord) ? d > 1 : d > 0) ? d - 1 : d;
    for (std::size_t p = 0;;) {
      std::size_t a_len = 0, b_len = 0;
      const std::size_t pa = velt::find_term(text_, p, a, a_len);
      // Stops when no further A exists or the match sits at the text's end.
      if (pa == velt::kNoMatch || pa >= text_.size()) return;
      const std::size_t pb = velt::find_term(text_, velt::unit_start(text_, pa, 0, unit), b, b_len);
      if (pb == velt::kNoMatch) return;
      // Boundaries are counted from the earlier to the later match, whichever term comes first.
      if (velt::count_boundaries(text_, std::min(pa, pb), std::max(pa, pb), unit, e) <= e) {
        mark(pa, a_len);
        mark(pb, b_len);
      }
      // The next search starts after the word at A, and always at least one byte on, so a match on
      // a non-word byte cannot repeat forever.
      std::size_t q = pa;
      while (q < text_.size() && velt::is_word_char(static_cast<unsigned char>(text_[q]))) ++q;
      p = std::max(q, pa + 1);
    }
  }

 private:
  // A zero-length match marks the first newline at or after POS, skipping sequences from byte 1 to
  // byte 2 and stopping at a NUL. If no newline comes first, nothing is marked.
  void mark(std::size_t pos, std::size_t length) {
    if (length == 0) {
      for (std::size_t i = pos; i < text_.size() && text_[i] != '\0'; ++i) {
        if (text_[i] == '\x01') {
          while (i < text_.size() && text_[i] != '\x02' && text_[i] != '\0') ++i;
        } else if (text_[i] == '\n') {
          velt::context_mark(c_, i, 1);
          return;
        }
      }
      return;
    }
    velt::context_mark(c_, pos, length);
  }
  const std::string& text_;
  velt::Context* c_;
};

TEST_F(MarkingTest, PairsAreThoseOfTheFirstMarker) {
  // A fixed seed keeps the 1500 random rounds the same on every run.
  std::mt19937 rng(7);
  // Texts are drawn from this small alphabet so that words, unit ends and control sequences occur
  // often in short strings.
  const std::string bytes = std::string("abab ba  \n\n..\t\x07\x01\x02p\\{}=") ;
  const std::vector<Term> terms = {{8, "ab"}, {6, "a*"}, {6, "*"}, {6, "b!"}, {8, "ba"}, {12, "ab"}, {8, "=ab"}};
  const std::uint32_t units[] = {velt::kUnitParagraph, velt::kUnitSentence, velt::kUnitWord, velt::kUnitField};
  int compared = 0;
  for (int round = 0; round < 1500; ++round) {
    std::string text(rng() % 80, ' ');
    for (char& c : text) c = bytes[rng() % bytes.size()];
    const Term& a = terms[rng() % terms.size()];
    const Term& b = terms[rng() % terms.size()];
    // Distances 0 to 4 across all four units and three order values.
    const std::uint32_t spec = prox(rng() % 5, units[rng() % 4], rng() % 3);
    const std::int32_t list = list_of({1}, {a, {11, "", spec}, b});
    const velt::ContentsList* contents = velt::resultlist_contents(list);
    ASSERT_NE(contents, nullptr);
    // The first and third nodes of the contents are the two terms; the node between them is the
    // proximity operator.
    const velt::QueryNode& ta = *contents->terms;
    const velt::QueryNode& tb = *contents->terms->next->next;
    velt::Context* expected = velt::context_new(text.size());
    PairReference reference(text, expected);
    const std::uint32_t order = velt::proximity_direction(spec);
    // A one-way order runs the reference in one direction only; any other order runs it both ways.
    if (order != velt::kSecondBefore) reference.mark_pairs(ta, tb, spec);
    if (order != velt::kFirstBefore) reference.mark_pairs(tb, ta, spec);
    VELT_CONTEXT got = VELT_context_mark_string(text.c_str(), text.c_str() + text.size(), 0, list);
    ASSERT_EQ(runs_of(expected), runs_of(got))
        << "\"" << text << "\" " << a.word << " / " << b.word << " spec " << spec;
    // Rounds that mark something are counted, so the final check shows the comparison was not
    // mostly over empty results.
    if (!runs_of(expected).empty()) ++compared;
    VELT_context_free(got);
    velt::context_free(expected);
    VELT_resultlist_destroy(list);
  }
  EXPECT_GT(compared, 200);  // many rounds mark something
}

TEST_F(MarkingTest, BroadPairsOverALongPage) {
  // Every word pairs with the first of its paragraph: all are marked. The
  // first marker took minutes over a page like this one.
  std::string text;
  // Every tenth word ends with a dot and byte 7, as the sentence ends in ProximityPairs do, giving
  // 1200 sentences of ten words.
  for (int i = 0; i < 12000; ++i) text += (i % 10 == 9) ? "word.\x07 " : "word ";
  const std::uint32_t wide = prox(99, velt::kUnitParagraph);
  EXPECT_EQ(mark(text, {{6, "*"}, {11, "", wide}, {6, "*"}}).size(), 12000u);
  // A partner only at the very end: every "word" looks for it.
  const std::uint32_t near = prox(4, velt::kUnitWord);
  // The text ends in three words before zebra, the last with its sentence end. All three lie
  // within /3w of zebra and are marked, as is the word after it.
  EXPECT_EQ(mark(text + "zebra word", {{8, "word"}, {11, "", near}, {8, "zebra"}}),
            (Words{"word", "word", "word", "zebra", "word"}));
  // /2s: the ten words of the last sentence and the partner after it.
  const std::uint32_t sentences = prox(2, velt::kUnitSentence);
  EXPECT_EQ(mark(text + "zebra", {{8, "word"}, {11, "", sentences}, {8, "zebra"}}).size(), 11u);
}

TEST_F(MarkingTest, RepeatedTermsMarkAsOne) {
  // 3000 copies of one term plus a wildcard: each occurrence is marked once, so each word appears
  // once in the result.
  std::vector<Term> many(3000, Term{8, "alpha"});
  many.push_back({6, "g*"});
  EXPECT_EQ(mark("alpha beta gamma alpha", many), (Words{"alpha", "gamma", "alpha"}));
  std::vector<Term> pairs;
  for (int i = 0; i < 1000; ++i) {
    pairs.push_back({8, "alpha"});
    pairs.push_back({11, "", prox(2, velt::kUnitWord)});
    pairs.push_back({8, "beta"});
  }
  // Only the adjacent alpha beta pair is marked; the last alpha has gamma beside it and beta two
  // words back.
  EXPECT_EQ(mark("alpha beta gamma alpha", pairs), (Words{"alpha", "beta"}));
}

TEST_F(MarkingTest, LongWildcardRunsInTerms) {
  // One frame per wildcard overflowed the stack with terms like these.
  const std::string stars(65000, '*');
  // A leading c followed by stars matches only cat; stars followed by t match cat and sat but not
  // the.
  EXPECT_EQ(mark("the cat sat", {{6, "c" + stars}}), Words{"cat"});
  EXPECT_EQ(mark("the cat sat", {{6, stars + "t"}}), (Words{"cat", "sat"}));
  // A type 6 term of 60000 '!' still matches each of the three words.
  EXPECT_EQ(mark("the cat sat", {{6, std::string(60000, '!')}}), (Words{"the", "cat", "sat"}));
  EXPECT_EQ(mark("the cat sat", {{6, "c" + stars}, {11, "", prox(2, velt::kUnitWord)}, {6, "s" + stars + "t"}}),
            (Words{"cat", "sat"}));
}

TEST_F(MarkingTest, NothingMarkedOrNoTermsGivesNoContext) {
  const std::int32_t with_terms = list_of({1}, {{8, "alpha"}});
  const std::int32_t without = list_of({1});
  // No context is returned, rather than an empty one, when no term matches, the list has no terms,
  // the list number is unknown or the text is null.
  EXPECT_EQ(nullptr, VELT_context_mark_string("beta", nullptr, 0, with_terms));
  EXPECT_EQ(nullptr, VELT_context_mark_string("alpha", nullptr, 0, without));
  EXPECT_EQ(nullptr, VELT_context_mark_string("alpha", nullptr, 0, 12345));  // stale
  EXPECT_EQ(nullptr, VELT_context_mark_string(nullptr, nullptr, 0, with_terms));
  // An end pointer stops the string: nothing at or past it is read.
  const char text[] = "beta alpha";
  // Ending at text + 5 covers only "beta ", so alpha is never seen. Ending at text + 10 covers
  // both words, and alpha marks 5..10.
  EXPECT_EQ(nullptr, VELT_context_mark_string(text, text + 5, 0, with_terms));
  VELT_CONTEXT c = VELT_context_mark_string(text, text + 10, 0, with_terms);
  ASSERT_NE(nullptr, c);
  EXPECT_EQ((Runs{{5, 10}}), runs_of(c));
  VELT_context_free(c);
  VELT_resultlist_destroy(with_terms);
  VELT_resultlist_destroy(without);
}

TEST_F(MarkingTest, TermsAfterNotAreNeverMarked) {
  velt::QueryNode* chain = nullptr;
  // TAIL points at the link to fill next, so each new node is appended to the chain in order.
  velt::QueryNode** tail = &chain;
  const std::pair<std::int32_t, const char*> nodes[] = {{8, "alpha"}, {3, ""}, {8, "beta"}, {0, ""}};
  for (const auto& [type, word] : nodes) {
    velt::QueryNode* n = velt::node_new();
    n->type = type;
    if (*word) velt::node_set_text(*n, word);
    *tail = n;
    tail = &n->next;
  }
  velt::Bitmap* b = velt::bitmap_new();
  velt::bitmap_set(b, 1);
  const std::int32_t list = velt::resultlist_register(1, b, velt::contents_from_query(chain));
  VELT_CONTEXT c = VELT_context_mark_string("alpha beta", nullptr, 0, list);
  // Beta follows the type 3 node in the chain and is the word that stays unmarked.
  EXPECT_EQ((Words{"alpha"}), marked("alpha beta", c));
  VELT_context_free(c);
  VELT_resultlist_destroy(list);
}

// Pages of texts: field segments, and proximity pairs across a page cut.
class PageMarkingTest : public TextbaseTest {
 protected:
  void SetUp() override {
    TextbaseTest::SetUp();
    // Three texts: 1 with field changes, 2 plain, and 3 long enough to span two pages.
    text_fixture::TextFileBuilder f;
    f.place(1, fields_);
    f.place(2, "<p>no fields alpha</p>");
    // The only usable cut is the '>' of "<b>": "alpha" ends page 0 and
    // "beta" opens page 1.
    page0_ = "<p>" + std::string(40000, 'x') + " alpha<b";
    page1_ = "> beta " + std::string(20000, 'y') + " gamma alpha. delta";
    f.place(3, page0_ + page1_);
    // The text file is written before start() so that the textbase opens with these texts.
    write_component("TEXT0000.QRN", f.bytes());
    start();
  }
  std::vector<std::string> page_hits(std::uint32_t t, const std::vector<Term>& terms,
                                     std::int32_t page = 0, bool clear_field_0 = false) {
    const std::int32_t list = list_of({t}, terms);
    // Clearing bit 0 of the first mask byte takes field 0 out of what the list marks.
    if (clear_field_0) velt::resultlist_contents(list)->field_mask[0] &= 0xFE;
    VELT_TEXT text = VELT_text_load(1, t, list);
    // The list is destroyed right after loading, so the text must keep what it needs from it.
    VELT_resultlist_destroy(list);
    std::vector<std::string> out;
    // Sentinel strings make a missing text or page show in the failed expectation instead of an
    // empty list.
    if (text == nullptr) return {"<no text>"};
    // Pages before the wanted one are loaded and skipped first. This puts in place any marks an
    // earlier page makes in a later one before the wanted page is read.
    for (std::int32_t n = 0; n <= page; ++n) {
      const char* raw = VELT_text_getrawtext(text, n);
      if (raw == nullptr) return {"<no page>"};
      if (n < page) continue;
      const std::string bytes = raw;
      VELT_CONTEXT c = VELT_text_getcontext(text, n);
      out = marked(bytes, c);
      VELT_context_free(c);
    }
    VELT_text_discard(text);
    return out;
  }
  // Alpha in field 0, then a switch to field 1 before "alpha one", then to field 12 before the
  // last alpha.
  const std::string fields_ = "<p>alpha\x01" "F1\x02" "alpha one\x01" "F12\x02" "alpha</p>";
  std::string page0_, page1_;
};

TEST_F(PageMarkingTest, FieldSegments) {
  EXPECT_EQ((Words{"alpha", "alpha", "alpha"}), page_hits(1, {{8, "alpha"}}));
  // A term of field 1 or field 12 finds only the alpha in its own segment.
  EXPECT_EQ((Words{"alpha"}), page_hits(1, {{8, "alpha", 0, 1}}));
  EXPECT_EQ((Words{"alpha"}), page_hits(1, {{8, "alpha", 0, 12}}));
  // With field 0 out of the mask, the first alpha drops out.
  EXPECT_EQ((Words{"alpha", "alpha"}), page_hits(1, {{8, "alpha"}}, 0, true));
  // A page without field changes is one segment of field 0.
  EXPECT_EQ((Words{}), page_hits(2, {{8, "alpha", 0, 5}}));
  EXPECT_EQ((Words{"alpha"}), page_hits(2, {{8, "alpha"}}));
  EXPECT_EQ((Words{}), page_hits(2, {{8, "alpha"}}, 0, true));
}

TEST_F(PageMarkingTest, ProximityAcrossThePageCut) {
  const std::vector<Term> terms = {{8, "alpha"}, {11, "", prox(2, velt::kUnitWord)}, {8, "beta"}};
  // Alpha closes page 0 and beta opens page 1, adjacent across the cut, so each page shows its
  // half of the pair.
  EXPECT_EQ((Words{"alpha"}), page_hits(3, terms, 0));
  // Page 1 keeps the mark page 0 made in it; "alpha. delta" are no pair.
  EXPECT_EQ((Words{"beta"}), page_hits(3, terms, 1));
  // Too far apart across the cut: nothing.
  const std::vector<Term> far = {{8, "alpha"}, {11, "", prox(2, velt::kUnitWord)}, {8, "gamma"}};
  EXPECT_EQ((Words{}), page_hits(3, far, 0));
  // On the last page pairs are marked within the page.
  EXPECT_EQ((Words{"gamma", "alpha"}), page_hits(3, far, 1));
}

TEST_F(PageMarkingTest, PagesWithoutTermsHaveNoContext) {
  // With the neutral list the text loads and has raw text, but there are no terms, so page 0 gets
  // no context and page 1 gets none either.
  VELT_TEXT text = VELT_text_load(1, 1, VELT_RESULTLIST_NEUTRAL);
  ASSERT_NE(nullptr, text);
  EXPECT_NE(nullptr, VELT_text_getrawtext(text, 0));
  EXPECT_EQ(nullptr, VELT_text_getcontext(text, 0));
  EXPECT_EQ(nullptr, VELT_text_getcontext(text, 1));
  VELT_text_discard(text);
}

}  // namespace
