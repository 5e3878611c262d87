// Posting records: the stored form of a word's texts inside the entries of
// the inverted index. Every record is read from a span that ends where the
// bytes actually held for it end (the page block the dictionary read), so a
// record that claims more than is there is cut short, never read past.
//
// Layout, little-endian:
//   0  u8   bits 0-6 record type; bit 7 set when the word's postings
//           continue in the record of the next dictionary entry
//   1  u16  type 3: slice length in bytes (present but unused for others)
//   3  i32  number of texts the record contributes (not trusted, see below)
//   7  ...  payload:
//     type 0 list:   u32 text numbers, ended by 0
//     type 1 none:   nothing
//     type 2 packed: u16 words ended by 0x8000; a word with bit 15 set puts
//                    its bits 0-8 into bits 15-23 of the texts that follow,
//                    a word with bit 15 clear gives bits 0-14 of one text;
//                    the value 0xFFFFFF is skipped
//     type 3 slice:  u32 bit position (multiple of 8) at 7, then from 11 the
//                    slice bytes, laid out as chunk bytes from that position
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "bitmap.h"

namespace velt {

using PostingBytes = std::span<const unsigned char>;

// Yields the posting record of the next dictionary entry when a record says
// the word continues; an empty span ends the chain.
using PostingNext = std::function<PostingBytes()>;

enum PostingType : std::uint8_t {
  kPostingList = 0,
  kPostingNone = 1,
  kPostingPacked = 2,
  kPostingSlice = 3,
};
constexpr std::uint8_t kPostingContinued = 0x80;
constexpr std::size_t kPostingHeaderSize = 7;
constexpr std::size_t kPostingSliceHeaderSize = 11;
constexpr std::uint16_t kPackedEnd = 0x8000;
constexpr std::uint32_t kPackedSkip = 0xFFFFFF;

struct PostingHeader {
  std::uint8_t type = 0;
  bool continued = false;
  std::uint16_t slice_length = 0;
  std::int32_t texts = 0;
};

enum class PostingStatus {
  kOk,
  kBadType,    // a type other than 0-3: nothing of it was decoded
  kTruncated,  // the record ran past its bytes: what lay inside was decoded
};

// Receives what a record holds, in stored order.
class PostingSink {
 public:
  virtual ~PostingSink() = default;
  virtual void text(std::uint32_t t) = 0;
  // SIZE slice bytes that belong at byte BYTE_POS of the chunk array.
  virtual void slice(std::uint64_t byte_pos, const unsigned char* bytes, std::size_t size) = 0;
};

// Decodes the one record at the start of RECORD into SINK.
PostingStatus decode_posting_record(PostingBytes record, PostingSink& sink,
                                    PostingHeader& header);

// A new bitmap of the texts of the record chain that starts at FIRST (an
// empty bitmap when FIRST has no data). A bad or cut-short record is
// reported (error 17) and ends the chain; the texts read so far stay. The
// stored text counts are not trusted: the count is taken from the bits.
Bitmap* bitmap_from_postings(PostingBytes first, const PostingNext& next = {});

// B with the texts of the chain added: none or ignored behaves as
// bitmap_from_postings, failed is returned unchanged.
Bitmap* bitmap_or_postings(Bitmap* b, PostingBytes first, const PostingNext& next = {});

}  // namespace velt
