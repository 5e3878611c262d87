#include "cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "cache_evicted.h"
#include "files.h"
#include "handles.h"
#include "report.h"
#include "scratch_file.h"
#include "scratch_store.h"
#include "temp_dir.h"

namespace velt {
namespace {

// One folder per test program: the textbase's component files and the
// private folder of the scratch file.
koru::testing::TempDir* g_root = nullptr;

class CacheEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_root = new koru::testing::TempDir;
    std::filesystem::create_directories(g_root->path() / "run");
    ::setenv("XDG_RUNTIME_DIR", (g_root->path() / "run").c_str(), 1);
    files_set_location(g_root->str() + "/base/");
    files_start();
  }
  void TearDown() override {
    cache_close();
    delete g_root;
  }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new CacheEnvironment);

// Every segment of a test file is filled with one byte that names the
// segment and the version of the file, so that a block shows where each of
// its segments came from.
unsigned char tag(int segment, int version) {
  return static_cast<unsigned char>(version * 64 + segment + 1);
}

std::uint32_t text_key(int number) { return component_key(kCompText, static_cast<std::uint32_t>(number)); }

void write_text(int number, int segments, int version, std::size_t extra_bytes = 0) {
  std::string bytes;
  for (int s = 0; s < segments; ++s) bytes.append(kSegmentSize, static_cast<char>(tag(s, version)));
  bytes.append(extra_bytes, static_cast<char>(tag(segments, version)));
  char name[32];
  std::snprintf(name, sizeof name, "base/TEXT/TEXT%04d.QRN", number);
  g_root->write(name, bytes);
}

// The tag of each segment of COUNT segments at P.
std::vector<int> tags(const unsigned char* p, int count) {
  std::vector<int> out;
  for (int s = 0; s < count; ++s) {
    const unsigned char* seg = p + std::size_t(s) * kSegmentSize;
    bool uniform = std::all_of(seg, seg + kSegmentSize, [&](unsigned char c) { return c == seg[0]; });
    out.push_back(uniform ? seg[0] : -1);
  }
  return out;
}

int slot_of(std::uint32_t key, std::uint16_t first) {
  for (int i = 0; i < kCacheSlots; ++i) {
    CacheSlotView v = cache_slot(i);
    if ((v.in_memory || v.has_copy) && v.file == key && v.first == first) return i;
  }
  return -1;
}

class CacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(scratch_descriptor(), 0) << "the tests need a scratch file";
    cache_close();
    cache_set_memory_limit(0);
    report_reset();
  }
  void TearDown() override {
    cache_close();
    cache_set_memory_limit(0);
  }

  // Fills every slot with one-segment blocks of files 0 .. 29, oldest first,
  // at PRIORITY (the first two at FIRST and SECOND when given).
  void fill_slots(std::uint16_t priority = 3, int first = -1, int second = -1) {
    for (int i = 0; i < kCacheSlots; ++i) {
      write_text(i, 2, 0);
      int p = i == 0 && first >= 0 ? first : i == 1 && second >= 0 ? second : priority;
      ASSERT_NE(cache_get(text_key(i), 0, 1, 1, static_cast<std::uint16_t>(p)), nullptr);
      ASSERT_EQ(slot_of(text_key(i), 0), i);
    }
  }
};

TEST_F(CacheTest, RequestInsideACachedBlockIsServedFromMemory) {
  write_text(1, 40, 1);
  std::uint16_t avail = 0;
  const unsigned char* p = cache_get(text_key(1), 2, 4, 10, 3, &avail);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(avail, 10);
  EXPECT_EQ(tags(p, 10), (std::vector<int>{tag(2, 1), tag(3, 1), tag(4, 1), tag(5, 1), tag(6, 1),
                                           tag(7, 1), tag(8, 1), tag(9, 1), tag(10, 1), tag(11, 1)}));

  write_text(1, 40, 2);  // a read from the file would now show version 2
  const unsigned char* q = cache_get(text_key(1), 5, 3, 8, 3, &avail);
  EXPECT_EQ(q, p + 3 * kSegmentSize);
  EXPECT_EQ(avail, 7) << "counted to the end of the cached block";
  EXPECT_EQ(tags(q, 1)[0], tag(5, 1));
}

