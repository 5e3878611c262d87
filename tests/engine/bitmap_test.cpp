/*
 * Checks the core bitmap against counted handles and a std::set model. A global geometry set by
 * bitmap_set_geometry fixes the words per chunk and the chunk count, and so the greatest text that
 * has a bit. Bitmaps made under one geometry keep their own bound after it changes. The operations
 * and, or and minus take a reference to each argument and return one of them, the first when both
 * are real, or a special value; an argument that is not returned has its reference released. Other
 * tests cover counts that drop emptied chunks only when counted, a BitmapSetter that keeps a chunk
 * locked between calls, ranged counting, and the stepping BitmapWalk.
 */
#include "bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "handles.h"
#include "report.h"

namespace velt {
namespace {

// Counts the handles on the use list, newest first through handle_older until handle 0. The
// fixture compares this count before and after each test, so every chunk a test makes must be
// freed.
int live_handles() {
  int n = 0;
  for (Handle h = handle_use_list_head(); h != 0; h = handle_older(h)) ++n;
  return n;
}

std::vector<std::uint32_t> members(const Bitmap* b) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t t = bitmap_next(b, 0); t != 0; t = bitmap_next(b, t)) out.push_back(t);
  return out;
}

// Walks from the end, since prev of 0 gives the last member. Each text is inserted at the front,
// so the result is ascending like members().
std::vector<std::uint32_t> members_backwards(const Bitmap* b) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t t = bitmap_prev(b, 0); t != 0; t = bitmap_prev(b, t)) out.insert(out.begin(), t);
  return out;
}

Bitmap* make(std::initializer_list<std::uint32_t> texts) {
  Bitmap* b = bitmap_new();
  for (std::uint32_t t : texts) bitmap_set(b, t);
  return b;
}

class BitmapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    report_reset();
    handles_before_ = live_handles();
  }
  void TearDown() override { EXPECT_EQ(live_handles(), handles_before_) << "chunk handles leaked"; }

 private:
  int handles_before_ = 0;
};

struct GeometryCase {
  std::uint32_t n;
  std::uint16_t words;
  std::uint32_t chunks;
  std::uint32_t last_bit;  // the greatest text number that has a bit
};

TEST_F(BitmapTest, GeometryGivesEveryTextABitAndRefusesThePastIt) {
  // Below 32768 texts, one chunk of n / 16 + 1 words holds them: 100 gives 7 words and bits up to
  // 7 * 16 - 1 = 111. From 32768 on, each chunk has 2048 words and there are n / 32768 + 1 chunks:
  // 65536 gives 3 chunks and bits up to 98303.
  const GeometryCase cases[] = {
      {0, 1, 1, 15},
      {15, 1, 1, 15},
      {16, 2, 1, 31},
      {17, 2, 1, 31},
      {100, 7, 1, 111},
      {32767, 2048, 1, 32767},
      {32768, 2048, 2, 65535},
      {32769, 2048, 2, 65535},
      {65535, 2048, 2, 65535},
      {65536, 2048, 3, 98303},
      // The chunk index must fit the 16 bits of a chunk dump: capped, not wrapped.
      {0xFFFFFFFFu, 2048, 65536, 0x7FFFFFFFu},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.n);
    bitmap_set_geometry(c.n);
    EXPECT_EQ(bitmap_words_per_chunk(), c.words);
    EXPECT_EQ(bitmap_chunk_count(), c.chunks);

    Bitmap* b = bitmap_new();
    // Sets n unless n is past the last bit, which happens only in the capped case. With n = 0
    // nothing is set here.
    if (c.n != 0) bitmap_set(b, c.n <= c.last_bit ? c.n : c.last_bit);
    bitmap_set(b, c.last_bit);
    EXPECT_TRUE(bitmap_check(b, c.last_bit));
    EXPECT_EQ(bitmap_prev(b, 0), c.last_bit) << "the very last bit is found from the end";
    EXPECT_EQ(bitmap_next(b, c.last_bit), 0u);

    report_reset();
    // Set, check and cut one past the last bit must each be refused and count an error, three in
    // all; the set's code is 19.
    bitmap_set(b, c.last_bit + 1);
    EXPECT_EQ(report_counts().last_error, 19);
    EXPECT_FALSE(bitmap_check(b, c.last_bit + 1));
    bitmap_cut(b, c.last_bit + 1);
    EXPECT_EQ(report_counts().errors, 3);
    EXPECT_EQ(members(b).back(), c.last_bit);
    bitmap_free(b);
  }
}

