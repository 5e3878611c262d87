/*
 * Checks how bitmap_from_postings and bitmap_or_postings turn a word's posting records into bitmap
 * bits. Each record starts with a header: a type byte that may carry kPostingContinued, a 16-bit
 * field holding a slice's byte count, and a 32-bit text count. A list, packed, slice or none body
 * follows the header. The first record is passed in directly. Later records are pulled through a
 * PostingNext callback only while the continuation bit is set; Chain imitates this by serving
 * records from index 1 and counting them. The expectations show that members and count come from
 * the bits set, that texts past the geometry are refused, and that a bad or cut record is reported
 * as error 17 and ends the chain.
 */
#include "bitmap_postings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "coding.h"
#include "handles.h"
#include "report.h"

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

// Records built byte by byte, as the indexer writes them.
std::string header(std::uint8_t type, bool continued, std::int32_t texts, std::uint16_t slice = 0) {
  std::string r;
  // The continuation flag is OR-ed into the type byte, so one byte carries both.
  put_u8(r, static_cast<std::uint8_t>(type | (continued ? kPostingContinued : 0)));
  // Slice records put their byte count here; the other builders leave 0.
  put_u16(r, slice);
  put_u32(r, static_cast<std::uint32_t>(texts));
  return r;
}
std::string list_record(const Texts& texts, bool continued = false) {
  std::string r = header(kPostingList, continued, static_cast<std::int32_t>(texts.size()));
  for (std::uint32_t t : texts) put_u32(r, t);
  // A zero text number ends the list. The header's count is only the texts, without this
  // terminator.
  put_u32(r, 0);
  return r;
}
std::string packed_record(const std::vector<std::uint16_t>& words, std::int32_t texts,
                          bool continued = false) {
  std::string r = header(kPostingPacked, continued, texts);
  for (std::uint16_t w : words) put_u16(r, w);
  return r;
}
std::string slice_record(std::uint32_t bit_pos, const std::string& bytes, std::int32_t texts,
                         bool continued = false) {
  // The slice field holds the number of bit bytes. bit_pos is the text number of bit 0 of the
  // first byte.
  std::string r = header(kPostingSlice, continued, texts, static_cast<std::uint16_t>(bytes.size()));
  put_u32(r, bit_pos);
  return r + bytes;
}

// Each record in a buffer of its own exact size, so that a read past it is
// caught by the address sanitizer.
struct Chain {
  std::vector<std::vector<unsigned char>> records;
  // Starts at 1 because record 0 is handed over by first(), so served counts every record the
  // decoder has seen.
  std::size_t served = 1;

  explicit Chain(std::initializer_list<std::string> rs) {
    for (const std::string& r : rs) records.emplace_back(r.begin(), r.end());
  }
  PostingBytes first() const { return {records[0].data(), records[0].size()}; }
  // The lambda holds a pointer to this Chain, so the Chain must stay alive while the callback can
  // be called. An empty PostingBytes tells the decoder there are no more entries.
  PostingNext next() {
    return [this]() -> PostingBytes {
      if (served == records.size()) return {};
      const auto& r = records[served++];
      return {r.data(), r.size()};
    };
  }
};

class BitmapPostingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    report_reset();
    bitmap_set_geometry(5 * 32768);
    handles_before_ = live_handles();
  }
  void TearDown() override { EXPECT_EQ(live_handles(), handles_before_); }

 private:
  int handles_before_ = 0;
};

struct RecordCase {
  const char* name;
  std::string record;
  Texts texts;
};

std::vector<RecordCase> record_cases() {
  // In a packed record, a word with the top bit set gives a high part from its low 9 bits. A plain
  // word adds its 15 bits to high * 32768: 0x8001 then 5 gives 32773, and 0x7FFF gives 65535. In a
  // slice, bit j of byte i is text bit_pos + 8 * i + j, so 0xFF, 0x81 at 32760 give 32760..32768
  // and 32775. Bit 0 of a slice at 0 is text 0, which is dropped.
  return {
      {"list", list_record({70000, 3, 32768}), {3, 32768, 70000}},
      {"nothing", header(kPostingNone, false, 0), {}},
      {"packed", packed_record({0x8001, 0x0005, 0x7FFF, 0x8000}, 2), {32773, 65535}},
      // Bits 9-14 of a high word do not count; a high word of 0 goes back down.
      {"packed high bits", packed_record({0x0009, 0xFE02, 0x0001, 0x8200, 0x0002, 0x8000}, 3),
       {2, 9, 65537}},
      {"slice across chunks", slice_record(32760, std::string("\xFF\x81", 2), 10),
       {32760, 32761, 32762, 32763, 32764, 32765, 32766, 32767, 32768, 32775}},
      {"slice at start", slice_record(0, std::string("\x03\x00\x80", 3), 2), {1, 23}},
  };
}