TEST_F(CacheTest, OverlappingRequestCopiesCachedSegmentsAndReadsTheRest) {
  write_text(1, 40, 1);
  ASSERT_NE(cache_get(text_key(1), 0, 4, 4, 3), nullptr);
  write_text(1, 40, 2);
  std::uint16_t avail = 0;
  const unsigned char* p = cache_get(text_key(1), 2, 5, 5, 3, &avail);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(avail, 5);
  EXPECT_EQ(tags(p, 5), (std::vector<int>{tag(2, 1), tag(3, 1), tag(4, 2), tag(5, 2), tag(6, 2)}));
}

TEST_F(CacheTest, AFullCacheOfLargestBlocksKeepsEachBlocksOwnBytes) {
  // Thirty blocks of 31 segments: well past the memory of a simple search,
  // so every way block memory is found is used.
  std::vector<const unsigned char*> blocks;
  for (int i = 0; i < kCacheSlots; ++i) {
    write_text(i, kMaxBlockSegments, i % 3);
    blocks.push_back(cache_get(text_key(i), 0, kMaxBlockSegments, kMaxBlockSegments, 3));
    ASSERT_NE(blocks.back(), nullptr);
  }
  // A block read again from its file would now show another version.
  for (int i = 0; i < kCacheSlots; ++i) write_text(i, kMaxBlockSegments, (i + 1) % 3);
  for (int i = 0; i < kCacheSlots; ++i) {
    std::vector<int> expected;
    for (int s = 0; s < kMaxBlockSegments; ++s) expected.push_back(tag(s, i % 3));
    std::uint16_t avail = 0;
    EXPECT_EQ(cache_get(text_key(i), 0, kMaxBlockSegments, kMaxBlockSegments, 3, &avail), blocks[i]);
    EXPECT_EQ(avail, kMaxBlockSegments);
    EXPECT_EQ(tags(blocks[i], kMaxBlockSegments), expected) << "block of file " << i;
  }
}

TEST_F(CacheTest, BytesPastTheEndOfTheFileReadAsZero) {
  write_text(2, 2, 1, 100);  // two segments and 100 bytes of a third
  std::uint16_t avail = 0;
  const unsigned char* p = cache_get(text_key(2), 0, 1, 6, 3, &avail);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(avail, 6);
  EXPECT_EQ(p[2 * kSegmentSize + 99], tag(2, 1));
  const unsigned char* tail = p + 2 * kSegmentSize + 100;
  EXPECT_TRUE(std::all_of(tail, p + 6 * kSegmentSize, [](unsigned char c) { return c == 0; }));

  const unsigned char* beyond = cache_get(text_key(2), 20, 2, 2, 3);
  ASSERT_NE(beyond, nullptr);
  EXPECT_EQ(tags(beyond, 2), (std::vector<int>{0, 0}));
}

TEST_F(CacheTest, HighKeyBitsExtendTheSegmentNumber) {
  // Segment 3 under a key with 1 in bits 16-23 starts at (65536 + 3) x 2048.
  std::string path = (g_root->path() / "base/TEXT/TEXT0003.QRN").string();
  write_text(3, 1, 1);
  int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  std::string seg(kSegmentSize, static_cast<char>(0x77));
  ASSERT_EQ(::pwrite(fd, seg.data(), seg.size(), off_t{65536 + 3} * kSegmentSize),
            static_cast<ssize_t>(seg.size()));
  ::close(fd);
  const unsigned char* p = cache_get(text_key(3) | 0x10000, 3, 1, 1, 4);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(tags(p, 1)[0], 0x77);
  EXPECT_EQ(tags(cache_get(text_key(3), 0, 1, 1, 4), 1)[0], tag(0, 1)) << "a different key";
}

TEST_F(CacheTest, MissingFileLeavesNoSlotBehind) {
  std::uint16_t avail = 99;
  EXPECT_EQ(cache_get(text_key(60), 0, 1, 1, 3, &avail), nullptr);
  EXPECT_EQ(avail, 0);
  for (int i = 0; i < kCacheSlots; ++i) EXPECT_FALSE(cache_slot(i).in_memory || cache_slot(i).has_copy);
}

