/*
 * Decodes posting records and adds the texts they hold to a bitmap. Each record has a header
 * (type, continuation flag, slice length, text count) followed by one of three bodies: a
 * zero-ended list of 32-bit texts, packed 16-bit words, or a raw byte slice. decode_posting_record
 * reads the header and passes texts or slices to a PostingSink. bitmap_or_postings follows a chain
 * of continued records through NEXT and feeds them to a BitmapSink. That sink sets bits through a
 * BitmapSetter and unlocks its chunk after every record.
 */
#include "bitmap_postings.h"

#include <algorithm>

#include "coding.h"
#include "report.h"

namespace velt {
namespace {

constexpr int kErrorBadPosting = 17;
constexpr int kErrorTextOutOfRange = 19;

PostingStatus decode_list(ByteReader& in, PostingSink& sink) {
  for (;;) {
    std::uint32_t t = in.u32();
    if (!in.ok()) return PostingStatus::kTruncated;
    if (t == 0) return PostingStatus::kOk;
    sink.text(t);
  }
}

// A word with its top bit set changes chunk: its low 9 bits, shifted left by 15, become the high
// part of the texts that follow. For example, 0x8003 then 5 gives 3 * 32768 + 5 = 98309.
PostingStatus decode_packed(ByteReader& in, PostingSink& sink) {
  std::uint32_t high = 0;
  for (;;) {
    std::uint16_t w = in.u16();
    if (!in.ok()) return PostingStatus::kTruncated;
    if (w == kPackedEnd) return PostingStatus::kOk;
    if ((w & 0x8000) != 0) {
      high = static_cast<std::uint32_t>(w & 0x1FF) << 15;
      continue;
    }
    std::uint32_t t = high | w;
    if (t != kPackedSkip) sink.text(t);
  }
}

// The bit position is cut to a byte position (bit_pos >> 3), so its low three bits are dropped.
PostingStatus decode_slice(ByteReader& in, std::uint16_t length, PostingSink& sink) {
  std::uint32_t bit_pos = in.u32();
  if (!in.ok()) return PostingStatus::kTruncated;
  // A slice longer than the bytes held keeps the part that is there.
  std::size_t have = std::min<std::size_t>(length, in.remaining());
  if (have > 0) sink.slice(bit_pos >> 3, in.take(have), have);
  return have == length ? PostingStatus::kOk : PostingStatus::kTruncated;
}

// Adds decoded texts to a bitmap.
class BitmapSink : public PostingSink {
 public:
  explicit BitmapSink(Bitmap* b) : b_(b), setter_(b) {}
  void text(std::uint32_t t) override { setter_.set(t); }
  void slice(std::uint64_t byte_pos, const unsigned char* bytes, std::size_t size) override {
    // The setter's lock is given up first because bitmap_or_bytes locks chunks itself, and the
    // setter requires that nothing else lock handles between its set() calls.
    setter_.release();
    if (!bitmap_or_bytes(b_, byte_pos, bytes, size)) report_error(kErrorTextOutOfRange);
  }
  // The end of a record: nothing stays locked while the next is fetched.
  void release() { setter_.release(); }

 private:
  Bitmap* b_;
  BitmapSetter setter_;
};

}  // namespace

PostingStatus decode_posting_record(PostingBytes record, PostingSink& sink,
                                    PostingHeader& header) {
  ByteReader in(record.data(), record.size());
  std::uint8_t first = in.u8();
  header.type = first & 0x7F;
  header.continued = (first & kPostingContinued) != 0;
  header.slice_length = in.u16();
  header.texts = in.i32();
  // A record too short for its header reaches the sink with no texts at all.
  if (!in.ok()) return PostingStatus::kTruncated;
  switch (header.type) {
    case kPostingList: return decode_list(in, sink);
    case kPostingNone: return PostingStatus::kOk;
    case kPostingPacked: return decode_packed(in, sink);
    case kPostingSlice: return decode_slice(in, header.slice_length, sink);
    default: return PostingStatus::kBadType;
  }
}

Bitmap* bitmap_or_postings(Bitmap* b, PostingBytes first, const PostingNext& next) {
  if (b == kBitmapFailed) return b;
  if (b == nullptr || b == kBitmapIgnored) b = bitmap_new();
  if (first.data() == nullptr) return b;
  BitmapSink sink(b);
  for (PostingBytes record = first;;) {
    PostingHeader header;
    const PostingStatus status = decode_posting_record(record, sink, header);
    sink.release();
    // On a bad or truncated record, the members already set stay and no later record is read.
    if (status != PostingStatus::kOk) {
      report_error(kErrorBadPosting);
      break;
    }
    if (!header.continued || !next) break;
    record = next();
    if (record.empty()) break;
  }
  // Counted from the bits on demand: the records' own counts may disagree
  // with what they hold (duplicates, texts out of range, corruption).
  b->count = 0;
  return b;
}

Bitmap* bitmap_from_postings(PostingBytes first, const PostingNext& next) {
  return bitmap_or_postings(nullptr, first, next);
}

}  // namespace velt
