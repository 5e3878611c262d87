/*
 * Checks the result-list registry: bitmaps of text numbers, with optional contents lists of query
 * terms, are registered under increasing integer handles or folded into the special values empty,
 * neutral and cancelled. The tests cover walking the texts, building contents from query-node
 * chains, copies that share one bitmap, AND, OR and NOT with and without consuming their inputs,
 * parent-text references, slot blocks, field context changes and bitmap conversions. Helpers build
 * bitmaps and node chains and read texts and words back. The fixture fixes a four-chunk geometry,
 * and teardown checks that destroying textbases kBase and 2 leaves no list blocks and no extra
 * handles.
 */
#include "result_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "contents_list.h"
#include "handles.h"
#include "query_node.h"
#include "velt/velt.h"

namespace velt {
namespace {

using Texts = std::vector<std::uint32_t>;
using Words = std::vector<std::string>;

// Default textbase. Teardown destroys only this one and textbase 2, so every list a test leaves
// behind must belong to one of them.
constexpr std::int32_t kBase = 1;

// Counts live handles by walking the use list from its head through handle_older until 0, so setup
// and teardown can compare totals and catch leaks.
int live_handles() {
  int n = 0;
  for (Handle h = handle_use_list_head(); h != 0; h = handle_older(h)) ++n;
  return n;
}

// Returns a new bitmap with every listed text set; list_of hands it straight to
// resultlist_register.
Bitmap* make(const Texts& texts) {
  Bitmap* b = bitmap_new();
  for (std::uint32_t t : texts) bitmap_set(b, t);
  return b;
}

// One query token: a word (type 8) unless a type is given.
struct Tok {
  // Left empty for operator tokens, so chain sets no text on their nodes.
  std::string word;
  std::int32_t type = kNodeWord;
  std::uint8_t field = 0;
  // Carries the non-word payload, such as a proximity spec, a date pair or a saved-list number.
  std::uint32_t value = 0;
};

// Builds the nodes as a singly linked list in token order. The tail pointer first points at
// `first` and then at each new node's next field, so no special case is needed for the head. An
// empty token list returns nullptr.
QueryNode* chain(const std::vector<Tok>& toks) {
  QueryNode* first = nullptr;
  QueryNode** tail = &first;
  for (const Tok& t : toks) {
    QueryNode* n = node_new();
    n->type = t.type;
    n->field = t.field;
    n->value = t.value;
    if (!t.word.empty()) node_set_text(*n, t.word);
    *tail = n;
    tail = &n->next;
  }
  return first;
}

// An operator token: no word, only a node type.
Tok op(std::int32_t type) { return {"", type}; }

// With no query the list has no contents at all (nullptr), which is different from a contents list
// with no terms.
std::int32_t list_of(const Texts& texts, const std::vector<Tok>& query = {},
                     std::int32_t textbase = kBase) {
  return resultlist_register(textbase, make(texts),
                             query.empty() ? nullptr : contents_from_query(chain(query)));
}

// Reads texts through the handle by index 0 to count-1, so the order is the registry's own walk
// order.
Texts texts_of(std::int32_t h) {
  Texts out;
  for (std::int32_t i = 0; i < resultlist_count(h); ++i) out.push_back(resultlist_textno(h, i));
  return out;
}

// A null contents list and a list with no terms both give an empty vector; a kept node without
// text, such as proximity, gives "".
Words words_of(const ContentsList* c) {
  Words out;
  if (c != nullptr)
    for (const QueryNode* t = c->terms; t != nullptr; t = t->next) out.push_back(node_text(*t));
  return out;
}
Words words_of(std::int32_t h) { return words_of(resultlist_contents(h)); }

// A handle is alive while the registry still resolves it; destroyed, stale and special handles all
// resolve to nullptr.
bool alive(std::int32_t h) { return resultlist_find(h) != nullptr; }

class ResultListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A geometry whose highest text is 4*32768-1 gives four chunks, so texts up to that number are
    // valid and chunk boundaries fall at multiples of 32768.
    bitmap_set_geometry(4 * 32768 - 1);  // four chunks
    handles_before_ = live_handles();
  }
  void TearDown() override {
    resultlist_destroy_textbase(kBase);
    resultlist_destroy_textbase(2);
    resultlist_set_text_references(nullptr, nullptr);
    // Resetting the text callbacks keeps the fake reference counting of the parent tests from
    // reaching later tests.
    EXPECT_EQ(resultlist_block_count(), 0u) << "a list outlived its test";
    EXPECT_EQ(live_handles(), handles_before_) << "handles leaked";
  }

 private:
  int handles_before_ = 0;
};

