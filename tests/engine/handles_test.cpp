/*
 * Exercises the movable-memory handle table: fixed handles that are locked and unlocked in place,
 * and swappable handles that handle_swap_out copies to a scratch file in least-recently-used order
 * and that access or locking brings back. It also covers shared references, zeroed allocations
 * capped at one handle's 16-bit size, the overflow table past the odd-numbered pool, and the
 * exported C entry points. SetUp hands a fresh scratch file to scratch_store_init for each test.
 * TearDown checks that the use list is empty, so every test must free each handle it allocates.
 */
#include "handles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "report.h"
#include "scratch_store.h"
#include "temp_dir.h"
#include "velt/velt.h"

namespace velt {
namespace {

using S = HandleState;

class HandlesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fd_ = ::open((dir_.path() / "QRN$0000.TMP").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd_, 0);
    scratch_store_init(fd_);
    report_reset();
  }
  void TearDown() override {
    EXPECT_EQ(handle_use_list_head(), 0u) << "a test left live handles behind";
    scratch_store_init(-1);
    ::close(fd_);
  }

  // Allocating, filling and releasing moves a swappable handle from in use to swappable, ready for
  // handle_swap_out.
  static Handle filled_swappable(std::uint16_t size, unsigned char value) {
    Handle h = handle_alloc_swappable(size);
    std::memset(handle_access(h), value, size);
    handle_release_ptr(h);
    return h;
  }
  // The first call, with no buffer, returns the number of extents, and the second fills the
  // vector; only extents whose used field is non-zero are counted.
  static std::size_t used_extents() {
    std::vector<ScratchExtent> ex(scratch_extents(nullptr, 0));
    scratch_extents(ex.data(), ex.size());
    std::size_t n = 0;
    for (auto& e : ex) n += e.used != 0;
    return n;
  }

  koru::testing::TempDir dir_;
  int fd_ = -1;
};

TEST_F(HandlesTest, FixedHandleLocksAndUnlocksWithoutNesting) {
  Handle h = handle_alloc(100);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(h & 1u, 1u) << "pool handles are odd";
  EXPECT_EQ(handle_state(h), S::kLocked);
  EXPECT_EQ(handle_references(h), 1);
  void* p = handle_get_ptr(h);
  ASSERT_NE(p, nullptr);
  // Locking again returns the same address; the block has not moved.
  EXPECT_EQ(handle_get_ptr(h), p);
  handle_release_ptr(h);
  EXPECT_EQ(handle_state(h), S::kUnlocked) << "two locks, one release: unlocked";
  EXPECT_EQ(handle_access(h), nullptr) << "a fixed unlocked handle cannot be accessed";
  EXPECT_FALSE(handle_swap_out()) << "fixed handles never leave memory";
  EXPECT_EQ(handle_get_ptr(h), p);
  EXPECT_EQ(handle_state(h), S::kLocked);
  handle_free(h);
  EXPECT_EQ(handle_state(h), S::kFree);
}

TEST_F(HandlesTest, SwappableHandleWalksTheStateMachine) {
  Handle h = handle_alloc_swappable(3000);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(handle_state(h), S::kInUse);
  auto* p = static_cast<unsigned char*>(handle_access(h));
  // Bytes wrap, so i * 7 is kept mod 256: at 2999 it is 20993, stored as 1.
  for (int i = 0; i < 3000; ++i) p[i] = static_cast<unsigned char>(i * 7);

  EXPECT_EQ(handle_get_ptr(h), nullptr) << "locking a handle in use is an error";
  EXPECT_EQ(report_counts().last_error, 23);
  EXPECT_EQ(handle_state(h), S::kInUse);

  handle_release_ptr(h);
  EXPECT_EQ(handle_state(h), S::kSwappable);
  ASSERT_TRUE(handle_swap_out());
  EXPECT_EQ(handle_state(h), S::kSwapped);
  EXPECT_EQ(used_extents(), 2u) << "the space byte and the copy";
  EXPECT_FALSE(handle_swap_out()) << "nothing left to swap";

  p = static_cast<unsigned char*>(handle_access(h));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(handle_state(h), S::kInUse);
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(p[i], static_cast<unsigned char>(i * 7)) << i;
  EXPECT_EQ(used_extents(), 1u) << "the copy is freed once back";

  handle_release_ptr(h);
  ASSERT_TRUE(handle_swap_out());
  // Locking a swapped handle reads it back and turns it into a fixed handle, so later swap-outs
  // pass it by.
  p = static_cast<unsigned char*>(handle_get_ptr(h));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[2999], static_cast<unsigned char>(2999 * 7));
  EXPECT_EQ(handle_state(h), S::kLocked);
  handle_release_ptr(h);
  EXPECT_EQ(handle_state(h), S::kUnlocked) << "once locked it stays a fixed handle";
  EXPECT_FALSE(handle_swap_out());
  handle_free(h);
}