TEST_F(CacheTest, LeastCountAbove31IsReportedAndServedWith31) {
  write_text(1, 40, 1);
  std::uint16_t avail = 0;
  ASSERT_NE(cache_get(text_key(1), 0, 40, 40, 3, &avail), nullptr);
  EXPECT_EQ(avail, 31);
  EXPECT_EQ(report_counts().last_error, 13);
  EXPECT_EQ(report_counts().fatals, 1);
}

TEST_F(CacheTest, ReleasedBlocksGoFirstThenTheOldest) {
  fill_slots();
  cache_release(text_key(10));
  write_text(30, 1, 0);
  ASSERT_NE(cache_get(text_key(30), 0, 1, 1, 3), nullptr);
  EXPECT_EQ(slot_of(text_key(30), 0), 10) << "the released block made room";
  EXPECT_EQ(slot_of(text_key(10), 0), -1);

  write_text(31, 1, 0);
  ASSERT_NE(cache_get(text_key(31), 0, 1, 1, 3), nullptr);
  EXPECT_EQ(slot_of(text_key(31), 0), 0) << "then the least recently used";
}

TEST_F(CacheTest, RecentlyUsedBlocksAreSparedAndOtherFilesGoFirst) {
  fill_slots();
  // Touch block 0 again: it is now recent and stays.
  ASSERT_NE(cache_get(text_key(0), 0, 1, 1, 3), nullptr);
  write_text(40, 1, 0);
  ASSERT_NE(cache_get(text_key(40), 0, 1, 1, 3), nullptr);
  EXPECT_EQ(slot_of(text_key(0), 0), 0);
  EXPECT_EQ(slot_of(text_key(40), 0), 1);

  // A request for file 2 drops the oldest block of another file (3) before
  // its own older block (2).
  ASSERT_NE(cache_get(text_key(2), 1, 1, 1, 3), nullptr);
  EXPECT_EQ(slot_of(text_key(2), 0), 2);
  EXPECT_EQ(slot_of(text_key(2), 1), 3);
  EXPECT_EQ(slot_of(text_key(3), 0), -1);
}

TEST_F(CacheTest, RequestsDropOnlyBlocksOfTheirPriorityOrMore) {
  // The oldest block (slot 0) has priority P, the next oldest (slot 1) 9, the
  // rest 3; a request of priority R drops slot 0 only when P >= R.
  struct Case {
    std::uint16_t p, r;
    int dropped;
  };
  for (Case c : {Case{3, 3, 0}, Case{3, 4, 1}, Case{3, 9, 1}, Case{4, 3, 0}, Case{4, 4, 0},
                 Case{4, 9, 1}, Case{9, 9, 0}}) {
    SCOPED_TRACE(testing::Message() << "block " << c.p << ", request " << c.r);
    cache_close();
    fill_slots(3, c.p, 9);
    write_text(40, 1, 0);
    ASSERT_NE(cache_get(text_key(40), 0, 1, 1, c.r), nullptr);
    EXPECT_EQ(slot_of(text_key(40), 0), c.dropped);
  }
}

TEST_F(CacheTest, HighPriorityRequestFallsBackOnTheLastResort) {
  fill_slots(3, 3, 9);
  write_text(41, 1, 0);
  ASSERT_NE(cache_get(text_key(41), 0, 1, 1, 9), nullptr);
  ASSERT_EQ(slot_of(text_key(41), 0), 1) << "the only block of priority 9";
  // The priority-9 block is now recent; only priority-3 blocks are left to
  // drop, and the last resort drops the oldest of them.
  write_text(42, 1, 0);
  ASSERT_NE(cache_get(text_key(42), 0, 1, 1, 9), nullptr);
  EXPECT_EQ(slot_of(text_key(42), 0), 0);
  EXPECT_EQ(slot_of(text_key(41), 0), 1);
}