// A null bitmap, the ignored marker and the failed marker map to empty, neutral and cancelled;
// contents do not change that.
TEST_F(ResultListTest, RegistrationIssuesFreshHandlesAndSpecialValues) {
  EXPECT_EQ(resultlist_register(kBase, nullptr, nullptr), kListEmpty);
  EXPECT_EQ(resultlist_register(kBase, kBitmapIgnored, contents_from_query(chain({{"a"}}))),
            kListNeutral);
  EXPECT_EQ(resultlist_register(kBase, kBitmapFailed, nullptr), kListCancelled);
  // A bitmap with no texts still folds to kListEmpty even when terms are given.
  EXPECT_EQ(list_of({}, {{"a"}}), kListEmpty) << "a list never holds zero texts";

  const std::int32_t a = list_of({3});
  const std::int32_t b = list_of({4});
  EXPECT_GT(a, 0);
  // Each registration takes the next handle: b is a + 1.
  EXPECT_EQ(b, a + 1);
  EXPECT_TRUE(VELT_resultlist_destroy(a));
  EXPECT_FALSE(VELT_resultlist_destroy(a)) << "a destroyed handle names nothing";
  const std::int32_t c = list_of({5});
  // Handles are never issued twice: after a is destroyed, c is b + 1, not a.
  EXPECT_EQ(c, b + 1) << "the freed slot is reused, its handle is not";
  for (std::int32_t special : {kListEmpty, kListNeutral, kListCancelled})
    EXPECT_EQ(resultlist_find(special), nullptr);
}

// Texts sit on both sides of each chunk boundary and include the last valid text, 4*32768-1.
TEST_F(ResultListTest, TextsAreWalkedInAscendingOrderAcrossChunks) {
  const Texts texts = {1, 7, 8, 32767, 32768, 32769, 65536, 4 * 32768 - 1};
  // Set in descending order, the texts must still come back ascending.
  const std::int32_t h = list_of({texts.rbegin(), texts.rend()});
  EXPECT_EQ(VELT_countresults(h), static_cast<std::int32_t>(texts.size()));
  EXPECT_EQ(texts_of(h), texts);
  // An index equal to the count, or a negative one, yields text 0 instead of a number.
  EXPECT_EQ(VELT_gettextno(h, static_cast<std::int32_t>(texts.size())), 0u);
  EXPECT_EQ(VELT_gettextno(h, -1), 0u);

  VELT_BITMAP b = VELT_resultlist_to_bitmap(h);
  Texts walked;
  // nexttextno from 0 gives the first text, and each returned text gives the next; 0 ends the
  // walk.
  for (std::uint32_t t = VELT_nexttextno(b, 0); t != 0; t = VELT_nexttextno(b, t))
    walked.push_back(t);
  EXPECT_EQ(walked, texts);

  // 1000 handles past h have never been issued, so this handle resolves to no list.
  const std::int32_t stale = h + 1000;
  for (std::int32_t none : {kListEmpty, kListNeutral, kListCancelled, stale}) {
    EXPECT_EQ(VELT_countresults(none), 0);
    EXPECT_EQ(VELT_gettextno(none, 0), 0u);
  }
}

struct QueryCase {
  const char* name;
  std::vector<Tok> query;
  // An empty kept vector also means contents_from_query must return nullptr.
  Words kept;  // empty: no contents list at all
};

// A NOT drops the terms after it up to the close of its enclosing group, or to the end at top
// level. In "(a not (b) c) d", b and c are both dropped because the inner group sits inside NOT's
// group, while d, after the outer close, is kept.
TEST_F(ResultListTest, TermsAfterANotAreLeftOutUpToTheEndOfItsGroup) {
  const Tok no = op(kNodeNot), open = op(kNodeOpen), close = op(kNodeClose);
  // A proximity node has no word, so it is kept as an empty-string term between its operands.
  const Tok prox{"", kNodeProximity, 0, proximity_spec(4, kUnitWord, kEitherOrder)};
  // The "other nodes go" case shows that ampersand, date, numeric, saved and end nodes are never
  // kept; with nothing left, no contents list is made.
  const QueryCase cases[] = {
      {"a not b", {{"a"}, no, {"b"}}, {"a"}},
      {"(a not b) c", {open, {"a"}, no, {"b"}, close, {"c"}}, {"a", "c"}},
      {"a not (b c) d", {{"a"}, no, open, {"b"}, {"c"}, close, {"d"}}, {"a"}},
      {"(a not (b) c) d", {open, {"a"}, no, open, {"b"}, close, {"c"}, close, {"d"}}, {"a", "d"}},
      {"a /3w b*", {{"a"}, prox, {"b*", kNodeWildcard}}, {"a", "", "b*"}},
      {"\"x y\" or c", {{"x\xA0y", kNodeQuoted}, op(kNodeOr), {"c"}}, {"x\xA0y", "c"}},
      {"other nodes go", {{"&w", kNodeAmpersand}, {"", kNodeDate, 0, date_pair(1, 2)},
                          {"1-2", kNodeNumeric}, {"", kNodeSaved, 0, 1}, op(kNodeEnd)}, {}},
      {"not a", {no, {"a"}}, {}},
  };
  for (const QueryCase& c : cases) {
    ContentsList* contents = contents_from_query(chain(c.query));
    EXPECT_EQ(words_of(contents), c.kept) << c.name;
    if (c.kept.empty()) {
      EXPECT_EQ(contents, nullptr) << c.name;
    } else {
      ASSERT_NE(contents, nullptr) << c.name;
      // A contents list built from a query has every field bit set.
      for (unsigned f = 0; f < kFieldMaskBits; ++f) EXPECT_TRUE(contents_has_field(*contents, f));
    }
    contents_free(contents);
  }
}