TEST_F(HandlesTest, SwappableLockedDirectlyBecomesFixed) {
  Handle h = filled_swappable(50, 0xAB);
  auto* p = static_cast<unsigned char*>(handle_get_ptr(h));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[49], 0xAB);
  EXPECT_EQ(handle_access(h), p) << "a locked handle gives its data";
  EXPECT_EQ(handle_state(h), S::kLocked);
  handle_free(h);
}

TEST_F(HandlesTest, SwapOutTakesTheLeastRecentlyUsed) {
  Handle a = filled_swappable(10, 1);
  Handle b = filled_swappable(10, 2);
  Handle c = filled_swappable(10, 3);
  // Touch a: the use list is now a, c, b from the head.
  ASSERT_NE(handle_access(a), nullptr);
  handle_release_ptr(a);
  EXPECT_EQ(handle_use_list_head(), a);
  EXPECT_EQ(handle_older(a), c);
  EXPECT_EQ(handle_older(c), b);

  // b, the oldest, goes first, then c, then a.
  ASSERT_TRUE(handle_swap_out());
  EXPECT_EQ(handle_state(b), S::kSwapped);
  ASSERT_TRUE(handle_swap_out());
  EXPECT_EQ(handle_state(c), S::kSwapped);
  ASSERT_TRUE(handle_swap_out());
  EXPECT_EQ(handle_state(a), S::kSwapped);

  // Bringing back b frees its extent, which merges with the free neighbours
  // left by the others when they come back too.
  EXPECT_EQ(*static_cast<unsigned char*>(handle_get_ptr(b)), 2);
  EXPECT_EQ(*static_cast<unsigned char*>(handle_get_ptr(c)), 3);
  EXPECT_EQ(*static_cast<unsigned char*>(handle_get_ptr(a)), 1);
  // With all three back the list has two extents, the second free and 30 bytes long: the three
  // 10-byte copies merged.
  std::vector<ScratchExtent> ex(scratch_extents(nullptr, 0));
  scratch_extents(ex.data(), ex.size());
  ASSERT_EQ(ex.size(), 2u);
  EXPECT_EQ(ex[1].used, 0u);
  EXPECT_EQ(ex[1].size, 30u);

  handle_free(b);
  // Locking b, c, then a left a as the head, so freeing b does not move it.
  EXPECT_EQ(handle_use_list_head(), a);
  handle_free(a);
  EXPECT_EQ(handle_use_list_head(), c) << "freeing the head moves it to the older one";
  handle_free(c);
}

TEST_F(HandlesTest, FreeingASwappedHandleFreesItsCopy) {
  Handle h = filled_swappable(500, 9);
  ASSERT_TRUE(handle_swap_out());
  EXPECT_EQ(used_extents(), 2u);
  handle_free(h);
  EXPECT_EQ(used_extents(), 1u);
}

// Each handle_addref adds a reference to the same block and returns the handle. handle_free drops
// one reference, and the block is freed only when none remain; handle 0 is passed over by both.
TEST_F(HandlesTest, ReferencesShareOneBlock) {
  Handle h = handle_alloc(8);
  EXPECT_EQ(handle_addref(h), h);
  EXPECT_EQ(handle_references(h), 2);
  handle_free(h);
  EXPECT_EQ(handle_references(h), 1);
  EXPECT_NE(handle_get_ptr(h), nullptr) << "still alive after the first free";
  handle_free(h);
  EXPECT_EQ(handle_state(h), S::kFree);
  EXPECT_EQ(handle_addref(0), 0u);
  handle_free(0);
}

