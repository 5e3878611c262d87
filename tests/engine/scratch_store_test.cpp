/*
 * Tests for a store that parks byte blocks in an open scratch file and hands back a nonzero
 * descriptor for each, or 0 when it refuses. The fixture creates an empty file and binds the store
 * to its descriptor with scratch_store_init before any test writes. The tests then check the
 * store's extent list through scratch_extents: first-fit reuse of freed space, splitting, merging
 * of free neighbours and growing the last free extent. They also check that a failed file write
 * leaves that list as it was. Passing -1 to scratch_store_init unbinds the store, and from then on
 * writes are refused.
 */
#include "scratch_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "temp_dir.h"

namespace velt {
namespace {

class ScratchStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.path() / "QRN$0000.TMP";
    // O_TRUNC gives every test an empty file, so the store's first write always starts from
    // position 0.
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd_, 0);
    scratch_store_init(fd_);
  }
  void TearDown() override {
    // Unbinds the store before the descriptor is closed, so no later call can use a closed
    // descriptor.
    scratch_store_init(-1);
    ::close(fd_);
  }

  std::vector<ScratchExtent> extents() {
    // First call with no buffer only counts the extents. The second call fills a vector of exactly
    // that size.
    std::vector<ScratchExtent> out(scratch_extents(nullptr, 0));
    scratch_extents(out.data(), out.size());
    return out;
  }
  // Measures the file through the same descriptor the store writes through.
  off_t file_size() {
    struct stat st {};
    ::fstat(fd_, &st);
    return st.st_size;
  }
  static std::string bytes(std::size_t n, char c) { return std::string(n, c); }

  koru::testing::TempDir dir_;
  std::filesystem::path path_;
  int fd_ = -1;
};

TEST_F(ScratchStoreTest, FirstUseReservesASpaceByteAndDataReadsBack) {
  std::string data = "parked bytes";
  ScratchDescriptor d = scratch_write(data.data(), static_cast<std::uint16_t>(data.size()));
  ASSERT_NE(d, 0u);
  auto ex = extents();
  // The first write creates two extents: a 1-byte extent at position 0, which holds the space seen
  // in the file, and the data at position 1.
  ASSERT_EQ(ex.size(), 2u);
  EXPECT_EQ(ex[0].position, 0u);
  EXPECT_EQ(ex[0].size, 1u);
  EXPECT_EQ(ex[0].used, 1u);
  EXPECT_EQ(ex[1].position, 1u);
  EXPECT_EQ(ex[1].used, data.size());
  EXPECT_EQ(koru::testing::read_file(path_), " " + data);

  auto back = scratch_read(d);
  ASSERT_TRUE(back);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back.get()), data.size()), data);
  char small[4];
  // The caller's buffer has room for 4 bytes but the extent holds 12, so the read fails.
  EXPECT_FALSE(scratch_read(small, sizeof small, d)) << "buffer smaller than the data";
}

// A free extent of size F taking W bytes is split only when F - W > 512. For 613 and 100 the
// remainder is 513, so a 513-byte free extent remains. For 612 and 100 the remainder is exactly
// 512, so the whole 612 bytes are used.
TEST_F(ScratchStoreTest, FreeExtentSplitsOnlyWhenMoreThan512BytesWouldBeWasted) {
  struct Case {
    std::uint16_t free_size, write, expect_used_size, expect_rest;
  };
  for (Case c : {Case{700, 100, 100, 600}, Case{600, 100, 600, 0}, Case{613, 100, 100, 513},
                 Case{612, 100, 612, 0}}) {
    SCOPED_TRACE(c.free_size);
    // Rebinding and truncating restart each case from an empty store, so the hole is again at
    // position 1.
    scratch_store_init(fd_);
    ASSERT_EQ(::ftruncate(fd_, 0), 0);
    std::string big = bytes(c.free_size, 'a');
    ScratchDescriptor hole = scratch_write(big.data(), c.free_size);
    // The fence keeps the freed hole from being the last extent, which a write could grow instead
    // of reuse.
    ScratchDescriptor fence = scratch_write("z", 1);
    ASSERT_TRUE(hole && fence);
    scratch_free(hole);
    off_t size_before = file_size();

    std::string small = bytes(c.write, 'b');
    ScratchDescriptor d = scratch_write(small.data(), c.write);
    ASSERT_NE(d, 0u);
    EXPECT_EQ(file_size(), size_before) << "a fitting free extent is reused";
    auto ex = extents();
    ASSERT_EQ(ex.size(), c.expect_rest ? 4u : 3u);
    EXPECT_EQ(ex[1].descriptor, d);
    EXPECT_EQ(ex[1].position, 1u);
    EXPECT_EQ(ex[1].size, c.expect_used_size);
    EXPECT_EQ(ex[1].used, c.write);
    if (c.expect_rest) {
      EXPECT_EQ(ex[2].position, 1u + c.write);
      EXPECT_EQ(ex[2].size, c.expect_rest);
      EXPECT_EQ(ex[2].used, 0u);
    }
    EXPECT_EQ(ex.back().descriptor, fence);
  }
}