TEST_F(BitmapTest, BitZeroNeverStandsForAText) {
  bitmap_set_geometry(100);
  // Text 0 is dropped without an error, so only 1 is a member and counted.
  Bitmap* b = make({0, 1});
  EXPECT_FALSE(bitmap_check(b, 0));
  EXPECT_EQ(bitmap_count(b), 1);
  // prev of 1 is 0, since bit 0 is never a member.
  EXPECT_EQ(bitmap_prev(b, 1), 0u);
  EXPECT_EQ(report_counts().errors, 0);
  bitmap_free(b);
}

// Random operations on several bitmaps, each checked against a std::set.
void run_against_oracle(std::uint32_t n, std::uint32_t seed) {
  bitmap_set_geometry(n);
  // The same bound the geometry gives: words * 16 - 1 with one chunk, and chunks * 32768 - 1
  // otherwise; 100 gives 111.
  const std::uint32_t last = bitmap_chunk_count() == 1 ? bitmap_words_per_chunk() * 16u - 1
                                                        : bitmap_chunk_count() * 32768u - 1;
  std::mt19937 rng(seed);
  auto pick = [&]() -> std::uint32_t {
    // Favour chunk and word edges, where the addressing can go wrong.
    switch (rng() % 4) {
      case 0: {
        // Lands within two of a chunk start. For edge 0, a negative offset wraps the unsigned
        // value past last; that case and text 0 both fall back to a uniform pick.
        std::uint32_t edge = (rng() % (last / 32768 + 1)) * 32768;
        std::uint32_t t = edge + (rng() % 5) - 2;
        return t == 0 || t > last ? 1 + rng() % last : t;
      }
      // last, last - 1 or last - 2, at the top of the last word.
      case 1: return last - rng() % 3;
      default: return 1 + rng() % last;
    }
  };

  struct Model {
    Bitmap* b;
    std::set<std::uint32_t> s;
  };
  // With four bitmaps, the second argument is usually another bitmap and sometimes the same one.
  std::vector<Model> m(4);
  for (Model& x : m) x.b = bitmap_new();

  auto check_same = [&](const Model& x) {
    std::vector<std::uint32_t> want(x.s.begin(), x.s.end());
    ASSERT_EQ(members(x.b), want);
    ASSERT_EQ(members_backwards(x.b), want);
    ASSERT_EQ(bitmap_count(x.b), static_cast<std::int32_t>(want.size()));
  };

  for (int step = 0; step < 3000; ++step) {
    Model& a = m[rng() % m.size()];
    Model& other = m[rng() % m.size()];
    std::uint32_t t = pick();
    // Sets take 3 of the 12 cases, so bitmaps fill up. Case 8 clears only one time in four, and
    // cases 10 and 11 fall to the count and index check.
    switch (rng() % 12) {
      case 0: case 1: case 2:
        bitmap_set(a.b, t);
        a.s.insert(t);
        break;
      case 3:
        bitmap_cut(a.b, t);
        a.s.erase(t);
        break;
      case 4: {
        // next is the first member above t, prev the last member below it, and index is 1 plus the
        // number of members below t.
        ASSERT_EQ(bitmap_check(a.b, t), a.s.count(t) == 1) << t;
        auto up = a.s.upper_bound(t);
        ASSERT_EQ(bitmap_next(a.b, t), up == a.s.end() ? 0u : *up) << t;
        auto low = a.s.lower_bound(t);
        ASSERT_EQ(bitmap_prev(a.b, t), low == a.s.begin() ? 0u : *std::prev(low)) << t;
        ASSERT_EQ(bitmap_index(a.b, t),
                  1 + static_cast<std::int32_t>(std::distance(a.s.begin(), low)));
        break;
      }
      case 5: case 6: case 7: {
        // The second argument is either a private copy handed over, or a
        // shared one that must come out of the call unchanged.
        bool shared = rng() % 2 == 0;
        Bitmap* b = other.b;
        // When shared, the extra reference is the one the call gives up, and other.b must come out
        // unchanged. Otherwise a fresh copy is handed over, and the call is left to free it.
        if (shared) {
          bitmap_addref(b);
        } else {
          b = bitmap_new();
          bitmap_copy(b, other.b);
        }
        std::set<std::uint32_t> r;
        int op = static_cast<int>(rng() % 3);
        for (std::uint32_t x : a.s) {
          bool in_b = other.s.count(x) == 1;
          if ((op == 0 && in_b) || (op == 2 && !in_b)) r.insert(x);
        }
        if (op == 1) {
          r = a.s;
          r.insert(other.s.begin(), other.s.end());
        }
        // With the same bitmap on both sides, and and or leave it as it was, and minus empties it.
        if (&a == &other) r = op == 2 ? std::set<std::uint32_t>{} : a.s;
        Bitmap* got = op == 0 ? bitmap_and(a.b, b) : op == 1 ? bitmap_or(a.b, b) : bitmap_minus(a.b, b);
        ASSERT_EQ(got, a.b);
        a.s = r;
        // other keeps its members whether it was shared or copied.
        if (&a != &other) check_same(other);
        break;
      }
      case 8:
        if (rng() % 4 == 0) {
          bitmap_clear(a.b);
          a.s.clear();
        }
        break;
      case 9:
        // copy returns the number of members copied.
        ASSERT_EQ(bitmap_copy(a.b, other.b), static_cast<std::int32_t>(other.s.size()));
        a.s = other.s;
        break;
      default:
        ASSERT_EQ(bitmap_count(a.b), static_cast<std::int32_t>(a.s.size()));
        // The index of 0 is one past the last member.
        ASSERT_EQ(bitmap_index(a.b, 0), static_cast<std::int32_t>(a.s.size()) + 1);
        break;
    }
    // A full check every 100 steps catches drift in bitmaps that case 4 did not touch.
    if (step % 100 == 0) {
      for (const Model& x : m) check_same(x);
    }
  }
  for (const Model& x : m) check_same(x);
  for (Model& x : m) bitmap_free(x.b);
}