TEST_F(BitmapPostingsTest, EveryRecordTypeDecodes) {
  for (const RecordCase& c : record_cases()) {
    SCOPED_TRACE(c.name);
    Chain chain{c.record};
    Bitmap* b = bitmap_from_postings(chain.first(), chain.next());
    EXPECT_EQ(members(b), c.texts);
    EXPECT_EQ(bitmap_count(b), static_cast<std::int32_t>(c.texts.size()));
    EXPECT_EQ(chain.served, 1u) << "no continuation bit: the next entry is not read";
    bitmap_free(b);
  }
  EXPECT_EQ(report_counts().errors, 0);
}

TEST_F(BitmapPostingsTest, PackedValueWithAllTwentyFourBitsIsSkipped) {
  bitmap_set_geometry(0xFFFFFF);
  // 0x81FF makes the high part 511. Then 0x7FFF would be 511 * 32768 + 32767 = 0xFFFFFF and is
  // skipped, while 0x7FFE gives 0xFFFFFE, which the raised geometry can hold.
  Chain chain{packed_record({0x81FF, 0x7FFF, 0x7FFE, 0x8000}, 1)};
  Bitmap* b = bitmap_from_postings(chain.first());
  EXPECT_EQ(members(b), Texts{0xFFFFFE});
  bitmap_free(b);
}

TEST_F(BitmapPostingsTest, ContinuedChainFollowsEntriesUntilTheBitIsClear) {
  // Slice bytes 0x00, 0x02 at 32760 give 32769, and packed 0x8003 then 1 gives 3 * 32768 + 1 =
  // 98305. The packed record has its continuation bit clear, so the fourth record is never served.
  Chain chain{list_record({4, 100000}, true),
              slice_record(32760, std::string("\x00\x02", 2), 1, true),
              packed_record({0x8003, 0x0001, 0x8000}, 1, false),
              list_record({9})};  // past the end of this word's chain
  Bitmap* b = bitmap_from_postings(chain.first(), chain.next());
  EXPECT_EQ(members(b), (Texts{4, 32769, 98305, 100000}));
  EXPECT_EQ(chain.served, 3u);
  bitmap_free(b);

  // The dictionary running out of entries ends the chain quietly.
  Chain cut{list_record({4}, true)};
  b = bitmap_from_postings(cut.first(), cut.next());
  EXPECT_EQ(members(b), Texts{4});
  bitmap_free(b);
  EXPECT_EQ(report_counts().errors, 0);
}

TEST_F(BitmapPostingsTest, UnknownTypeIsReportedAndKeepsTheTextsBeforeIt) {
  // Type 5 is none of the known types. Its count of 3 and its eight bytes are not used.
  Chain chain{list_record({7, 8}, true), header(5, true, 3) + std::string(8, '\x01'),
              list_record({9})};
  Bitmap* b = bitmap_from_postings(chain.first(), chain.next());
  EXPECT_EQ(report_counts().last_error, 17);
  EXPECT_EQ(members(b), (Texts{7, 8}));
  EXPECT_EQ(bitmap_count(b), 2) << "the bad record's count is not added";
  EXPECT_EQ(chain.served, 2u) << "reading stops at the bad record";
  bitmap_free(b);
}

TEST_F(BitmapPostingsTest, CutShortRecordsNeverReadPastTheirBytes) {
  for (const RecordCase& c : record_cases()) {
    std::set<std::uint32_t> full(c.texts.begin(), c.texts.end());
    // Every length from 1 up to one short of the full record, so headers, list terminators and
    // slice bytes are each cut at every point.
    for (std::size_t len = 1; len < c.record.size(); ++len) {
      SCOPED_TRACE(::testing::Message() << c.name << " cut to " << len);
      report_reset();
      // Even with the continuation bit set, a cut record ends the chain.
      std::string rec = c.record.substr(0, len);
      // The continuation bit is set so that a decoder that ran on would ask for list_record({99});
      // served staying at 1 shows it stopped.
      rec[0] = static_cast<char>(rec[0] | kPostingContinued);
      Chain chain{rec, list_record({99})};
      Bitmap* b = bitmap_from_postings(chain.first(), chain.next());
      EXPECT_EQ(report_counts().last_error, 17);
      EXPECT_EQ(chain.served, 1u);
      // A cut record may keep some of its texts, but never one the full record lacks.
      for (std::uint32_t t : members(b)) EXPECT_EQ(full.count(t), 1u) << t;
      bitmap_free(b);
    }
  }
}

