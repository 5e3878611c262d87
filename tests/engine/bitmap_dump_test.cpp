/*
 * Checks the chunk dump of a bitmap. bitmap_write_chunks writes one record per present chunk, two
 * bytes of chunk index and then 2 * W bytes of bits, and adds the bytes it wrote to a counter.
 * bitmap_read_chunks rebuilds a bitmap either from a byte span or from a FILE, reading no further
 * than a byte length. dump_of writes through a temporary file and reads the bytes back, and
 * read_back hands them over in a buffer of exactly their size. Each test sets the geometry first,
 * since W and the chunk count fix the record size and which chunk indexes are valid; the fixture
 * checks that no handles leak.
 */
#include "bitmap_dump.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "handles.h"
#include "report.h"
#include "temp_dir.h"

namespace velt {
namespace {

using Texts = std::vector<std::uint32_t>;

int live_handles() {
  int n = 0;
  for (Handle h = handle_use_list_head(); h != 0; h = handle_older(h)) ++n;
  return n;
}

Texts members(const Bitmap* b) {
  Texts out;
  for (std::uint32_t t = bitmap_next(b, 0); t != 0; t = bitmap_next(b, t)) out.push_back(t);
  return out;
}

Bitmap* make(const Texts& texts) {
  Bitmap* b = bitmap_new();
  for (std::uint32_t t : texts) bitmap_set(b, t);
  return b;
}

// The dump of B, written through a real file.
std::string dump_of(const Bitmap* b, std::uint32_t* counted = nullptr) {
  // tmpfile gives a real FILE, so writing goes through stdio, and ftell after the write gives the
  // length.
  std::FILE* f = std::tmpfile();
  std::uint32_t n = 0;
  EXPECT_TRUE(bitmap_write_chunks(b, f, n));
  std::string bytes(static_cast<std::size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
  EXPECT_EQ(n, bytes.size()) << "the counter adds up what was written";
  if (counted) *counted = n;
  return bytes;
}

Bitmap* read_back(const std::string& bytes) {
  std::vector<unsigned char> exact(bytes.begin(), bytes.end());  // no slack to read into
  return bitmap_read_chunks(std::span<const unsigned char>(exact.data(), exact.size()));
}

class BitmapDumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    report_reset();
    handles_before_ = live_handles();
  }
  void TearDown() override { EXPECT_EQ(live_handles(), handles_before_); }

