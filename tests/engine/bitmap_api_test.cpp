// The exported bitmap functions, called as a host program calls them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bitmap.h"
#include "handles.h"
#include "result_list.h"
#include "velt/velt.h"

namespace velt {
namespace {

using Texts = std::vector<std::uint32_t>;

// Counts the handles on the use list, newest first, following handle_older until the 0 handle. The
// fixture compares this count before and after each test.
int live_handles() {
  int n = 0;
  for (Handle h = handle_use_list_head(); h != 0; h = handle_older(h)) ++n;
  return n;
}

// Casts the exported handle to Bitmap* and sets bits with the internal bitmap_set. The texts may
// come in any order.
VELT_BITMAP make(const Texts& texts) {
  VELT_BITMAP b = VELT_bitmap_alloc();
  for (std::uint32_t t : texts) bitmap_set(reinterpret_cast<Bitmap*>(b), t);
  return b;
}

Texts members(VELT_BITMAP b) {
  Texts out;
  // Starts VELT_nexttextno at 0 and stops when it returns 0, so members come out in ascending
  // order.
  for (std::uint32_t t = VELT_nexttextno(b, 0); t != 0; t = VELT_nexttextno(b, t)) out.push_back(t);
  return out;
}

class BitmapApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Four chunks of 32768 texts, so that 40000 and 80000 sit in chunks other than the small
    // texts.
    bitmap_set_geometry(3 * 32768);
    handles_before_ = live_handles();
  }
  void TearDown() override {
    // Destroys the lists of textbase 1. The bitmaps given to resultlist_register are never freed
    // by the tests, so they must be gone before handles are counted.
    resultlist_destroy_textbase(1);
    EXPECT_EQ(live_handles(), handles_before_) << "handles leaked";
  }

 private:
  int handles_before_ = 0;
};

TEST_F(BitmapApiTest, MembersCountsAndPositions) {
  VELT_BITMAP b = make({40000, 2, 9});
  EXPECT_EQ(members(b), (Texts{2, 9, 40000}));
  EXPECT_EQ(VELT_bitmap_countitems(b), 3);
  EXPECT_TRUE(VELT_bitmap_check_text(b, 9));
  EXPECT_FALSE(VELT_bitmap_check_text(b, 10));
  // The index is 1-based: 2 is the first member and 40000 the third.
  EXPECT_EQ(VELT_bitmap_index(b, 2), 1u);
  EXPECT_EQ(VELT_bitmap_index(b, 40000), 3u);
  EXPECT_EQ(VELT_bitmap_index(b, 0), 4u) << "0 stands past the last member";
  VELT_bitmap_zero(b);
  EXPECT_EQ(VELT_bitmap_countitems(b), 0);
  EXPECT_EQ(VELT_nexttextno(b, 0), 0u);
  VELT_bitmap_free(b);
  EXPECT_EQ(VELT_bitmap_countitems(VELT_BITMAP_IGNORED), 0);
  EXPECT_EQ(VELT_nexttextno(nullptr, 0), 0u);
}

TEST_F(BitmapApiTest, SetAndCutBothAddTheListsNthText) {
  Bitmap* listed = bitmap_new();
  for (std::uint32_t t : {4u, 50000u, 70000u}) bitmap_set(listed, t);
  const std::int32_t list = resultlist_register(1, listed, nullptr);
  VELT_BITMAP b = VELT_bitmap_alloc();
  // Positions in the list {4, 50000, 70000} count from 0. Position 1 adds 50000, and cut_text at 2
  // adds 70000. Position 3, -1 and kListNeutral add nothing.
  VELT_bitmap_set_text(b, list, 1);
  VELT_bitmap_cut_text(b, list, 2);
  VELT_bitmap_set_text(b, list, 3);   // no such position
  VELT_bitmap_cut_text(b, list, -1);
  VELT_bitmap_set_text(b, kListNeutral, 0);
  EXPECT_EQ(members(b), (Texts{50000, 70000}));
  VELT_bitmap_free(b);
}

TEST_F(BitmapApiTest, OrAndNotChangeTheFirstAndKeepTheSecond) {
  struct Case {
    bool is_or;
    Texts a, b, result;
  };
  const Case cases[] = {
      {true, {1, 40000}, {2, 40000, 80000}, {1, 2, 40000, 80000}},
      {true, {}, {2, 80000}, {2, 80000}},
      {false, {1, 2, 40000, 80000}, {2, 80000, 90000}, {1, 40000}},
      {false, {1}, {}, {1}},
  };
  for (const Case& c : cases) {
    VELT_BITMAP a = make(c.a);
    VELT_BITMAP b = make(c.b);
    // The exported or and not leave b with the caller, who frees it below.
    VELT_BITMAP r = c.is_or ? VELT_bitmap_or(a, b) : VELT_bitmap_not(a, b);
    EXPECT_EQ(r, a) << "a is changed in place";
    EXPECT_EQ(members(r), c.result);
    EXPECT_EQ(members(b), c.b) << "b keeps its members";
    VELT_bitmap_free(a);
    VELT_bitmap_free(b);
  }

  // One bitmap on both sides, and special second arguments.
  VELT_BITMAP a = make({5, 6});
  EXPECT_EQ(members(VELT_bitmap_or(a, a)), (Texts{5, 6}));
  // Each special second argument returns a with its members untouched.
  for (VELT_BITMAP special : {static_cast<VELT_BITMAP>(nullptr), VELT_BITMAP_IGNORED, VELT_BITMAP_FAILED}) {
    EXPECT_EQ(VELT_bitmap_or(a, special), a);
    EXPECT_EQ(VELT_bitmap_not(a, special), a);
  }
  EXPECT_EQ(members(a), (Texts{5, 6}));
  // not of a bitmap with itself empties it.
  EXPECT_EQ(VELT_bitmap_not(a, a), a);
  EXPECT_EQ(VELT_bitmap_countitems(a), 0);
  VELT_bitmap_free(a);

  // A list's own bitmap may be the second argument: the list keeps its texts.
  Bitmap* listed = bitmap_new();
  bitmap_set(listed, 7);
  const std::int32_t list = resultlist_register(1, listed, nullptr);
  VELT_BITMAP mine = VELT_bitmap_alloc();
  // Or-ing in the list's own bitmap leaves the list whole: VELT_gettextno at position 0 still
  // gives 7.
  VELT_bitmap_or(mine, VELT_resultlist_to_bitmap(list));
  EXPECT_EQ(members(mine), Texts{7});
  EXPECT_EQ(VELT_gettextno(list, 0), 7u);
  VELT_bitmap_free(mine);
}

}  // namespace
}  // namespace velt
