// Posting records: how a word's (or a value's) texts are stored in the
// entries of the inverted and numeric indexes. The record type is chosen by
// density, whichever is smallest:
//   type 2, packed list: 2 bytes a text, plus 2 for every new 32768-block;
//   type 3, slice: one bit a text over the span from first to last text;
//   type 0, list: 4 bytes a text, for text numbers packed lists cannot hold
//   (16777215 and above).
// A list too long for one record becomes a chain: records of at most
// `limit` bytes, each but the last flagged to continue in the next entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace koru::indexer {

// The smallest limit that always holds one text.
constexpr std::size_t kMinPostingRecordLimit = 16;

// TEXTS ascending, distinct, from 1. Empty TEXTS give no records.
std::vector<std::string> encode_posting_chain(std::span<const std::uint32_t> texts,
                                              std::size_t limit);

// The same chain appended to OUT, with the end of each record in OUT
// appended to RECORD_ENDS.
void append_posting_chain(std::span<const std::uint32_t> texts, std::size_t limit, std::string& out,
                          std::vector<std::size_t>& record_ends);

// One record of the smallest type for TEXTS (not empty).
std::string encode_posting_record(std::span<const std::uint32_t> texts, bool continued);
void append_posting_record(std::span<const std::uint32_t> texts, bool continued, std::string& out);

// A record that contributes nothing (type 1).
std::string encode_empty_posting_record();

}  // namespace koru::indexer