 private:
  int handles_before_ = 0;
};

TEST_F(BitmapDumpTest, SmallTextbaseDumpHasTheStoredLayout) {
  bitmap_set_geometry(100);  // W = 7
  Bitmap* b = make({1, 9, 111});
  // The single record is chunk index 0 and then 14 bytes, in which text t is bit t % 8 of byte t /
  // 8. So 1 and 9 give 0x02 in bytes 0 and 1, and 111 gives 0x80 in byte 13.
  std::string want("\x00\x00"  // chunk 0
                   "\x02\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80",
                   16);
  EXPECT_EQ(dump_of(b), want);
  bitmap_free(b);
}

TEST_F(BitmapDumpTest, RoundTripThroughAFileAtAnOffset) {
  const std::uint32_t sizes[] = {100, 32767, 5 * 32768 + 7};
  std::mt19937 rng(7);
  for (std::uint32_t n : sizes) {
    SCOPED_TRACE(n);
    bitmap_set_geometry(n);
    Texts texts;
    // Random texts lie in 1..n. n itself is added so that the last text of each geometry is always
    // in the dump.
    for (int i = 0; i < 200; ++i) texts.push_back(1 + rng() % n);
    texts.push_back(n);
    Bitmap* b = make(texts);
    std::uint32_t counted = 0;
    std::string bytes = dump_of(b, &counted);
    std::size_t present = 0;
    // Absent chunks are 0 handles and are not written. With W = 2048, each present chunk costs 2 +
    // 4096 = 4098 bytes.
    for (Handle h : b->chunks) present += h != 0;
    EXPECT_EQ(counted, present * (2 + 2 * bitmap_words_per_chunk()));

    // Saved files carry the dump after other fields and before more records.
    koru::testing::TempDir dir;
    auto path = dir.write("saved.bin", "HEAD" + bytes + "TAIL");
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Skips "HEAD". The read must take exactly counted bytes and leave "TAIL" unread.
    std::fseek(f, 4, SEEK_SET);
    Bitmap* r = bitmap_read_chunks(f, counted);
    EXPECT_EQ(std::ftell(f), static_cast<long>(4 + counted)) << "reading stops at the length";
    std::fclose(f);
    ASSERT_FALSE(bitmap_is_special(r));
    EXPECT_EQ(members(r), members(b));
    EXPECT_EQ(bitmap_count(r), bitmap_count(b));
    bitmap_free(r);
    bitmap_free(b);
  }
}

TEST_F(BitmapDumpTest, MoreChunksThanWordsPerChunk) {
  // More entries than W: the entry count cannot be taken from the length
  // modulo the chunk size.
  bitmap_set_geometry(2100 * 32768);
  Texts texts;
  // One text per chunk over 2100 chunks, each at offset 1 + i % 32767 so the bits move through the
  // words; 2100 is more than W = 2048.
  for (std::uint32_t i = 0; i < 2100; ++i) texts.push_back(i * 32768 + 1 + i % 32767);
  Bitmap* b = make(texts);
  Bitmap* r = read_back(dump_of(b));
  EXPECT_EQ(members(r), texts);
  bitmap_free(r);
  bitmap_free(b);
}

TEST_F(BitmapDumpTest, BadChunkIndexGivesIgnored) {
  bitmap_set_geometry(3 * 32768);  // C = 4
  Bitmap* b = make({5, 70000});
  std::string bytes = dump_of(b);
  bitmap_free(b);
  // Second entry names chunk 4, which this geometry does not have.
  bytes[4098] = 4;
  // A bad index makes the whole read give kBitmapIgnored, with no partial bitmap.
  EXPECT_EQ(read_back(bytes), kBitmapIgnored);
  bytes[4098] = 3;
  Bitmap* r = read_back(bytes);
  EXPECT_EQ(members(r), (Texts{5, 3 * 32768 + 70000 % 32768}));
  bitmap_free(r);
}

TEST_F(BitmapDumpTest, ShortLengthsAndShortFilesGiveWhatWasRead) {
  bitmap_set_geometry(3 * 32768);
  Bitmap* b = make({5, 4000, 33000, 70000});
  const std::string bytes = dump_of(b);
  bitmap_free(b);
  // 5 and 4000 share chunk 0, while 33000 and 70000 are in chunks 1 and 2, so the dump is three
  // records of 4098 bytes.
  ASSERT_EQ(bytes.size(), 3u * 4098);
  for (std::size_t len : {0u, 1u, 2u, 3u, 500u, 4097u, 4098u, 4099u, 4100u, 8195u, 12293u}) {
    SCOPED_TRACE(len);
    // A cut dump keeps the bits it got. Lengths up to 2 give an empty but real bitmap. A text
    // appears once its byte has been read: 4000 is byte 500 of chunk 0's bits, so it needs more
    // than 502 bytes.
    Bitmap* r = read_back(bytes.substr(0, len));
    ASSERT_FALSE(bitmap_is_special(r));
    Texts want;
    if (len > 2) want.push_back(5);
    if (len > 502) want.push_back(4000);
    if (len > 4098 + 2 + 29) want.push_back(33000);    // byte 29 of chunk 1
    if (len > 2 * 4098 + 2 + 558) want.push_back(70000);  // byte 558 of chunk 2
    EXPECT_EQ(members(r), want);
    bitmap_free(r);
  }

  // The length says more than the file holds: read as far as the file goes.
  koru::testing::TempDir dir;
  auto path = dir.write("short.bin", bytes.substr(0, 4098 + 10));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // The file holds 4108 bytes: chunk 0 whole, but only 8 bytes of chunk 1's bits, which is too few
  // for 33000.
  Bitmap* r = bitmap_read_chunks(f, static_cast<std::uint32_t>(bytes.size()));
  std::fclose(f);
  EXPECT_EQ(members(r), (Texts{5, 4000}));
  bitmap_free(r);
}

TEST_F(BitmapDumpTest, WriteFailureAndSpecialValues) {
  bitmap_set_geometry(100);
  koru::testing::TempDir dir;
  auto path = dir.write("ro.bin", "");
  std::FILE* f = std::fopen(path.c_str(), "rb");  // writes to it fail
  ASSERT_NE(f, nullptr);
  Bitmap* b = make({3});
  std::uint32_t n = 10;
  // The write fails because the file is open only for reading.
  EXPECT_FALSE(bitmap_write_chunks(b, f, n));
  EXPECT_EQ(n, 10u) << "nothing written, nothing counted";
  // Null and special values write nothing and return true, so the counter stays at 10.
  for (Bitmap* s : {static_cast<Bitmap*>(nullptr), kBitmapIgnored, kBitmapFailed})
    EXPECT_TRUE(bitmap_write_chunks(s, f, n));
  EXPECT_EQ(n, 10u);
  std::fclose(f);
  bitmap_free(b);
}

}  // namespace
}  // namespace velt