// Both masks are cleared and then given one field each, so the merged mask shows an OR: only
// fields 1 and 127.
TEST_F(ResultListTest, MergeCopiesTermsAndOrsMasks) {
  ContentsList* a = contents_from_query(chain({{"a", kNodeWord, 3}}));
  ContentsList* b = contents_from_query(chain({{"b"}, {"c*", kNodeWildcard}}));
  std::fill(std::begin(a->field_mask), std::end(a->field_mask), 0);
  std::fill(std::begin(b->field_mask), std::end(b->field_mask), 0);
  contents_set_field(*a, 1);
  contents_set_field(*b, 127);

  ContentsList* m = contents_merge(a, b);
  EXPECT_EQ(words_of(m), (Words{"a", "b", "c*"}));
  // The copied term keeps its field, 3.
  EXPECT_EQ(m->terms->field, 3);
  EXPECT_NE(m->terms, a->terms) << "terms are copies";
  // The copy shares the word handle and adds a reference, so the count is 2 while a and m both
  // hold it.
  EXPECT_EQ(handle_references(m->terms->text), 2) << "copies share the word by reference";
  for (unsigned f = 0; f < kFieldMaskBits; ++f)
    EXPECT_EQ(contents_has_field(*m, f), f == 1 || f == 127) << f;

  // Merging two nulls still gives a real contents list, with no terms and no fields.
  ContentsList* none = contents_merge(nullptr, nullptr);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->terms, nullptr);
  for (unsigned f = 0; f < kFieldMaskBits; ++f) EXPECT_FALSE(contents_has_field(*none, f));
  for (ContentsList* c : {a, b, m, none}) contents_free(c);
}

// A copy gets a new handle and its own contents but the same bitmap pointer; the bitmap outlives
// the destroyed original.
TEST_F(ResultListTest, CopySharesTheBitmapAndOwnsItsContents) {
  const std::int32_t p = list_of({2, 9}, {{"cat"}});
  const std::int32_t c = VELT_resultlist_copy(p);
  EXPECT_NE(c, p);
  EXPECT_EQ(VELT_resultlist_to_bitmap(c), VELT_resultlist_to_bitmap(p));
  EXPECT_TRUE(VELT_resultlist_listsaresame(c, p));
  EXPECT_NE(resultlist_contents(c), resultlist_contents(p));
  EXPECT_EQ(words_of(c), Words{"cat"});
  VELT_resultlist_destroy(p);
  EXPECT_EQ(texts_of(c), (Texts{2, 9})) << "the shared bitmap lives on with the copy";

  const std::int32_t bare = list_of({4});
  const std::int32_t bare_copy = VELT_resultlist_copy(bare);
  // Copying a list with no contents gives the copy an empty contents list, while the original
  // keeps nullptr.
  ASSERT_NE(VELT_get_contents_list(bare_copy), nullptr) << "a copy always has its own contents";
  EXPECT_EQ(VELT_get_contents_list(bare_copy)->terms, nullptr);
  EXPECT_EQ(VELT_get_contents_list(bare), nullptr);

  // Special handles copy to themselves, but a stale handle copies to kListNeutral.
  for (std::int32_t special : {kListEmpty, kListNeutral, kListCancelled})
    EXPECT_EQ(VELT_resultlist_copy(special), special);
  EXPECT_EQ(VELT_resultlist_copy(bare_copy + 1000), kListNeutral) << "stale";
}

// The special lists through AND, OR and NOT. "A" is a real list; the result
// is a special value, A itself, or a new copy of A.
enum Kind { E, N, C, A };
// kItself means the call returned A's own handle; kCopy means a new handle sharing A's lists and
// terms.
enum Outcome { kEmpty, kNeutral, kCancelled, kItself, kCopy };
struct SpecialCase {
  char op;
  Kind p, q;
  // Passed as the third argument of the operation, so the inputs may be destroyed.
  bool consume;
  Outcome result;
  // Whether A's handle is still registered after the call.
  bool a_survives;
};