TEST_F(BitmapTest, RandomOperationsAgreeWithASetModel) {
  run_against_oracle(100, 1);
  run_against_oracle(3 * 32768 + 5, 2);
  run_against_oracle(40000, 3);
  // Every picked text is within last, so no step may report an error.
  EXPECT_EQ(report_counts().errors, 0);
}

enum Kind { kNone, kIgnored, kFailed, kReal };
Bitmap* make_kind(Kind k) {
  switch (k) {
    case kNone: return nullptr;
    case kIgnored: return kBitmapIgnored;
    case kFailed: return kBitmapFailed;
    // Only kReal allocates. make_kind for an expected special result therefore creates nothing
    // that needs freeing.
    case kReal: return make({7});
  }
  return nullptr;
}

struct SpecialCase {
  int op;  // 0 and, 1 or, 2 minus
  Kind a, b;
  Kind result;  // kReal: the result is that argument itself
  bool result_is_a;
};

TEST_F(BitmapTest, SpecialValuesFollowTheOwnershipRule) {
  // kFailed on either side wins for every operation. For and, kIgnored gives back the other
  // argument, while null wins. For or, null and kIgnored both give back the other argument. For
  // minus, a real first argument minus null or kIgnored is unchanged, and a null or kIgnored first
  // argument comes back as itself.
  const SpecialCase cases[] = {
      {0, kFailed, kReal, kFailed, false},  {0, kReal, kFailed, kFailed, false},
      {0, kIgnored, kReal, kReal, false},   {0, kReal, kIgnored, kReal, true},
      {0, kNone, kReal, kNone, false},      {0, kReal, kNone, kNone, false},
      {0, kIgnored, kNone, kNone, false},   {0, kIgnored, kFailed, kFailed, false},
      {1, kFailed, kReal, kFailed, false},  {1, kReal, kFailed, kFailed, false},
      {1, kNone, kReal, kReal, false},      {1, kIgnored, kReal, kReal, false},
      {1, kReal, kNone, kReal, true},       {1, kReal, kIgnored, kReal, true},
      {1, kIgnored, kNone, kNone, false},   {1, kNone, kIgnored, kIgnored, false},
      {2, kFailed, kReal, kFailed, false},  {2, kReal, kFailed, kFailed, false},
      {2, kNone, kReal, kNone, false},      {2, kIgnored, kReal, kIgnored, false},
      {2, kReal, kNone, kReal, true},       {2, kReal, kIgnored, kReal, true},
  };
  bitmap_set_geometry(100);
  for (const SpecialCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "op " << c.op << " a " << c.a << " b " << c.b);
    Bitmap* a = make_kind(c.a);
    Bitmap* b = make_kind(c.b);
    // An extra reference on each real argument shows whether the call released one.
    bitmap_addref(a);
    bitmap_addref(b);
    Bitmap* r = c.op == 0 ? bitmap_and(a, b) : c.op == 1 ? bitmap_or(a, b) : bitmap_minus(a, b);
    if (c.result == kReal)
      EXPECT_EQ(r, c.result_is_a ? a : b);
    else
      EXPECT_EQ(r, make_kind(c.result));
    for (Bitmap* x : {a, b}) {
      if (bitmap_is_special(x)) continue;
      // The returned argument keeps both references; the other one gives one up.
      EXPECT_EQ(x->references, x == r ? 2 : 1);
      EXPECT_EQ(members(x), std::vector<std::uint32_t>{7}) << "a special value changes nothing";
      // Frees however many references remain, which ends the bitmap.
      for (int refs = x->references; refs > 0; --refs) bitmap_free(x);
    }
  }
  // Special values read as empty: count 0, no member found by check, next or prev, and index 1.
  EXPECT_EQ(bitmap_count(kBitmapIgnored) + bitmap_count(kBitmapFailed) + bitmap_count(nullptr), 0);
  EXPECT_FALSE(bitmap_check(kBitmapFailed, 3));
  EXPECT_EQ(bitmap_next(kBitmapIgnored, 0) + bitmap_prev(kBitmapFailed, 0), 0u);
  EXPECT_EQ(bitmap_index(kBitmapIgnored, 5), 1);
}