TEST_F(BitmapPostingsTest, SliceLongerThanItsBytesKeepsWhatIsThere) {
  // The header claims 40 slice bytes, but only 2 follow the bit position. They give 64 from bit 0
  // of byte 0 and 79 from bit 7 of byte 1.
  std::string rec = header(kPostingSlice, false, 16, 40);
  put_u32(rec, 64);
  rec += std::string("\x01\x80", 2);
  Chain chain{rec};
  Bitmap* b = bitmap_from_postings(chain.first());
  EXPECT_EQ(members(b), (Texts{64, 79}));
  EXPECT_EQ(report_counts().last_error, 17);
  bitmap_free(b);
}

TEST_F(BitmapPostingsTest, TextsOutsideTheGeometryAreNotWritten) {
  bitmap_set_geometry(100);  // W = 7: the chunk holds 14 bytes, texts up to 111
  struct Case {
    const char* name;
    std::string record;
    Texts texts;
    int errors;
  } cases[] = {
      {"list", list_record({50, 5000, 111}), {50, 111}, 1},
      {"packed", packed_record({0x0030, 0x8002, 0x0001, 0x8000}, 2), {48}, 1},
      {"slice running off the chunk", slice_record(96, std::string("\x01\x80\x00\x01", 4), 3), {96, 111}, 1},
      {"slice off the chunk, empty there", slice_record(104, std::string("\x80\x00\x00", 3), 1), {111}, 0},
      {"slice far past", slice_record(0xFFFFFFF8u, std::string("\xFF", 1), 8), {}, 1},
  };
  // Each error case has texts past 111 alongside kept ones. For packed, 2 * 32768 + 1 is refused;
  // for the slice running off the chunk, bit 0 of byte 3 is text 120. A slice whose bytes past the
  // chunk are all zero counts no error. Eight bits at 0xFFFFFFF8 count one error and do not wrap
  // round to small texts.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    report_reset();
    Chain chain{c.record};
    Bitmap* b = bitmap_from_postings(chain.first());
    EXPECT_EQ(members(b), c.texts);
    EXPECT_EQ(report_counts().errors, c.errors);
    // The count follows the kept bits, not the texts field of the record.
    EXPECT_EQ(bitmap_count(b), static_cast<std::int32_t>(c.texts.size()));
    bitmap_free(b);
  }
}

TEST_F(BitmapPostingsTest, CountComesFromTheBitsNotFromTheRecords) {
  // The list repeats 5, the none record claims 40 texts, and the slice byte 0x60 sets bits 5 and 6
  // again, yet the count is 2.
  Chain chain{list_record({5, 5, 6}, true), header(kPostingNone, true, 40),
              slice_record(0, std::string("\x60", 1), 2)};  // texts 5 and 6 again
  Bitmap* b = bitmap_from_postings(chain.first(), chain.next());
  EXPECT_EQ(bitmap_count(b), 2);
  bitmap_free(b);
}

TEST_F(BitmapPostingsTest, OrPostingsKeepsMembersAndHonoursSpecialValues) {
  Bitmap* b = bitmap_new();
  bitmap_set(b, 2);
  bitmap_set(b, 32770);
  EXPECT_EQ(bitmap_count(b), 2);
  // The slice byte 0x08 sets text 3 and its four zero bytes clear nothing. Its continuation bit
  // brings in the list with 40000.
  Chain chain{slice_record(0, std::string("\x08\x00\x00\x00\x00", 5), 1, true), list_record({40000})};
  EXPECT_EQ(bitmap_or_postings(b, chain.first(), chain.next()), b);
  EXPECT_EQ(members(b), (Texts{2, 3, 32770, 40000})) << "a slice ORs in, it does not overwrite";
  EXPECT_EQ(bitmap_count(b), 4);
  bitmap_free(b);

  Chain one{list_record({12})};
  // kBitmapFailed stays failed, while null and kBitmapIgnored start a new bitmap that holds the
  // record's texts.
  EXPECT_EQ(bitmap_or_postings(kBitmapFailed, one.first()), kBitmapFailed);
  for (Bitmap* start : {static_cast<Bitmap*>(nullptr), kBitmapIgnored}) {
    Bitmap* r = bitmap_or_postings(start, one.first());
    ASSERT_FALSE(bitmap_is_special(r));
    EXPECT_EQ(members(r), Texts{12});
    bitmap_free(r);
  }

  // No first record at all: an empty bitmap.
  Bitmap* empty = bitmap_from_postings(PostingBytes{});
  ASSERT_FALSE(bitmap_is_special(empty));
  EXPECT_EQ(bitmap_count(empty), 0);
  bitmap_free(empty);
  EXPECT_EQ(report_counts().errors, 0);
}

}  // namespace
}  // namespace velt