// In the table, A with empty under AND gives empty either way, but only the consuming call also
// destroys A. A with neutral returns A itself when consuming and a copy otherwise.
TEST_F(ResultListTest, SpecialListsThroughAndOrNot) {
  const SpecialCase cases[] = {
      // AND: neutral is the identity, empty wins, cancelled wins over all.
      {'&', A, N, true, kItself, true},     {'&', A, N, false, kCopy, true},
      {'&', N, A, true, kItself, true},     {'&', N, A, false, kCopy, true},
      {'&', A, E, true, kEmpty, false},     {'&', A, E, false, kEmpty, true},
      {'&', E, A, true, kEmpty, false},     {'&', E, A, false, kEmpty, true},
      {'&', A, C, false, kCancelled, true}, {'&', C, A, true, kCancelled, false},
      {'&', N, N, true, kNeutral, true},    {'&', N, E, false, kEmpty, true},
      // OR: a special p gives q, a special q gives p.
      {'|', E, N, false, kNeutral, true},   {'|', N, E, false, kEmpty, true},
      {'|', A, E, true, kItself, true},     {'|', A, N, false, kCopy, true},
      {'|', E, A, true, kItself, true},     {'|', N, A, false, kCopy, true},
      {'|', A, C, true, kCancelled, false}, {'|', C, A, false, kCancelled, true},
      // NOT: no cancelled rule of its own.
      {'-', A, E, true, kItself, true},     {'-', A, N, false, kCopy, true},
      {'-', E, A, true, kEmpty, false},     {'-', N, A, false, kNeutral, true},
      {'-', N, A, true, kNeutral, false},   {'-', C, E, true, kCancelled, true},
      {'-', A, C, false, kEmpty, true},     {'-', A, C, true, kEmpty, false},
      {'-', C, A, true, kEmpty, false},
  };
  for (const SpecialCase& c : cases) {
    // Each case registers a fresh A with texts 5 and 6 and term "w", since consuming cases destroy
    // it.
    const std::int32_t a = list_of({5, 6}, {{"w"}});
    // Maps a Kind to a handle: A is the real list, and E, N and C are the special values.
    auto handle = [&](Kind k) {
      return k == A ? a : k == E ? kListEmpty : k == N ? kListNeutral : kListCancelled;
    };
    const std::int32_t p = handle(c.p), q = handle(c.q);
    const std::int32_t r = c.op == '&'   ? VELT_resultlist_and(p, q, c.consume)
                           : c.op == '|' ? VELT_resultlist_or(p, q, c.consume)
                                         : VELT_resultlist_not(p, q, c.consume);
    // The label indexes "ENCA" by enum value (E=0, N=1, C=2, A=3), giving names such as "A&N
    // consume".
    const std::string label = std::string(1, "ENCA"[c.p]) + c.op + "ENCA"[c.q] +
                              (c.consume ? " consume" : "");
    switch (c.result) {
      case kEmpty: EXPECT_EQ(r, kListEmpty) << label; break;
      case kNeutral: EXPECT_EQ(r, kListNeutral) << label; break;
      case kCancelled: EXPECT_EQ(r, kListCancelled) << label; break;
      case kItself: EXPECT_EQ(r, a) << label; break;
      case kCopy:
        EXPECT_NE(r, a) << label;
        EXPECT_TRUE(VELT_resultlist_listsaresame(r, a)) << label;
        EXPECT_EQ(words_of(r), Words{"w"}) << label;
        // The copy is a separate registration, so it must be destroyed here or teardown counts it
        // as a leak.
        VELT_resultlist_destroy(r);
        break;
    }
    EXPECT_EQ(alive(a), c.a_survives) << label;
    // Destroys A whether or not it survived; for an already destroyed handle the call only reports
    // failure.
    VELT_resultlist_destroy(a);
  }
}

struct CombineCase {
  char op;
  Texts texts;
  Words words;
};