TEST_F(HandlesTest, ZeroedAllocationRefusesProductsAboveOneHandle) {
  Handle h = handle_alloc_zeroed(300, 200);
  ASSERT_NE(h, 0u);
  // 300 x 200 = 60000 fits within 65535, so the block is allocated and zero-filled.
  EXPECT_EQ(handle_size(h), 60000u);
  auto* p = static_cast<unsigned char*>(handle_get_ptr(h));
  EXPECT_EQ(std::vector<unsigned char>(p, p + 60000), std::vector<unsigned char>(60000, 0));
  handle_free(h);

  // 300 x 300 = 90000 would wrap to 24464 bytes in 16 bits.
  EXPECT_EQ(handle_alloc_zeroed(300, 300), 0u);
  // 65535 x 2 = 131070 is over the limit; 65535 x 1 is exactly at it and is allowed.
  EXPECT_EQ(handle_alloc_zeroed(65535, 2), 0u);
  Handle one = handle_alloc_zeroed(65535, 1);
  EXPECT_EQ(handle_size(one), 65535u);
  handle_free(one);
}

// The first 512 live handles fill the pool. The next one comes from an overflow table and behaves
// the same for access, swapping and locking.
TEST_F(HandlesTest, PoolOverflowGivesEvenHandlesThatWorkAlike) {
  std::vector<Handle> hs;
  for (int i = 0; i < 512; ++i) hs.push_back(handle_alloc(4));
  for (Handle h : hs) ASSERT_EQ(h & 1u, 1u);
  Handle extra = handle_alloc_swappable(4);
  ASSERT_NE(extra, 0u);
  EXPECT_EQ(extra & 1u, 0u) << "the 513th live handle comes from the overflow table";
  std::memset(handle_access(extra), 0x5A, 4);
  handle_release_ptr(extra);
  ASSERT_TRUE(handle_swap_out());
  EXPECT_EQ(static_cast<unsigned char*>(handle_get_ptr(extra))[3], 0x5A);
  handle_free(extra);
  handle_free(hs[10]);
  EXPECT_EQ(handle_alloc(4), hs[10]) << "a freed pool entry is taken first";
  // The handle handed out again equals hs[10], so this loop also frees that allocation.
  for (Handle h : hs) handle_free(h);
}

TEST_F(HandlesTest, EmptyHandleSwapsWithoutTheFile) {
  // A size of 0 still gives an accessible pointer, and swapping it out needs no extent.
  Handle h = handle_alloc_swappable(0);
  ASSERT_NE(handle_access(h), nullptr);
  handle_release_ptr(h);
  ASSERT_TRUE(handle_swap_out());
  EXPECT_EQ(used_extents(), 0u) << "no scratch space was needed";
  EXPECT_NE(handle_get_ptr(h), nullptr);
  handle_free(h);
}

TEST_F(HandlesTest, NoScratchFileKeepsHandlesInMemory) {
  // Detaching the store makes swap-out refuse, leaving the handle swappable in memory.
  scratch_store_init(-1);
  Handle h = filled_swappable(20, 4);
  EXPECT_FALSE(handle_swap_out());
  EXPECT_EQ(handle_state(h), S::kSwappable);
  handle_free(h);
}

TEST_F(HandlesTest, ExportedFunctionsRejectUnknownHandles) {
  // Each bogus value must give null from the exported lock, and releasing it must be ignored.
  for (std::uint32_t bogus : {0u, 1u, 2u, 1023u, 1025u, 0xFFFFFFFFu, 0xFFFFFFFEu}) {
    EXPECT_EQ(VELT_Handle_get_ptr(bogus), nullptr) << bogus;
    VELT_Handle_release_ptr(bogus);
  }
  Handle h = handle_alloc(16);
  handle_release_ptr(h);
  // The exported lock works on an unlocked fixed handle just as handle_get_ptr does.
  EXPECT_NE(VELT_Handle_get_ptr(h), nullptr);
  EXPECT_EQ(handle_state(h), S::kLocked);
  VELT_Handle_release_ptr(h);
  EXPECT_EQ(handle_state(h), S::kUnlocked);
  handle_free(h);
  EXPECT_EQ(VELT_Handle_get_ptr(h), nullptr) << "a freed handle names nothing";
}

}  // namespace
}  // namespace velt
