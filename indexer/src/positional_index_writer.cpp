#include "koru/indexer/positional_index_writer.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <unordered_map>

#include "coding.h"
#include "koru/indexer/paged_index.h"

namespace koru::indexer {
namespace {

constexpr std::uint32_t kMaxPosition = 0xFFFF;

struct Occurrence {
  std::uint32_t text;
  std::uint16_t position;
};

// Occurrences of every vocabulary word, by text then position, in one pass
// over the corpus.
std::vector<std::vector<Occurrence>> occurrences(const Corpus& corpus, const Vocabulary& vocabulary) {
  std::unordered_map<std::string_view, std::size_t> index;
  for (std::size_t i = 0; i < vocabulary.words().size(); ++i) index.emplace(vocabulary.words()[i].form, i);
  std::vector<std::vector<Occurrence>> out(vocabulary.words().size());
  for (std::uint32_t t = 1; t <= corpus.text_count(); ++t)
    for (const Word& w : corpus.texts[t - 1].words) {
      if (w.position > kMaxPosition) continue;
      auto it = index.find(w.form);
      if (it == index.end()) continue;
      auto& list = out[it->second];
      const auto pos = static_cast<std::uint16_t>(w.position);
      if (!list.empty() && list.back().text == t && list.back().position >= pos) {
        if (list.back().position == pos) continue;
        // Words are in position order; keep the list sorted all the same.
        auto at = std::lower_bound(list.begin(), list.end(), Occurrence{t, pos},
                                   [](const Occurrence& a, const Occurrence& b) {
                                     return a.text != b.text ? a.text < b.text : a.position < b.position;
                                   });
        if (at->text != t || at->position != pos) list.insert(at, {t, pos});
        continue;
      }
      list.push_back({t, pos});
    }
  return out;
}

void put_skip(std::string& out, std::uint32_t n) {
  while (n > 0) {
    const std::uint32_t step = std::min<std::uint32_t>(n, 0xFFFFFF);
    if (step == 1) {
      velt::put_u8(out, 251);
    } else if (step <= 0xFF) {
      velt::put_u8(out, 254);
      velt::put_u8(out, static_cast<std::uint8_t>(step));
    } else if (step <= 0xFFFF) {
      velt::put_u8(out, 255);
      velt::put_u16(out, static_cast<std::uint16_t>(step));
    } else {
      velt::put_u8(out, 252);
      velt::put_u24(out, step);
    }
    n -= step;
  }
}

// The word's LOCATION data: an entry per text of TEXTS, from OCC.
std::string location_data(const std::vector<std::uint32_t>& texts, const std::vector<Occurrence>& occ) {
  std::string out;
  std::size_t o = 0;
  std::uint32_t skipped = 0;
  for (std::uint32_t t : texts) {
    while (o < occ.size() && occ[o].text < t) ++o;
    std::size_t end = o;
    while (end < occ.size() && occ[end].text == t) ++end;
    const std::size_t count = std::min<std::size_t>(end - o, 0xFFFF);
    if (count == 0) {
      ++skipped;
      continue;
    }
    put_skip(out, skipped);
    skipped = 0;
    if (count <= 250) {
      velt::put_u8(out, static_cast<std::uint8_t>(count));
    } else {
      velt::put_u8(out, 0);
      velt::put_u16(out, static_cast<std::uint16_t>(count));
    }
    for (std::size_t i = o; i < o + count; ++i) velt::put_u16(out, occ[i].position);
    o = end;
  }
  // Trailing skips too: a cursor asked for such a text must pass it within
  // the word's own data, not run into the next word's.
  put_skip(out, skipped);
  return out;
}

}  // namespace

PositionalFiles build_positional_index(const Corpus& corpus, const Vocabulary& vocabulary) {
  const auto& words = vocabulary.words();
  const auto occ = occurrences(corpus, vocabulary);
  std::vector<std::size_t> order(words.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return words[a].hash != words[b].hash ? words[a].hash < words[b].hash
                                          : words[a].number < words[b].number;
  });

  PositionalFiles files;
  std::string records;
  std::vector<std::uint32_t> bucket_start(kAddressHashes + 1, 0);
  std::size_t next_hash = 0;
  for (std::size_t i : order) {
    const VocabularyWord& w = words[i];
    if (w.hash >= kAddressHashes) throw IndexError("word hash " + std::to_string(w.hash) + " out of range");
    while (next_hash <= w.hash) bucket_start[next_hash++] = static_cast<std::uint32_t>(records.size());
    if (files.location.size() > std::numeric_limits<std::uint32_t>::max())
      throw IndexError("the positional index outgrows 4 GB");
    velt::put_u16(records, w.number);
    velt::put_u32(records, static_cast<std::uint32_t>(files.location.size()));
    static const std::vector<std::uint32_t> none;
    const std::vector<std::uint32_t>* texts = &none;
    for (const FieldPostings& p : w.postings)
      if (p.field == 0) texts = &p.texts;
    files.location += location_data(*texts, occ[i]);
  }
  while (next_hash <= kAddressHashes) bucket_start[next_hash++] = static_cast<std::uint32_t>(records.size());
  if (files.location.size() > std::numeric_limits<std::uint32_t>::max())
    throw IndexError("the positional index outgrows 4 GB");
  velt::put_u16(records, 0);
  velt::put_u32(records, static_cast<std::uint32_t>(files.location.size()));

  for (std::uint32_t start : bucket_start) velt::put_u32(files.address, static_cast<std::uint32_t>(kAddressTableBytes + start));
  files.address += records;
  return files;
}

}  // namespace koru::indexer