// p holds {1,3,40000,70000} in textbase 2 and q holds {3,7,40000}. So AND keeps {3,40000}, OR
// gives all five texts, and NOT keeps {1,70000}. NOT carries only p's term, while AND and OR merge
// both.
TEST_F(ResultListTest, CombiningRealListsWithAndWithoutConsume) {
  const CombineCase cases[] = {
      {'&', {3, 40000}, {"p", "q"}},
      {'|', {1, 3, 7, 40000, 70000}, {"p", "q"}},
      {'-', {1, 70000}, {"p"}},
  };
  for (const CombineCase& c : cases) {
    for (bool consume : {false, true}) {
      const std::int32_t p = list_of({1, 3, 40000, 70000}, {{"p"}}, 2);
      const std::int32_t q = list_of({3, 7, 40000}, {{"q"}});
      const std::int32_t r = c.op == '&'   ? VELT_resultlist_and(p, q, consume)
                             : c.op == '|' ? VELT_resultlist_or(p, q, consume)
                                           : VELT_resultlist_not(p, q, consume);
      const std::string label = std::string(1, c.op) + (consume ? " consume" : "");
      // The result is registered after both inputs, so its handle is greater than q's.
      EXPECT_GT(r, q) << label;
      EXPECT_EQ(texts_of(r), c.texts) << label;
      EXPECT_EQ(words_of(r), c.words) << label;
      // The result takes the first operand's textbase, 2, not q's kBase.
      EXPECT_EQ(resultlist_find(r)->textbase, 2) << label << ": textbase of p";
      // Consumed inputs are already gone, so destroying them returns 0; otherwise 1.
      EXPECT_EQ(VELT_resultlist_destroy(p), consume ? 0 : 1) << label;
      EXPECT_EQ(VELT_resultlist_destroy(q), consume ? 0 : 1) << label;
      VELT_resultlist_destroy(r);
    }
  }
}

// Combining a list with itself: NOT gives empty. AND with consume yields a list with the same
// texts and a single copy of the term, and the input handle is gone.
TEST_F(ResultListTest, AListCombinedWithItself) {
  const std::int32_t p = list_of({4, 8}, {{"x"}});
  EXPECT_EQ(VELT_resultlist_not(p, p, 0), kListEmpty);
  const std::int32_t same = VELT_resultlist_and(p, p, 1);
  EXPECT_FALSE(alive(p));
  EXPECT_EQ(texts_of(same), (Texts{4, 8}));
  EXPECT_EQ(words_of(same), Words{"x"}) << "its terms once";
  const std::int32_t q = VELT_resultlist_copy(same);
  // Consuming same destroys it but not the bitmap q shares, so q still reads {4, 8}.
  EXPECT_EQ(VELT_resultlist_not(same, same, 1), kListEmpty);
  EXPECT_FALSE(alive(same));
  EXPECT_EQ(texts_of(q), (Texts{4, 8})) << "the copy's shared bitmap was left alone";
  VELT_resultlist_destroy(q);
}

// Runs with the copy taken from p and then from q, so both operands of a consuming OR are checked
// for a shared bitmap.
TEST_F(ResultListTest, ConsumingACopiedListLeavesTheCopyItsTexts) {
  for (bool copy_first : {true, false}) {
    const std::int32_t p = list_of({1, 2, 3});
    const std::int32_t q = list_of({2, 9});
    const std::int32_t c = VELT_resultlist_copy(copy_first ? p : q);
    const Texts before = texts_of(c);
    const std::int32_t r = VELT_resultlist_or(p, q, 1);
    EXPECT_EQ(texts_of(r), (Texts{1, 2, 3, 9}));
    EXPECT_EQ(texts_of(c), before);
    // A list and its copy combined: both sides hold one bitmap.
    const std::int32_t r2 = VELT_resultlist_and(c, VELT_resultlist_copy(c), 1);
    EXPECT_EQ(texts_of(r2), before);
    VELT_resultlist_destroy(r);
    VELT_resultlist_destroy(r2);
  }
}

// "Same" follows shared bitmaps through copies, even a copy of a copy. twin has equal texts from
// its own bitmap and is not the same.
TEST_F(ResultListTest, SameListsAreCopiesOfOneAnother) {
  const std::int32_t p = list_of({1});
  const std::int32_t twin = list_of({1});
  const std::int32_t c = VELT_resultlist_copy(p);
  const std::int32_t cc = VELT_resultlist_copy(c);
  const std::int32_t stale = cc + 1000;
  // Two unknown handles compare as the same, and equal special values are the same, but a real
  // list never matches a special or stale one.
  struct { std::int32_t p, q; bool same; } cases[] = {
      {p, c, true},          {cc, p, true},           {p, twin, false},
      {stale, stale + 1, true}, {p, stale, false},    {p, kListEmpty, false},
      {kListEmpty, kListEmpty, true},    {kListNeutral, kListNeutral, true},
      {kListEmpty, kListNeutral, false}, {kListCancelled, kListCancelled, true},
      {kListCancelled, p, false},        {kListNeutral, p, false},
  };
  for (const auto& c2 : cases)
    EXPECT_EQ(VELT_resultlist_listsaresame(c2.p, c2.q), c2.same) << c2.p << " " << c2.q;
}

