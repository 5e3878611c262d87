/*
 * Encodes ascending text numbers as posting records, choosing for each run the smallest of three
 * layouts. The first is a list of 32-bit numbers ended by a zero. The second is a packed form of
 * 15-bit low parts, with a marker wherever the high part changes, ended by kPackedEnd. The third
 * is a bitmap slice starting at a multiple of 8. Costs keeps the size of each layout as texts are
 * added, and a chain splits a long list into records that each fit a byte limit, flagging every
 * record but the last as continued.
 */
#include "koru/indexer/postings.h"

#include <algorithm>
#include <limits>

#include "bitmap_postings.h"
#include "coding.h"

namespace koru::indexer {
namespace {

using velt::put_u16;
using velt::put_u32;
using velt::put_u8;

constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();

// Running sizes of the three encodings over a growing run of texts.
struct Costs {
  std::uint32_t first = 0, last = 0;
  std::size_t n = 0, highs = 0;
  bool packable = true;

  void add(std::uint32_t t) {
    if (n == 0) first = t;
    // highs counts the markers packed needs: one each time t >> 15 changes, plus one for a first
    // text whose high part is not zero; e.g. texts 5, 40000, 40001 need one marker.
    if ((n == 0 && (t >> 15) != 0) || (n > 0 && (t >> 15) != (last >> 15))) ++highs;
    // Any text at or above kPackedSkip rules out the packed layout.
    if (t >= velt::kPackedSkip) packable = false;
    last = t;
    ++n;
  }
  // Example for 3 texts with one marker: the list takes the header plus 16 bytes, and packed takes
  // the header plus 2 * (3 + 1) + 2 = 10 bytes.
  std::size_t list() const { return velt::kPostingHeaderSize + 4 * n + 4; }
  std::size_t packed() const {
    return packable ? velt::kPostingHeaderSize + 2 * (n + highs) + 2 : kNever;
  }
  std::size_t slice() const {
    // The bytes from first's byte to last's, which relies on ascending texts: texts 10 and 100
    // span bytes 1 to 12, which is 12 bytes.
    const std::size_t len = last / 8 - first / 8 + 1;  // its length field is 16 bits
    return len <= 0xFFFF ? velt::kPostingSliceHeaderSize + len : kNever;
  }
  std::size_t best() const { return std::min({list(), packed(), slice()}); }
};

void put_header(std::string& out, std::uint8_t type, bool continued, std::uint16_t slice_len,
                std::size_t texts) {
  put_u8(out, static_cast<std::uint8_t>(type | (continued ? velt::kPostingContinued : 0)));
  put_u16(out, slice_len);
  put_u32(out, static_cast<std::uint32_t>(texts));
}

}  // namespace

std::string encode_posting_record(std::span<const std::uint32_t> texts, bool continued) {
  std::string out;
  append_posting_record(texts, continued, out);
  return out;
}

void append_posting_record(std::span<const std::uint32_t> texts, bool continued, std::string& out) {
  Costs c;
  for (std::uint32_t t : texts) c.add(t);
  const std::size_t best = c.best();
  // Ties favour packed, then slice, then list.
  if (c.packed() == best) {
    put_header(out, velt::kPostingPacked, continued, 0, texts.size());
    std::uint32_t high = 0;
    for (std::uint32_t t : texts) {
      if ((t >> 15) != high) {
        high = t >> 15;
        put_u16(out, static_cast<std::uint16_t>(0x8000u | high));
      }
      put_u16(out, static_cast<std::uint16_t>(t & 0x7FFFu));
    }
    put_u16(out, velt::kPackedEnd);
  } else if (c.slice() == best) {
    const std::size_t len = c.last / 8 - c.first / 8 + 1;
    put_header(out, velt::kPostingSlice, continued, static_cast<std::uint16_t>(len), texts.size());
    // The base is first rounded down to a multiple of 8, so text t sets bit t % 8 of byte t / 8 -
    // first / 8.
    put_u32(out, c.first / 8 * 8);
    const std::size_t bits = out.size();
    out.append(len, '\0');
    for (std::uint32_t t : texts) {
      char& byte = out[bits + t / 8 - c.first / 8];
      byte = static_cast<char>(byte | (1u << (t % 8)));
    }
  } else {
    put_header(out, velt::kPostingList, continued, 0, texts.size());
    for (std::uint32_t t : texts) put_u32(out, t);
    // A zero ends the list.
    put_u32(out, 0);
  }
}

// A record of type kPostingNone with zero texts and no body.
std::string encode_empty_posting_record() {
  std::string out;
  put_header(out, velt::kPostingNone, false, 0, 0);
  return out;
}

namespace {

// Calls RECORD (its run of TEXTS, whether the chain goes on) for each record
// of the chain.
template <typename F>
void for_each_chain_record(std::span<const std::uint32_t> texts, std::size_t limit, F record) {
  // Limits below kMinPostingRecordLimit are raised to it.
  if (limit < kMinPostingRecordLimit) limit = kMinPostingRecordLimit;
  std::size_t i = 0;
  while (i < texts.size()) {
    // Extend the run while its smallest encoding fits: every cost grows with
    // the run, so the first text that does not fit ends it.
    Costs c;
    std::size_t j = i;
    while (j < texts.size()) {
      Costs next = c;
      next.add(texts[j]);
      if (next.best() > limit) break;
      c = next;
      ++j;
    }
    // continued is true for every record except the one that holds the last text.
    record(texts.subspan(i, j - i), j < texts.size());
    i = j;
  }
}

}  // namespace

std::vector<std::string> encode_posting_chain(std::span<const std::uint32_t> texts,
                                              std::size_t limit) {
  std::vector<std::string> chain;
  for_each_chain_record(texts, limit, [&](std::span<const std::uint32_t> run, bool continued) {
    chain.push_back(encode_posting_record(run, continued));
  });
  return chain;
}

void append_posting_chain(std::span<const std::uint32_t> texts, std::size_t limit, std::string& out,
                          std::vector<std::size_t>& record_ends) {
  for_each_chain_record(texts, limit, [&](std::span<const std::uint32_t> run, bool continued) {
    append_posting_record(run, continued, out);
    // record_ends gets the end offset in OUT of each record, so callers can find record boundaries
    // within OUT.
    record_ends.push_back(out.size());
  });
}

}  // namespace koru::indexer