TEST_F(BitmapTest, SharedSecondArgumentKeepsItsChunks) {
  bitmap_set_geometry(5 * 32768);
  // b has chunks a lacks: or must not move them out of a b that survives,
  // and must not drop them from it either.
  Bitmap* a = make({3});
  Bitmap* b = make({3, 40000, 100000});
  // The extra reference keeps b alive through the or, so its chunks for 40000 and 100000 must be
  // copied into a.
  bitmap_addref(b);
  a = bitmap_or(a, b);
  EXPECT_EQ(members(a), (std::vector<std::uint32_t>{3, 40000, 100000}));
  EXPECT_EQ(members(b), (std::vector<std::uint32_t>{3, 40000, 100000}));
  // Had a and b shared a chunk, 5 would show up in b as well.
  bitmap_set(a, 5);
  EXPECT_FALSE(bitmap_check(b, 5)) << "a and b must not share chunks";

  Bitmap* c = make({3});
  bitmap_addref(b);
  c = bitmap_and(c, b);
  EXPECT_EQ(members(b), (std::vector<std::uint32_t>{3, 40000, 100000}));
  // and released the extra reference and left b's members alone.
  EXPECT_EQ(b->references, 1);

  // The last reference handed over lets or move the chunks instead.
  int before = live_handles();
  // b hands over its last reference here and needs no free afterwards.
  c = bitmap_or(c, b);
  EXPECT_EQ(live_handles(), before - 1) << "chunk 0 merged and freed, the others moved";
  EXPECT_EQ(members(c), (std::vector<std::uint32_t>{3, 40000, 100000}));
  bitmap_free(a);
  bitmap_free(c);
}