// Text objects as the text module keeps them: counted references.
struct FakeText {
  // Starts at 1 for the test's own reference to the object.
  int references = 1;
  std::int32_t own_list = 0;  // destroyed with the object, as a loaded text's list is
};
// Each VELT_TEXT in these tests is the address of a FakeText, so the casts go both ways.
FakeText* fake(VELT_TEXT t) { return reinterpret_cast<FakeText*>(t); }
VELT_TEXT as_text(FakeText& t) { return reinterpret_cast<VELT_TEXT>(&t); }
VELT_TEXT fake_duplicate(VELT_TEXT t) {
  ++fake(t)->references;
  return t;
}
// Drops one reference. At zero the object destroys its own list and returns nullptr, as a released
// text does; otherwise it returns the text.
VELT_TEXT fake_discard(VELT_TEXT t) {
  if (--fake(t)->references > 0) return t;
  resultlist_destroy(fake(t)->own_list);
  return nullptr;
}

TEST_F(ResultListTest, ParentTextsAreHeldByReference) {
  // From here the registry counts parent texts through these fakes; teardown clears them again.
  resultlist_set_text_references(fake_duplicate, fake_discard);
  FakeText text, other;
  const std::int32_t p = list_of({1});
  // Setting a parent takes one reference: 1 becomes 2.
  EXPECT_EQ(VELT_resultlist_setparent(p, as_text(text)), as_text(text));
  EXPECT_EQ(text.references, 2);
  EXPECT_EQ(VELT_resultlist_setparent(p, as_text(text)), as_text(text));
  EXPECT_EQ(text.references, 2) << "setting the same text again keeps one reference";

  VELT_TEXT got = VELT_resultlist_getparent(p);
  EXPECT_EQ(got, as_text(text));
  EXPECT_EQ(text.references, 3);
  fake_discard(got);

  // Tracing text.references: the copy takes its own reference (3). Moving it to other releases one
  // (2) and gives other 2. Setting nullptr releases other back to 1.
  const std::int32_t c = VELT_resultlist_copy(p);
  EXPECT_EQ(text.references, 3) << "the copy holds its own reference";
  VELT_resultlist_setparent(c, as_text(other));
  EXPECT_EQ(text.references, 2);
  EXPECT_EQ(other.references, 2);
  VELT_resultlist_setparent(c, nullptr);
  EXPECT_EQ(other.references, 1);
  EXPECT_EQ(VELT_resultlist_getparent(c), nullptr);

  // A stale handle takes no reference and returns nullptr.
  EXPECT_EQ(VELT_resultlist_setparent(c + 1000, as_text(other)), nullptr) << "stale";
  EXPECT_EQ(VELT_resultlist_getparent(c + 1000), nullptr);
  EXPECT_EQ(other.references, 1);

  VELT_resultlist_setparent(c, as_text(other));
  // other goes back to 2 here. The consuming AND releases p's and c's parents, leaving each text
  // at 1, and the result has no parent.
  const std::int32_t r = VELT_resultlist_and(p, c, 1);
  EXPECT_EQ(text.references, 1) << "a consuming combination releases both parents";
  EXPECT_EQ(other.references, 1);
  EXPECT_EQ(VELT_resultlist_getparent(r), nullptr);
  VELT_resultlist_destroy(r);
}

// When a list releases the last reference to its parent, the fake destroys that text's own list in
// the same textbase. Destroying the textbase must cope with lists vanishing mid-sweep.
TEST_F(ResultListTest, DestroyingAParentMayDestroyFurtherLists) {
  resultlist_set_text_references(fake_duplicate, fake_discard);
  // Lists whose last parent reference destroys another list on the way out,
  // as a text object destroys its own list.
  std::vector<FakeText> texts(3);
  std::vector<std::int32_t> lists;
  for (FakeText& t : texts) {
    lists.push_back(list_of({1, 2}));
    // Each own list is registered in textbase kBase too.
    t.own_list = list_of({3});
    VELT_resultlist_setparent(lists.back(), as_text(t));
    fake_discard(as_text(t));  // the list now holds the only reference
  }
  // Textbase 2 is left alone here and destroyed at teardown.
  const std::int32_t other_base = list_of({4}, {}, 2);
  resultlist_destroy_textbase(kBase);
  for (const FakeText& t : texts) EXPECT_FALSE(alive(t.own_list));
  for (std::int32_t h : lists) EXPECT_FALSE(alive(h));
  EXPECT_TRUE(alive(other_base)) << "other textbases keep their lists";

  const std::int32_t last = list_of({5});
  // VELT_uninit on kBase destroys only kBase's lists; other_base in textbase 2 stays alive.
  VELT_uninit(kBase);  // shutdown destroys the lists of its textbase
  EXPECT_FALSE(alive(last));
  EXPECT_TRUE(alive(other_base));
}

