// Contexts and hit marking: runs of marked positions across context pages,
// marking of plain, wildcard and keyword terms and of proximity pairs in
// strings, field segments of pages, and pairs across a page boundary.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "context.h"
#include "query_node.h"
#include "text_fixture.h"
#include "velt/velt.h"

namespace {

using text_fixture::Term;
using text_fixture::TextbaseTest;
using Runs = std::vector<std::pair<int, int>>;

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
  for (const auto& [s, e] : runs_of(c)) out.push_back(text.substr(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s)));
  return out;
}

TEST(Context, RunsAcrossBlocks) {
  velt::Context* c = velt::context_new(5000);
  EXPECT_EQ(2, c->page_count);
  velt::context_mark(c, 10, 5);
  velt::context_mark(c, 4095, 6);
  velt::context_mark(c, 4998, 10);  // only 4998 and 4999 lie below the length
  EXPECT_EQ((Runs{{10, 15}, {4095, 4101}, {4998, 5000}}), runs_of(c));
  EXPECT_EQ((Runs{{12, 15}, {4095, 4101}, {4998, 5000}}), runs_of(c, 12));

  std::uint16_t start = 1, end = 1;
  EXPECT_FALSE(velt::context_next_highlight(c, 5000, start, end));
  EXPECT_EQ(0xFFFF, start);
  EXPECT_EQ(0xFFFF, end);
  EXPECT_FALSE(velt::context_next_highlight(nullptr, 0, start, end));
  EXPECT_EQ(0, VELT_context_next_highlight(c, 6000, &start, &end));
  EXPECT_EQ(1, VELT_context_next_highlight(c, 0, &start, &end));
  EXPECT_EQ(10, start);
  velt::context_free(c);

  // A run to the end of a block whose next block was never allocated ends
  // at that block's first position.
  c = velt::context_new(10000);
  velt::context_mark(c, 4090, 6);
  EXPECT_EQ((Runs{{4090, 4096}}), runs_of(c));
  EXPECT_EQ(0, c->pages[1]);
  velt::context_free(c);
}

TEST(Context, LongTextsAreCoveredUpToTheLastSixteenBitPosition) {
  velt::Context* c = velt::context_new(70000);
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
    start();
  }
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
  for (const Case& c : cases) {
    EXPECT_EQ(c.marked, mark(c.text, {{8, "alpha"}, {11, "", c.spec}, {8, "beta"}}))
        << c.text << " spec " << c.spec;
  }
  // Terms after a pair are marked on their own.
  EXPECT_EQ((Words{"alpha", "beta", "gamma"}),
            mark("alpha beta gamma", {{8, "alpha"}, {11, "", prox(2, w)}, {8, "beta"}, {8, "gamma"}}));
}

TEST_F(MarkingTest, NothingMarkedOrNoTermsGivesNoContext) {
  const std::int32_t with_terms = list_of({1}, {{8, "alpha"}});
  const std::int32_t without = list_of({1});
  EXPECT_EQ(nullptr, VELT_context_mark_string("beta", nullptr, 0, with_terms));
  EXPECT_EQ(nullptr, VELT_context_mark_string("alpha", nullptr, 0, without));
  EXPECT_EQ(nullptr, VELT_context_mark_string("alpha", nullptr, 0, 12345));  // stale
  EXPECT_EQ(nullptr, VELT_context_mark_string(nullptr, nullptr, 0, with_terms));
  // An end pointer stops the string: nothing at or past it is read.
  const char text[] = "beta alpha";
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
  EXPECT_EQ((Words{"alpha"}), marked("alpha beta", c));
  VELT_context_free(c);
  VELT_resultlist_destroy(list);
}

// Pages of texts: field segments, and proximity pairs across a page cut.
class PageMarkingTest : public TextbaseTest {
 protected:
  void SetUp() override {
    TextbaseTest::SetUp();
    text_fixture::TextFileBuilder f;
    f.place(1, fields_);
    f.place(2, "<p>no fields alpha</p>");
    // The only usable cut is the '>' of "<b>": "alpha" ends page 0 and
    // "beta" opens page 1.
    page0_ = "<p>" + std::string(40000, 'x') + " alpha<b";
    page1_ = "> beta " + std::string(20000, 'y') + " gamma alpha. delta";
    f.place(3, page0_ + page1_);
    write_component("TEXT0000.QRN", f.bytes());
    start();
  }
  std::vector<std::string> page_hits(std::uint32_t t, const std::vector<Term>& terms,
                                     std::int32_t page = 0, bool clear_field_0 = false) {
    const std::int32_t list = list_of({t}, terms);
    if (clear_field_0) velt::resultlist_contents(list)->field_mask[0] &= 0xFE;
    VELT_TEXT text = VELT_text_load(1, t, list);
    VELT_resultlist_destroy(list);
    std::vector<std::string> out;
    if (text == nullptr) return {"<no text>"};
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
  const std::string fields_ = "<p>alpha\x01" "F1\x02" "alpha one\x01" "F12\x02" "alpha</p>";
  std::string page0_, page1_;
};

TEST_F(PageMarkingTest, FieldSegments) {
  EXPECT_EQ((Words{"alpha", "alpha", "alpha"}), page_hits(1, {{8, "alpha"}}));
  EXPECT_EQ((Words{"alpha"}), page_hits(1, {{8, "alpha", 0, 1}}));
  EXPECT_EQ((Words{"alpha"}), page_hits(1, {{8, "alpha", 0, 12}}));
  EXPECT_EQ((Words{"alpha", "alpha"}), page_hits(1, {{8, "alpha"}}, 0, true));
  // A page without field changes is one segment of field 0.
  EXPECT_EQ((Words{}), page_hits(2, {{8, "alpha", 0, 5}}));
  EXPECT_EQ((Words{"alpha"}), page_hits(2, {{8, "alpha"}}));
  EXPECT_EQ((Words{}), page_hits(2, {{8, "alpha"}}, 0, true));
}

TEST_F(PageMarkingTest, ProximityAcrossThePageCut) {
  const std::vector<Term> terms = {{8, "alpha"}, {11, "", prox(2, velt::kUnitWord)}, {8, "beta"}};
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
  VELT_TEXT text = VELT_text_load(1, 1, VELT_RESULTLIST_NEUTRAL);
  ASSERT_NE(nullptr, text);
  EXPECT_NE(nullptr, VELT_text_getrawtext(text, 0));
  EXPECT_EQ(nullptr, VELT_text_getcontext(text, 0));
  EXPECT_EQ(nullptr, VELT_text_getcontext(text, 1));
  VELT_text_discard(text);
}

}  // namespace