TEST_F(ScratchStoreTest, FreedExtentsMergeWithFreeNeighbours) {
  std::string block = bytes(1000, 'x');
  ScratchDescriptor a = scratch_write(block.data(), 1000);
  ScratchDescriptor b = scratch_write(block.data(), 1000);
  ScratchDescriptor c = scratch_write(block.data(), 1000);
  ScratchDescriptor fence = scratch_write("f", 1);
  ASSERT_TRUE(a && b && c && fence);

  scratch_free(a);
  scratch_free(c);
  // The five extents are the reserved byte, a, b, c and the fence. Freeing b joins all three into
  // one 3000-byte free extent at position 1.
  EXPECT_EQ(extents().size(), 5u) << "a and c are not neighbours";
  scratch_free(b);
  auto ex = extents();
  ASSERT_EQ(ex.size(), 3u);
  EXPECT_EQ(ex[1].position, 1u);
  EXPECT_EQ(ex[1].size, 3000u);
  EXPECT_EQ(ex[1].used, 0u);

  // Freed space is found first-fit: the file does not grow.
  off_t size_before = file_size();
  ScratchDescriptor d = scratch_write(block.data(), 1000);
  EXPECT_EQ(extents()[1].descriptor, d);
  EXPECT_EQ(file_size(), size_before);
}

TEST_F(ScratchStoreTest, GrowingTheFileExtendsAFreeLastExtent) {
  std::string block = bytes(800, 'x');
  ScratchDescriptor a = scratch_write(block.data(), 800);
  ASSERT_NE(a, 0u);
  scratch_free(a);  // a free extent of 800 at the end
  std::string bigger = bytes(2000, 'y');
  ScratchDescriptor b = scratch_write(bigger.data(), 2000);
  ASSERT_NE(b, 0u);
  auto ex = extents();
  ASSERT_EQ(ex.size(), 2u);
  EXPECT_EQ(ex[1].size, 2000u);
  // The 2000 bytes do not fit in the free 800, which is last in the file. It is enlarged in place,
  // giving 1 + 2000 = 2001 bytes and still two extents.
  EXPECT_EQ(file_size(), 2001);
}

TEST_F(ScratchStoreTest, RefusalsAndIgnoredFrees) {
  EXPECT_EQ(scratch_write("x", 0), 0u) << "nothing to store";
  ScratchDescriptor d = scratch_write("abc", 3);
  ASSERT_NE(d, 0u);
  // The reserved byte's own descriptor: freeing it, 0, or unknown numbers has no effect.
  ScratchDescriptor first = extents()[0].descriptor;
  scratch_free(first);
  scratch_free(0);
  scratch_free(777);
  scratch_free(1000000);
  EXPECT_EQ(extents().size(), 2u);
  EXPECT_EQ(extents()[0].used, 1u) << "the first byte is never freed";
  scratch_free(d);
  scratch_free(d);  // a second free of the same extent changes nothing
  EXPECT_EQ(extents().size(), 2u);
  EXPECT_EQ(scratch_used(d), 0u);
  // After the free, the descriptor reports 0 bytes used and reads give nullptr.
  EXPECT_EQ(scratch_read(d), nullptr);

  scratch_store_init(-1);
  EXPECT_EQ(scratch_write("abc", 3), 0u) << "no scratch file: writes are refused";
}

TEST_F(ScratchStoreTest, ShortReadGivesFailureAndZeroedBuffer) {
  std::string data = bytes(300, 'q');
  ScratchDescriptor d = scratch_write(data.data(), 300);
  ASSERT_NE(d, 0u);
  // Only 99 of the 300 bytes at position 1 remain in the file.
  ASSERT_EQ(::ftruncate(fd_, 100), 0);  // the file lost what was parked
  std::vector<unsigned char> buffer(300, 0xEE);
  EXPECT_FALSE(scratch_read(buffer.data(), buffer.size(), d));
  // On failure the whole buffer is zeroed, not just the part past what could be read.
  EXPECT_EQ(buffer, std::vector<unsigned char>(300, 0));
}

TEST_F(ScratchStoreTest, FailedWritesLeaveTheExtentListIntact) {
  std::string big = bytes(60000, 'a');
  ScratchDescriptor hole = scratch_write(big.data(), 60000);
  ASSERT_NE(hole, 0u);
  scratch_free(hole);
  // The list still holds a 60000-byte free extent at position 1, but the file is 100 bytes long.
  ASSERT_EQ(::ftruncate(fd_, 100), 0);

  // Let the file grow to 5000 bytes at most; a write past that fails.
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit cap = old;
  cap.rlim_cur = 5000;
  // With SIGXFSZ ignored, a write past the limit returns short or fails instead of ending the
  // process.
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &cap), 0);

  std::string part = bytes(10000, 'b');
  // Needs the split of the 60000 extent (remainder 50000 > 512), but writing 10000 bytes from
  // position 1 would pass 5000.
  ScratchDescriptor d = scratch_write(part.data(), 10000);

  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(d, 0u) << "a write that stops short is refused";
  auto ex = extents();
  ASSERT_EQ(ex.size(), 2u) << "the split is merged back";
  EXPECT_EQ(ex[1].position, 1u);
  EXPECT_EQ(ex[1].size, 60000u);
  EXPECT_EQ(ex[1].used, 0u);

  // Growing the file past the limit fails without adding an extent.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &cap), 0);
  ::signal(SIGXFSZ, SIG_IGN);
  std::string huge = bytes(65000, 'd');
  // 65000 exceeds the free 60000, so the write must grow that last extent.
  ScratchDescriptor g = scratch_write(huge.data(), 65000);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(g, 0u);
  EXPECT_EQ(extents().size(), 2u);
  EXPECT_EQ(extents()[1].size, 60000u);

  // With room again, the same space serves.
  ScratchDescriptor ok = scratch_write(part.data(), 10000);
  ASSERT_NE(ok, 0u);
  auto back = scratch_read(ok);
  ASSERT_TRUE(back);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back.get()), 10000), part);
}

}  // namespace
}  // namespace velt