TEST_F(BitmapTest, SameBitmapOnBothSides) {
  bitmap_set_geometry(100);
  Bitmap* a = make({4, 9});
  EXPECT_EQ(bitmap_and(a, a), a);
  EXPECT_EQ(bitmap_or(a, a), a);
  EXPECT_EQ(a->references, 1) << "a single reference passed twice stays with the result";
  EXPECT_EQ(members(a), (std::vector<std::uint32_t>{4, 9}));
  // minus of a bitmap with itself takes both references, leaves one, and empties the bitmap.
  bitmap_addref(a);
  EXPECT_EQ(bitmap_minus(a, a), a);
  EXPECT_EQ(a->references, 1);
  EXPECT_EQ(bitmap_count(a), 0);
  bitmap_free(a);
}

TEST_F(BitmapTest, ClearKeepsReferencesAndCountDropsEmptyChunks) {
  bitmap_set_geometry(3 * 32768);
  Bitmap* a = make({5, 40000});
  // Clear empties the bitmap but keeps its reference count, so the free below leaves a usable
  // bitmap.
  bitmap_addref(a);
  bitmap_clear(a);
  EXPECT_EQ(a->references, 2) << "another owner still holds it";
  EXPECT_EQ(bitmap_count(a), 0);
  // Drops the references to 1; a is still alive and is reused.
  bitmap_free(a);

  bitmap_set(a, 5);
  bitmap_set(a, 40000);
  Bitmap* b = make({5, 40001});
  int before = live_handles();
  // b's two chunks go with b. a's chunk 1, emptied because 40000 is not in b, stays until it is
  // counted.
  a = bitmap_and(a, b);
  EXPECT_EQ(live_handles(), before - 2) << "only b's chunks are gone so far";
  EXPECT_EQ(bitmap_count(a), 1);
  EXPECT_EQ(live_handles(), before - 3) << "counting freed the chunk the and emptied";
  EXPECT_EQ(members(a), std::vector<std::uint32_t>{5});
  bitmap_free(a);
}

TEST_F(BitmapTest, SetterAddsWhatBitmapSetAdds) {
  // Runs in one chunk, jumps between chunks and back, repeats, bit 0 and
  // texts past the geometry: the setter keeps a chunk locked across calls
  // and must end with the same members, count and errors as bitmap_set.
  bitmap_set_geometry(3 * 32768);
  const std::vector<std::vector<std::uint32_t>> cases = {
      {1, 2, 3, 40000, 40001, 5, 98303, 0, 7, 7, 200000, 32767, 32768},
      {98303, 65536, 32768, 1},
      {},
  };
  for (const auto& texts : cases) {
    Bitmap* plain = bitmap_new();
    report_reset();
    for (std::uint32_t t : texts) bitmap_set(plain, t);
    const ReportCounts plain_errors = report_counts();
    Bitmap* set = make({4});
    report_reset();
    {
      // The setter keeps the current chunk locked between calls to set. After release it can still
      // set, and leaving the scope must unlock as well.
      BitmapSetter setter(set);
      for (std::uint32_t t : texts) setter.set(t);
      setter.release();
      setter.set(4);  // usable again after a release
    }
    // Nothing stays locked (a later read would unlock it again: looked at first).
    for (Handle h : set->chunks) {
      if (h != 0) {
        EXPECT_NE(handle_state(h), HandleState::kLocked);
      }
    }
    // 200000 is past 131071, the last bit of four chunks, so both paths must count the same
    // errors.
    EXPECT_EQ(report_counts().errors, plain_errors.errors);
    bitmap_set(plain, 4);
    EXPECT_EQ(members(set), members(plain));
    EXPECT_EQ(bitmap_count(set), bitmap_count(plain));
    // bitmap_or takes plain's reference, so plain needs no free. The count kept afterwards must
    // agree with a fresh walk.
    set = bitmap_or(set, plain);
    EXPECT_EQ(bitmap_count(set), static_cast<std::int32_t>(members(set).size()));
    bitmap_free(set);
  }
}