TEST_F(CacheTest, LockedBlocksStay) {
  fill_slots();
  cache_lock(text_key(0), 0);
  cache_lock(text_key(0), 0);
  cache_unlock(text_key(0), 0);
  EXPECT_EQ(cache_slot(0).locks, 1);
  cache_unlock(text_key(1), 0);
  cache_unlock(text_key(1), 0);
  EXPECT_EQ(cache_slot(1).locks, 0) << "unlocking an unlocked block does nothing";

  write_text(50, 1, 0);
  ASSERT_NE(cache_get(text_key(50), 0, 1, 1, 3), nullptr);
  EXPECT_EQ(slot_of(text_key(0), 0), 0) << "the locked block was not dropped";
  EXPECT_EQ(slot_of(text_key(50), 0), 1);

  // Every block locked: the request fails instead of hanging.
  for (int i = 0; i < kCacheSlots; ++i) {
    CacheSlotView v = cache_slot(i);
    if (v.locks == 0) cache_lock(v.file, v.first);
  }
  write_text(51, 1, 0);
  EXPECT_EQ(cache_get(text_key(51), 0, 1, 1, 3), nullptr);
  EXPECT_GE(report_counts().fatals, 1);
  EXPECT_EQ(slot_of(text_key(0), 0), 0);
}

TEST_F(CacheTest, DroppedBlocksComeBackFromTheScratchFile) {
  cache_set_memory_limit(12 * kSegmentSize);
  write_text(1, 8, 1);
  write_text(2, 8, 1);
  write_text(3, 8, 1);
  write_text(4, 8, 1);
  ASSERT_NE(cache_get(text_key(1), 0, 4, 4, 3), nullptr);
  ASSERT_NE(cache_get(text_key(2), 0, 4, 4, 3), nullptr);
  ASSERT_NE(cache_get(text_key(3), 0, 4, 4, 3), nullptr);
  for (int i = 0; i < 5; ++i) ASSERT_NE(cache_get(text_key(3), 0, 1, 1, 3), nullptr);

  // No memory for a fourth block: the oldest (file 1) goes to disk.
  ASSERT_NE(cache_get(text_key(4), 0, 4, 4, 3), nullptr);
  int s1 = slot_of(text_key(1), 0);
  ASSERT_GE(s1, 0);
  EXPECT_FALSE(cache_slot(s1).in_memory);
  EXPECT_TRUE(cache_slot(s1).has_copy);
  const std::string dump = cache_dump();
  EXPECT_TRUE(std::regex_search(
      dump, std::regex("Block " + std::to_string(s1) +
                             ": file 1000001, segments 0 \\+ 4 \\(priority: 3, time: [0-9]+, "
                             "locks: 0\\) on disk\n")))
      << dump;
  EXPECT_TRUE(std::regex_search(
      dump, std::regex("Block [0-9]+: file 1000004, segments 0 \\+ 4 \\(priority: 3, time: "
                             "[0-9]+, locks: 0\\) at 0x[0-9a-f]+\n")))
      << dump;

  // Brought back, it shows the bytes it had, not the file's new ones, and
  // keeps its copy.
  write_text(1, 8, 2);
  const unsigned char* p = cache_get(text_key(1), 1, 2, 2, 3);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(tags(p, 3), (std::vector<int>{tag(1, 1), tag(2, 1), tag(3, 1)}));
  EXPECT_TRUE(cache_slot(s1).in_memory);
  EXPECT_TRUE(cache_slot(s1).has_copy);

  cache_close();
  for (int i = 0; i < kCacheSlots; ++i) EXPECT_FALSE(cache_slot(i).in_memory || cache_slot(i).has_copy);
  std::vector<ScratchExtent> ex(scratch_extents(nullptr, 0));
  scratch_extents(ex.data(), ex.size());
  for (std::size_t i = 1; i < ex.size(); ++i) EXPECT_EQ(ex[i].used, 0u) << "copies freed";
}

TEST_F(CacheTest, ShortMemoryShrinksTheRequestToItsLeastCount) {
  cache_set_memory_limit(10 * kSegmentSize);
  write_text(1, 8, 1);
  write_text(2, 8, 1);
  ASSERT_NE(cache_get(text_key(1), 0, 8, 8, 3), nullptr);
  cache_lock(text_key(1), 0);
  std::uint16_t avail = 0;
  const unsigned char* p = cache_get(text_key(2), 0, 1, 8, 3, &avail);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(avail, 2);
  EXPECT_EQ(tags(p, 2), (std::vector<int>{tag(0, 1), tag(1, 1)}));

  // Nothing can be dropped and nothing fits: the request fails cleanly.
  cache_lock(text_key(2), 0);
  EXPECT_EQ(cache_get(text_key(2), 5, 1, 1, 3), nullptr);
  EXPECT_GE(report_counts().fatals, 1);
}