TEST_F(ResultListTest, BlocksAreMadeOnDemandAndFreedWhenEmpty) {
  std::vector<std::int32_t> lists;
  // 150 lists need two slot blocks.
  for (int i = 0; i < 150; ++i) lists.push_back(list_of({1}));
  EXPECT_EQ(resultlist_block_count(), 2u);
  // Destroying lists 100 to 149 frees one block.
  for (int i = 100; i < 150; ++i) VELT_resultlist_destroy(lists[static_cast<std::size_t>(i)]);
  EXPECT_EQ(resultlist_block_count(), 1u) << "the last list of a block frees it";
  VELT_resultlist_destroy(lists[0]);
  // The list goes into the slot freed by lists[0], so no block is added, but it still gets a
  // handle above every earlier one.
  const std::int32_t again = list_of({1});
  EXPECT_EQ(resultlist_block_count(), 1u) << "the first free slot is reused";
  EXPECT_GT(again, lists.back());
  VELT_resultlist_destroy(again);
  for (int i = 1; i < 100; ++i) VELT_resultlist_destroy(lists[static_cast<std::size_t>(i)]);
  EXPECT_EQ(resultlist_block_count(), 0u);
}

// Word and wildcard terms of field 3 move to field 7 with the prefix added. The proximity and
// quoted terms stay, even in field 3, and the field 4 term is untouched.
TEST_F(ResultListTest, ModifyContextMovesWordTermsOfOneField) {
  const Tok prox{"", kNodeProximity, 3, proximity_spec(2, kUnitWord, kEitherOrder)};
  const std::int32_t h = list_of({1}, {{"cat", kNodeWord, 3}, {"do*", kNodeWildcard, 3}, prox,
                                       {"q q", kNodeQuoted, 3}, {"eel", kNodeWord, 4},
                                       {std::string(253, 'v'), kNodeWord, 3},
                                       {std::string(254, 'w'), kNodeWord, 3}});
  ContentsList* c = resultlist_contents(h);
  // The mask is cleared so that only the change sets the target field, 7.
  std::fill(std::begin(c->field_mask), std::end(c->field_mask), 0);

  VELT_resultlist_modifycontext(h, 3, 7, "~");
  struct { std::uint8_t field; std::string word; } want[] = {
      {7, "~cat"}, {7, "~do*"}, {3, ""}, {3, "q q"}, {4, "eel"},
      {7, "~" + std::string(253, 'v')},
      {7, std::string(254, 'w')},  // would reach 255 bytes: the word stays
  };
  const QueryNode* t = c->terms;
  for (const auto& w : want) {
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->field, w.field) << w.word;
    EXPECT_EQ(node_text(*t), w.word);
    t = t->next;
  }
  for (unsigned f = 0; f < kFieldMaskBits; ++f) EXPECT_EQ(contents_has_field(*c, f), f == 7) << f;

  // With no field 128 the call changes nothing; the next call, without a prefix, moves the terms
  // from 7 to 9 with their text unchanged.
  VELT_resultlist_modifycontext(h, 7, 128, nullptr);  // no field 128
  VELT_resultlist_modifycontext(h, 7, 9, nullptr);
  EXPECT_EQ(c->terms->field, 9);
  EXPECT_EQ(node_text(*c->terms), "~cat");
  EXPECT_TRUE(contents_has_field(*c, 9));
  VELT_resultlist_modifycontext(h + 1000, 9, 1, "x");  // stale: nothing
}

// Reads the same contents through the C struct. The mask bytes are all 0xFF, and the word is a
// handle whose pointer must be released after use.
TEST_F(ResultListTest, ContentsListThroughTheCInterface) {
  const std::int32_t h = list_of({1}, {{"a", kNodeWord, 5}, op(kNodeNot), {"b"}});
  const VELT_CONTENTS_LIST* c = VELT_get_contents_list(h);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->field_mask[0], 0xFF);
  EXPECT_EQ(c->field_mask[15], 0xFF);
  ASSERT_NE(c->terms, nullptr);
  EXPECT_EQ(c->terms->type, kNodeWord);
  EXPECT_EQ(c->terms->field, 5);
  EXPECT_EQ(c->terms->next, nullptr);
  const char* word = static_cast<const char*>(VELT_Handle_get_ptr(c->terms->word));
  EXPECT_STREQ(word, "a");
  VELT_Handle_release_ptr(c->terms->word);

  // A query that starts with NOT keeps no terms, so the C interface also sees a null contents
  // list.
  const std::int32_t nothing_kept = list_of({1}, {op(kNodeNot), {"b"}});
  EXPECT_EQ(VELT_get_contents_list(nothing_kept), nullptr);
  EXPECT_EQ(VELT_get_contents_list(h + 1000), nullptr);
}