TEST_F(BitmapTest, CountBetweenAgreesWithTheMembers) {
  // Ranges inside a byte, across bytes, words and chunks, to and past the
  // geometry's end, on a sparse and a dense bitmap.
  for (const std::uint32_t n : {100u, 3 * 32768u + 5}) {
    bitmap_set_geometry(n);
    // The last bit of the geometry: 111 for 100, and 4 * 32768 - 1 for 3 * 32768 + 5, which has
    // four chunks.
    const std::uint64_t last = n < 32768 ? 16 * (n / 16 + 1) - 1 : 4 * 32768 - 1;
    std::mt19937 rng(n);
    for (const unsigned density : {3u, 60u}) {
      Bitmap* b = bitmap_new();
      std::set<std::uint32_t> model;
      for (std::uint32_t t = 1; t <= last; ++t)
        if (rng() % 100 < density) {
          bitmap_set(b, t);
          model.insert(t);
        }
      std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges = {
          {0, 1}, {0, 9}, {3, 5}, {7, 8}, {0, 64}, {5, 200}, {0, 0xFFFFFFFF}};
      if (n > 32768) ranges.insert(ranges.end(), {{32760, 32776}, {1000, 70000}, {65535, 65536}, {0, 98308}});
      for (int k = 0; k < 200; ++k) {
        const std::uint32_t a = rng() % (static_cast<std::uint32_t>(last) + 10);
        ranges.push_back({a, a + 1 + rng() % 3000});
      }
      report_reset();
      for (const auto& [from, to] : ranges) {
        // Both ends are excluded: members strictly between from and to. So {3, 5} counts only text
        // 4, and {0, 1} counts none.
        const auto want = static_cast<std::uint32_t>(
            std::distance(model.upper_bound(from), model.lower_bound(to)));
        bool has_to = true;
        // has_to starts true, so a false value must come from the call; it says whether to is a
        // member.
        EXPECT_EQ(bitmap_count_between(b, from, to, has_to), want) << from << ".." << to;
        EXPECT_EQ(has_to, model.count(to) == 1) << to;
      }
      // Ranges reaching 0xFFFFFFFF, past the last bit, count no error.
      EXPECT_EQ(report_counts().errors, 0);
      bitmap_free(b);
    }
  }
}

TEST_F(BitmapTest, CopyGivesAnIndependentBitmap) {
  bitmap_set_geometry(2 * 32768);
  Bitmap* src = make({1, 32768, 65535});
  Bitmap* dst = make({2});
  // Returns 3, the source's count; dst's own 2 is dropped.
  EXPECT_EQ(bitmap_copy(dst, src), 3);
  // Cutting from src afterwards leaves dst alone, so no chunk is shared.
  bitmap_cut(src, 32768);
  EXPECT_EQ(members(dst), (std::vector<std::uint32_t>{1, 32768, 65535}));
  // Copying null empties dst and returns 0. Copying into kBitmapIgnored does nothing and returns
  // 0.
  EXPECT_EQ(bitmap_copy(dst, nullptr), 0);
  EXPECT_EQ(members(dst), std::vector<std::uint32_t>{});
  EXPECT_EQ(bitmap_copy(kBitmapIgnored, src), 0);
  bitmap_free(src);
  bitmap_free(dst);
}

TEST_F(BitmapTest, BitmapsOutlivingAGeometryChangeStayBounded) {
  bitmap_set_geometry(100);
  Bitmap* small = make({3, 111});
  bitmap_set_geometry(3 * 32768);
  Bitmap* big = make({3, 50000});
  // small was made with W = 7, bits up to 111, and keeps that bound after the geometry grows.
  bitmap_set(small, 50000);  // past its own geometry: refused, not written
  EXPECT_EQ(report_counts().last_error, 19);
  EXPECT_EQ(bitmap_prev(small, 0), 111u);

  Bitmap* copy = bitmap_new();
  bitmap_copy(copy, small);
  // bitmap_addref returns its argument, so big keeps its own reference while or releases the extra
  // one.
  copy = bitmap_or(copy, bitmap_addref(big));
  EXPECT_EQ(members(copy), (std::vector<std::uint32_t>{3, 111, 50000}));
  copy = bitmap_minus(copy, bitmap_addref(small));
  EXPECT_EQ(members(copy), std::vector<std::uint32_t>{50000});
  report_reset();
  copy = bitmap_and(copy, bitmap_addref(small));
  EXPECT_EQ(members(copy), std::vector<std::uint32_t>{});
  // big's last reference is handed over here, so only small and copy are freed below.
  small = bitmap_and(small, big);
  EXPECT_EQ(members(small), std::vector<std::uint32_t>{3});
  EXPECT_EQ(report_counts().errors, 0) << "texts one side cannot hold are simply not members";
  bitmap_free(small);
  bitmap_free(copy);
}