TEST_F(CacheTest, DiscardWritesSwappableHandlesOutFirst) {
  Handle h = handle_alloc_swappable(100);
  std::memset(handle_access(h), 0x42, 100);
  handle_release_ptr(h);
  EXPECT_FALSE(cache_discard(0)) << "no block to drop";
  EXPECT_EQ(handle_state(h), HandleState::kSwapped);
  EXPECT_EQ(static_cast<unsigned char*>(handle_get_ptr(h))[99], 0x42);
  handle_free(h);
}

// Scratch bytes in use, every extent together.
std::uint64_t scratch_bytes_used() {
  std::vector<ScratchExtent> ex(scratch_extents(nullptr, 0));
  scratch_extents(ex.data(), ex.size());
  std::uint64_t used = 0;
  for (std::size_t i = 1; i < ex.size(); ++i) used += ex[i].used;
  return used;
}

TEST_F(CacheTest, BlocksDroppedForRoomComeBackFromMemoryWithoutScratchWrites) {
  fill_slots();
  Handle h = handle_alloc_swappable(100);
  std::memset(handle_access(h), 0x42, 100);
  handle_release_ptr(h);
  const std::uint64_t scratch_before = scratch_bytes_used();

  // A 31st file: the oldest block (file 0) makes room.
  write_text(40, 1, 0);
  ASSERT_NE(cache_get(text_key(40), 0, 1, 1, 3), nullptr);
  EXPECT_EQ(slot_of(text_key(0), 0), -1);
  EXPECT_EQ(handle_state(h), HandleState::kSwappable) << "memory was not short: the handle stays";
  EXPECT_EQ(scratch_bytes_used(), scratch_before) << "nothing parked in the scratch file";
  EXPECT_GT(evicted_bytes(), 0u);

  // Asked for again, it shows the bytes it had, not the file's new ones;
  // a request reaching past what was kept gets what was kept.
  write_text(0, 2, 3);
  std::uint16_t avail = 0;
  const unsigned char* p = cache_get(text_key(0), 0, 1, 2, 3, &avail);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(avail, 1);
  EXPECT_EQ(tags(p, 1), std::vector<int>{tag(0, 0)});
  // A request the kept block cannot cover is read from the file.
  p = cache_get(text_key(0), 0, 2, 2, 3, &avail);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(tags(p, 2), (std::vector<int>{tag(0, 0), tag(1, 3)})) << "first segment copied from the block held";
  handle_free(h);

  cache_close();
  EXPECT_EQ(evicted_bytes(), 0u);
}

TEST_F(CacheTest, KeptBlocksStayWithinTheirBoundMostRecentFirst) {
  // Far more blocks of 31 segments than the bound holds, all of one file.
  const int blocks = static_cast<int>(2 * kEvictedBytes / (kMaxBlockSegments * kSegmentSize)) + kCacheSlots;
  write_text(7, blocks * kMaxBlockSegments, 0);
  for (int b = 0; b < blocks; ++b) {
    ASSERT_NE(cache_get(text_key(7), static_cast<std::uint16_t>(b * kMaxBlockSegments), kMaxBlockSegments,
                        kMaxBlockSegments, 3),
              nullptr);
    EXPECT_LE(evicted_bytes(), kEvictedBytes);
  }
  write_text(7, blocks * kMaxBlockSegments, 1);
  // The latest dropped (just before the slots' own) comes back as it was;
  // the first dropped went long ago and is read again.
  const auto first_of = [](int b) { return static_cast<std::uint16_t>(b * kMaxBlockSegments); };
  const std::uint16_t latest = first_of(blocks - kCacheSlots - 1);
  const unsigned char* p = cache_get(text_key(7), latest, 1, 1, 3);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], tag(latest, 0));
  p = cache_get(text_key(7), first_of(0), 1, 1, 3);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], tag(0, 1));
}

TEST_F(CacheTest, CappedMemoryStillParksDroppedBlocksInTheScratchFile) {
  cache_set_memory_limit(64 * kSegmentSize);
  fill_slots();
  write_text(40, 1, 0);
  ASSERT_NE(cache_get(text_key(40), 0, 1, 1, 3), nullptr);
  EXPECT_EQ(evicted_bytes(), 0u) << "no memory of its own beside the cap";
}

}  // namespace
}  // namespace velt
