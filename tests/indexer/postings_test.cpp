// Posting records chosen by density, and chains, read back by the engine's
// record reader and bitmap builder.
#include "koru/indexer/postings.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

#include "bitmap.h"
#include "bitmap_postings.h"
#include "layout_readers.h"

namespace koru::indexer {
namespace {

using koru::testing::TextSet;

// This is a view over the string's bytes with no copy, valid only while the string lives.
std::span<const unsigned char> bytes_of(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// Includes `to` when the step lands on it.
std::vector<std::uint32_t> range(std::uint32_t from, std::uint32_t to, std::uint32_t step = 1) {
  std::vector<std::uint32_t> v;
  for (std::uint32_t t = from; t <= to; t += step) v.push_back(t);
  return v;
}

TEST(Postings, TypeChosenByDensityRoundTrips) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> texts;
    std::uint8_t type;
  };
  // The type is chosen by density: sparse small numbers are packed, dense sets and a single text
  // use slices, and a number as large as 16777215, the largest 24-bit value, forces a plain list.
  const Case cases[] = {
      {"sparse, small numbers", {3, 90, 4000}, velt::kPostingPacked},
      {"sparse across 32768-blocks", {5, 40000, 80000, 5000000}, velt::kPostingPacked},
      {"dense run", range(1, 400), velt::kPostingSlice},
      {"every third text", range(7, 3000, 3), velt::kPostingSlice},
      {"one text", {32768}, velt::kPostingSlice},
      {"beyond packed numbers", {1, 16777215}, velt::kPostingList},
      {"far beyond", {2, 20000000, 30000000}, velt::kPostingList},
  };
  for (const Case& c : cases) {
    // The false argument marks a record with no continuation, which is checked on the header
    // below.
    const std::string rec = encode_posting_record(c.texts, false);
    TextSet got;
    velt::PostingHeader h;
    ASSERT_EQ(velt::decode_posting_record(bytes_of(rec), got, h), velt::PostingStatus::kOk) << c.what;
    EXPECT_EQ(h.type, c.type) << c.what;
    EXPECT_FALSE(h.continued);
    EXPECT_EQ(h.texts, static_cast<std::int32_t>(c.texts.size())) << c.what;
    EXPECT_EQ(std::vector<std::uint32_t>(got.texts.begin(), got.texts.end()), c.texts) << c.what;
  }
  // An empty record decodes as type none with zero texts.
  TextSet none;
  velt::PostingHeader h;
  EXPECT_EQ(velt::decode_posting_record(bytes_of(encode_empty_posting_record()), none, h),
            velt::PostingStatus::kOk);
  EXPECT_EQ(h.type, velt::kPostingNone);
  EXPECT_EQ(h.texts, 0);
}

TEST(Postings, LongListsChainWithinTheLimit) {
  // The fixed seed keeps the chain the same from run to run.
  std::mt19937 rng(7);
  std::vector<std::uint32_t> texts;
  for (std::uint32_t t = 1; t < 200000; ++t)
    if (rng() % (t < 50000 ? 2 : 97) == 0) texts.push_back(t);  // dense, then sparse
  for (std::size_t limit : {16u, 100u, 4096u}) {
    const auto chain = encode_posting_chain(texts, limit);
    ASSERT_GT(chain.size(), 1u);
    TextSet got;
    std::set<std::uint8_t> types;
    std::int64_t counted = 0;
    for (std::size_t i = 0; i < chain.size(); ++i) {
      EXPECT_LE(chain[i].size(), limit);
      velt::PostingHeader h;
      ASSERT_EQ(velt::decode_posting_record(bytes_of(chain[i]), got, h), velt::PostingStatus::kOk);
      // Every record but the last must say that it continues.
      EXPECT_EQ(h.continued, i + 1 < chain.size()) << "record " << i;
      types.insert(h.type);
      counted += h.texts;
    }
    // The records' text counts must add up to the whole set, so no text is counted twice across
    // records.
    EXPECT_EQ(counted, static_cast<std::int64_t>(texts.size()));
    EXPECT_EQ(std::vector<std::uint32_t>(got.texts.begin(), got.texts.end()), texts) << limit;
    if (limit == 4096u) {
      EXPECT_EQ(types, (std::set<std::uint8_t>{velt::kPostingPacked, velt::kPostingSlice}));
    }
  }
}

TEST(Postings, ChainBuildsTheEngineBitmap) {
  // Every fifth text from 3 to 69998, 14000 in all.
  const std::vector<std::uint32_t> texts = range(3, 70000, 5);
  const auto chain = encode_posting_chain(texts, 512);
  ASSERT_GT(chain.size(), 2u);
  // The bitmap's geometry is set to the highest text before the bitmap is built.
  velt::bitmap_set_geometry(70000);
  std::size_t next = 1;
  // Each call hands over the next chain record, and empty bytes once none are left.
  velt::Bitmap* b = velt::bitmap_from_postings(bytes_of(chain[0]), [&]() -> velt::PostingBytes {
    return next < chain.size() ? bytes_of(chain[next++]) : velt::PostingBytes{};
  });
  // The builder asked for every record, so it followed the chain to its end.
  EXPECT_EQ(next, chain.size());
  EXPECT_EQ(velt::bitmap_count(b), static_cast<std::int32_t>(texts.size()));
  std::vector<std::uint32_t> got;
  // bitmap_next starts from 0 and returns 0 when no set text follows.
  for (std::uint32_t t = velt::bitmap_next(b, 0); t != 0; t = velt::bitmap_next(b, t)) got.push_back(t);
  EXPECT_EQ(got, texts);
  velt::bitmap_free(b);
}

}  // namespace
}  // namespace koru::indexer
