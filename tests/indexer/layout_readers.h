// Small readers of the written layouts, written from the reading side's
// description of each file and independent of the writers: the word lookup
// over WORDS/TABLES/TREENOS, the dictionary lookup with its chain walk over
// WORDTEXT/WRDTXT, and the numeric range walk over NUMB. Posting records are
// decoded by the engine's own record reader.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap_postings.h"
#include "chartable.h"
#include "coding.h"

namespace koru::testing {

inline std::uint32_t u32_at(const std::string& s, std::size_t pos) {
  return velt::decode_u32(reinterpret_cast<const unsigned char*>(s.data()) + pos);
}
inline std::uint16_t u16_at(const std::string& s, std::size_t pos) {
  return velt::decode_u16(reinterpret_cast<const unsigned char*>(s.data()) + pos);
}

// ---- word lookup ----------------------------------------------------------

inline unsigned greatest_of(std::string_view w) {
  unsigned g = 97;
  for (unsigned char c : w)
    if (c <= 250 && c > g) g = c;
  return g;
}
inline unsigned least_of(std::string_view w) {
  unsigned m = 250;
  for (unsigned char c : w)
    if (c >= 97 && c < m) m = c;
  return m;
}

struct WordListBytes {
  const std::string& words;
  const std::string& tables;
  const std::string& treenos;
  std::size_t slots;  // fields with the WILDCARD rule
};

inline std::uint32_t table_entry(const std::string& tables, bool wildcard, std::size_t length,
                                 std::size_t k) {
  const std::size_t base = wildcard ? 0 : 12400;
  return u32_at(tables, base + (length - 1) * 620 + 4 * k);
}

// The word identifier of W (hash and number), or 0; also the record's block
// position and index when asked (for the wildcard flags).
struct Found {
  std::uint32_t id = 0;
  bool wildcard = false;
  std::size_t block = 0, index = 0, per_block = 0;
};

inline Found find_word(const WordListBytes& f, std::string_view w) {
  const std::size_t L = w.size();
  if (L == 0 || L >= 51) return {};
  const unsigned M = greatest_of(w), m = least_of(w);
  for (bool wildcard : {true, false}) {
    if (wildcard && L > 20) continue;
    const std::size_t R = wildcard ? 16376 / (f.slots + 8 * L) : 2048 / L;
    const std::size_t longest = wildcard ? 20 : 50;
    const std::size_t section = table_entry(f.tables, wildcard, L, 0) / 2048;
    std::uint32_t pos = table_entry(f.tables, wildcard, L, M - 97);
    std::size_t block = pos / 2048, off = pos % 2048;
    for (;;) {
      if ((block + 1) * 2048 > f.words.size()) break;
      std::optional<std::string_view> last;
      for (std::size_t o = off; o + L <= 2048; o += L) {
        std::string_view rec(f.words.data() + block * 2048 + o, L);
        if (rec[0] == '\0') break;
        if (rec == w) {
          const std::size_t recno = (block - section) * R + o / L;
          const std::uint32_t number =
              u16_at(f.treenos, table_entry(f.tables, wildcard, L, 154) + 2 * recno);
          return {number + velt::word_hash(w) * 8388608u, wildcard, block, o / L, R};
        }
        last = rec;
      }
      if (last && least_of(*last) > m) break;
      if (L < longest && table_entry(f.tables, wildcard, L + 1, 0) / 2048 == block + 1) break;
      ++block;
      off = 0;
    }
  }
  return {};
}

// Whether the wildcard flag of SLOT (1..) is set for the record found.
inline bool wildcard_flag(const WordListBytes& f, const Found& found, std::size_t length,
                          std::size_t slot) {
  const std::size_t flags = found.block * 2048 + found.per_block * length + 1;
  const std::size_t bit = found.index * f.slots + slot - 1;
  return (static_cast<unsigned char>(f.words[flags + bit / 8]) >> (bit % 8)) & 1u;
}

// ---- posting chains ---------------------------------------------------------

class TextSet : public velt::PostingSink {
 public:
  std::set<std::uint32_t> texts;
  void text(std::uint32_t t) override { texts.insert(t); }
  void slice(std::uint64_t byte_pos, const unsigned char* bytes, std::size_t size) override {
    for (std::size_t b = 0; b < size; ++b)
      for (unsigned k = 0; k < 8; ++k)
        if (bytes[b] & (1u << k)) texts.insert(static_cast<std::uint32_t>((byte_pos + b) * 8 + k));
  }
};

struct Directory {
  std::vector<std::pair<std::uint32_t, std::uint16_t>> entries;
};

inline Directory read_directory(const std::string& bytes, std::size_t at) {
  Directory d;
  const std::uint16_t n = u16_at(bytes, at);
  for (std::size_t i = 0; i < n; ++i)
    d.entries.emplace_back(u32_at(bytes, at + 2 + 6 * i), u16_at(bytes, at + 2 + 6 * i + 4));
  return d;
}

// The last entry whose smallest key is <= KEY (0 when KEY is below all).
inline std::size_t directory_find(const Directory& d, std::uint32_t key) {
  std::size_t i = 0;
  while (i + 1 < d.entries.size() && d.entries[i + 1].first <= key) ++i;
  return i;
}

// Walks a chain of records from entry ENTRY of the page at directory index
// DIR_INDEX, as the next-entry step does; every record must lie within the
// 8 segments read for its page.
struct ChainResult {
  std::set<std::uint32_t> texts;
  std::size_t records = 0;
  std::int64_t counted = 0;  // sum of the records' text counts
  bool ok = true;
  std::vector<std::uint8_t> types;
};

inline ChainResult walk_chain(const std::string& file, const Directory& dir, std::size_t dir_index,
                              std::size_t entry) {
  ChainResult r;
  TextSet sink;
  for (;;) {
    const std::size_t page = static_cast<std::size_t>(dir.entries[dir_index].second) * 2048;
    const std::uint16_t count = u16_at(file, page);
    if (entry >= count) {
      if (++dir_index >= dir.entries.size()) {
        r.ok = false;  // the chain ran off the end of its file
        break;
      }
      entry = 0;
      continue;
    }
    const std::size_t offset = u16_at(file, page + 2 + 6 * entry + 4);
    const std::size_t end = std::min(file.size(), page + 16384);
    velt::PostingHeader h;
    auto status = velt::decode_posting_record(
        std::span(reinterpret_cast<const unsigned char*>(file.data()) + page + offset, end - page - offset),
        sink, h);
    ++r.records;
    r.counted += h.texts;
    r.types.push_back(h.type);
    if (status != velt::PostingStatus::kOk) {
      r.ok = false;
      break;
    }
    if (!h.continued) break;
    ++entry;
  }
  r.texts = std::move(sink.texts);
  return r;
}

// The dictionary lookup: top directory, sub-file directory, page, chain.
// nullopt when the identifier has no entry.
inline std::optional<ChainResult> dict_lookup(const std::string& top_directory,
                                              const std::string& wordtext,
                                              const std::vector<std::string>& subfiles,
                                              std::uint32_t id) {
  Directory dir = read_directory(top_directory, 0);
  std::size_t i = directory_find(dir, id);
  const std::string* file = &wordtext;
  if (dir.entries[i].second == 0xFFFF) {
    file = &subfiles.at(i);
    dir = read_directory(*file, 0);
    i = directory_find(dir, id);
  }
  const std::size_t page = static_cast<std::size_t>(dir.entries[i].second) * 2048;
  const std::uint16_t count = u16_at(*file, page);
  for (std::size_t e = 0; e < count; ++e)
    if (u32_at(*file, page + 2 + 6 * e) == id) return walk_chain(*file, dir, i, e);
  return std::nullopt;
}

// ---- numeric range walk -----------------------------------------------------

// The texts of stored keys in [low, high] (both bounds included), walked as
// the range search does: of equal keys only the last entry is read.
inline std::set<std::uint32_t> numeric_walk(const std::string& file, std::uint32_t low,
                                            std::uint32_t high) {
  std::set<std::uint32_t> out;
  const Directory dir = read_directory(file, 0);
  for (std::size_t i = 0; i < dir.entries.size(); ++i) {
    if (high < dir.entries[i].first) break;
    const bool last = i + 1 == dir.entries.size();
    if (!(low <= dir.entries[i].first || last || low < dir.entries[i + 1].first)) continue;
    const std::size_t page = static_cast<std::size_t>(dir.entries[i].second) * 2048;
    const std::uint16_t count = u16_at(file, page);
    for (std::size_t j = 0; j < count; ++j) {
      const std::uint32_t key = u32_at(file, page + 2 + 6 * j);
      if (key > high) break;
      std::optional<std::uint32_t> next;
      if (j + 1 < count) next = u32_at(file, page + 2 + 6 * (j + 1));
      else if (!last) next = dir.entries[i + 1].first;
      if (next && *next == key) continue;
      if (key < low) continue;
      ChainResult r = walk_chain(file, dir, i, j);
      out.insert(r.texts.begin(), r.texts.end());
    }
  }
  return out;
}

}  // namespace koru::testing