TEST_F(BitmapTest, WalkGivesTheMembersInStepsAcrossBatchesAndChunks) {
  bitmap_set_geometry(3 * 32768 + 5);
  // Members in the first, empty second and third chunk, dense runs that fill
  // several batches, and bit 0, which no walk gives.
  Bitmap* b = make({0, 1, 2, 4095, 4096, 4097, 32767, 2 * 32768, 2 * 32768 + 1, 3 * 32768 + 4});
  // Texts 10000 to 19999 in steps of 3 form a dense run of about 3334 members inside chunk 0.
  for (std::uint32_t t = 10000; t < 20000; t += 3) bitmap_set(b, t);
  // bitmap_members gives all members in order, as walking with bitmap_next does.
  const std::vector<std::uint32_t> all = bitmap_members(b);
  ASSERT_EQ(all, members(b));
  for (std::size_t steps : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{1000}}) {
    BitmapWalk walk(b);
    std::uint32_t t = 0;
    std::size_t at = 0;
    // Advances only while a whole step fits. Each advance lands on the member steps positions
    // further on and puts it in t.
    while (at + steps <= all.size()) {
      ASSERT_TRUE(walk.advance(steps, t)) << steps << " " << at;
      at += steps;
      EXPECT_EQ(t, all[at - 1]) << steps;
    }
    const std::uint32_t last = t;
    // With fewer than steps members left, advance returns false and leaves t unchanged.
    EXPECT_FALSE(walk.advance(steps, t)) << steps;
    EXPECT_EQ(t, last);
  }
  std::uint32_t t = 5;
  // Null, kIgnored and a bitmap holding only bit 0 have no member to give, so t stays 5.
  EXPECT_FALSE(BitmapWalk(nullptr).advance(1, t));
  EXPECT_FALSE(BitmapWalk(kBitmapIgnored).advance(1, t));
  Bitmap* only_zero = make({0});
  EXPECT_FALSE(BitmapWalk(only_zero).advance(1, t));
  EXPECT_EQ(t, 5u);
  bitmap_free(only_zero);
  bitmap_free(b);
}

TEST_F(BitmapTest, WalkGoesOnFromAnyMemberOrText) {
  bitmap_set_geometry(3 * 32768 + 5);
  Bitmap* b = make({1, 2, 4095, 4096, 4097, 32767, 2 * 32768, 2 * 32768 + 1, 3 * 32768 + 4});
  for (std::uint32_t t = 10000; t < 20000; t += 3) bitmap_set(b, t);
  const std::vector<std::uint32_t> all = bitmap_members(b);
  // From members, from texts that are not members, and from the last one:
  // the next advance gives the first member after, then the rest in order.
  for (std::uint32_t from : {1u, 2u, 3u, 4095u, 4100u, 10000u, 10001u, 19999u, 32767u, 32768u, 65535u,
                             2u * 32768 + 1, 3u * 32768 + 4}) {
    SCOPED_TRACE(from);
    BitmapWalk walk(b);
    std::uint32_t t = 0;
    // Advances first, so seek_after must replace a position the walk already holds.
    ASSERT_TRUE(walk.advance(3, t));  // the walk stood elsewhere before
    walk.seek_after(from);
    // The first member strictly above from. From 3 * 32768 + 4, the last member, nothing follows,
    // so advance fails at once.
    auto next = std::upper_bound(all.begin(), all.end(), from);
    for (; next != all.end(); ++next) {
      ASSERT_TRUE(walk.advance(1, t));
      ASSERT_EQ(t, *next);
    }
    EXPECT_FALSE(walk.advance(1, t));
  }
  bitmap_free(b);
}

}  // namespace
}  // namespace velt