TEST_F(ResultListTest, ListsAndBitmapsConvert) {
  // Specials convert to nullptr, the ignored marker and the failed marker; an unknown handle gives
  // nullptr.
  EXPECT_EQ(VELT_resultlist_to_bitmap(kListEmpty), nullptr);
  EXPECT_EQ(VELT_resultlist_to_bitmap(kListNeutral), VELT_BITMAP_IGNORED);
  EXPECT_EQ(VELT_resultlist_to_bitmap(kListCancelled), VELT_BITMAP_FAILED);
  EXPECT_EQ(VELT_resultlist_to_bitmap(999999), nullptr);

  const std::int32_t p = list_of({2, 4}, {{"p"}}, 2);
  const std::int32_t q = list_of({4, 6}, {{"q"}});

  // A bitmap becomes a list with p's contents and textbase, or none of them.
  const std::int32_t from_p = VELT_bitmap_to_resultlist(p, reinterpret_cast<VELT_BITMAP>(make({9})), kBase);
  EXPECT_EQ(texts_of(from_p), Texts{9});
  EXPECT_EQ(words_of(from_p), Words{"p"});
  EXPECT_EQ(resultlist_find(from_p)->textbase, 2);
  // With a special source the new list has no contents and takes the textbase argument.
  const std::int32_t bare = VELT_bitmap_to_resultlist(kListNeutral, reinterpret_cast<VELT_BITMAP>(make({9})), kBase);
  EXPECT_EQ(VELT_get_contents_list(bare), nullptr);
  EXPECT_EQ(resultlist_find(bare)->textbase, kBase);
  // A bitmap with no texts folds to kListEmpty.
  EXPECT_EQ(VELT_bitmap_to_resultlist(p, VELT_bitmap_alloc(), kBase), kListEmpty);

  // A bitmap plus q's texts, contents from q, else from r.
  const std::int32_t plus_q = VELT_bitmap_or_resultlist(reinterpret_cast<VELT_BITMAP>(make({1})), q, p);
  EXPECT_EQ(texts_of(plus_q), (Texts{1, 4, 6}));
  EXPECT_EQ(words_of(plus_q), Words{"q"});
  EXPECT_EQ(texts_of(q), (Texts{4, 6})) << "q is unchanged";
  // With q empty, the contents and textbase come from the third argument, p.
  const std::int32_t via_r = VELT_bitmap_or_resultlist(reinterpret_cast<VELT_BITMAP>(make({1})), kListEmpty, p);
  EXPECT_EQ(words_of(via_r), Words{"p"});
  EXPECT_EQ(resultlist_find(via_r)->textbase, 2);
  // With neither list real, the list gets no contents and textbase kBase.
  const std::int32_t orphan = VELT_bitmap_or_resultlist(reinterpret_cast<VELT_BITMAP>(make({1})), kListNeutral, kListEmpty);
  EXPECT_EQ(texts_of(orphan), Texts{1});
  EXPECT_EQ(resultlist_find(orphan)->textbase, kBase);
  EXPECT_EQ(VELT_get_contents_list(orphan), nullptr);
  EXPECT_EQ(VELT_bitmap_or_resultlist(nullptr, kListEmpty, p), kListEmpty);

  // A bitmap into p's own, seen by p's copies too.
  const std::int32_t pc = VELT_resultlist_copy(p);
  VELT_BITMAP own = VELT_resultlist_to_bitmap(p);
  // ORs into p's own bitmap and returns it, so the copy pc, which shares that bitmap, sees text 3
  // too.
  EXPECT_EQ(VELT_resultlist_or_bitmap(p, reinterpret_cast<VELT_BITMAP>(make({3}))), own);
  EXPECT_EQ(texts_of(p), (Texts{2, 3, 4}));
  EXPECT_EQ(texts_of(pc), (Texts{2, 3, 4}));
  EXPECT_EQ(VELT_resultlist_or_bitmap(p, own), own) << "its own bitmap adds nothing";
  // Neither the list's own bitmap nor the failed marker adds texts; both calls return the list's
  // bitmap.
  EXPECT_EQ(VELT_resultlist_or_bitmap(p, VELT_BITMAP_FAILED), own);
  EXPECT_EQ(texts_of(p), (Texts{2, 3, 4}));
  VELT_BITMAP loose = VELT_bitmap_alloc();
  // A special or unknown list returns the given bitmap unchanged, so the caller still owns it and
  // frees it.
  EXPECT_EQ(VELT_resultlist_or_bitmap(kListNeutral, loose), loose);
  EXPECT_EQ(VELT_resultlist_or_bitmap(999999, loose), loose);
  VELT_bitmap_free(loose);
}

}  // namespace
}  // namespace velt
