#include "koru/indexer/positional_index_writer.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <span>

#include "coding.h"
#include "koru/indexer/paged_index.h"

namespace koru::indexer {
namespace {

constexpr std::uint32_t kMaxPosition = 0xFFFF;

// Every kept position of every vocabulary word, grouped by word, then by
// the texts of the word's any-field postings, in position order; each
// position once. Word I's positions are pos[start[I]] up to pos[end[I]];
// count[pair_start[I] + K] of them are in its K-th text. Counted, then
// placed, in two passes over the corpus's word indexes: two bytes a
// position, where a table of (text, position) pairs took eight.
struct Positions {
  std::vector<std::uint16_t> pos;
  std::vector<std::size_t> start, end;
  std::vector<std::uint32_t> count;
  std::vector<std::size_t> pair_start;
};

std::span<const std::uint32_t> any_field_texts(const VocabularyWord& w) {
  for (const FieldPostings& p : w.postings)
    if (p.field == 0) return p.texts;
  return {};
}

// Sorts the positions of each of word I's texts and keeps each once, should
// a text have listed them out of order or twice at one position.
void sort_word_positions(Positions& p, std::size_t i, std::size_t texts) {
  std::size_t from = p.start[i], to = p.start[i];
  for (std::size_t k = 0; k < texts; ++k) {
    std::uint32_t& count = p.count[p.pair_start[i] + k];
    const auto b = p.pos.begin() + static_cast<std::ptrdiff_t>(from);
    const auto e = b + count;
    std::sort(b, e);
    const auto last = std::unique(b, e);
    from += count;
    count = static_cast<std::uint32_t>(last - b);
    std::copy(b, last, p.pos.begin() + static_cast<std::ptrdiff_t>(to));
    to += count;
  }
  p.end[i] = to;
}

Positions positions(const Corpus& corpus, const Vocabulary& vocabulary) {
  const auto& words = vocabulary.words();
  const std::size_t n = words.size();
  // The vocabulary's form indexes cover the corpus it was built from; a text
  // they do not cover has its forms looked up.
  std::vector<std::uint32_t> looked_up;
  auto indexes_of = [&](std::uint32_t t) -> std::span<const std::uint32_t> {
    const Text& text = corpus.texts[t - 1];
    std::span<const std::uint32_t> known = vocabulary.form_indexes(t);
    if (known.size() == text.forms.size()) return known;
    looked_up.clear();
    for (std::uint32_t f = 0; f < text.forms.size(); ++f) {
      const VocabularyWord* v = vocabulary.find(text.forms[f]);
      looked_up.push_back(v ? static_cast<std::uint32_t>(v - words.data()) : Vocabulary::kNoWord);
    }
    return looked_up;
  };
  auto each = [&](auto&& take) {
    for (std::uint32_t t = 1; t <= corpus.text_count(); ++t) {
      const std::span<const std::uint32_t> index = indexes_of(t);
      for (const Word& w : corpus.texts[t - 1].words)
        if (index[w.form] != Vocabulary::kNoWord && w.position <= kMaxPosition)
          take(index[w.form], t, static_cast<std::uint16_t>(w.position));
    }
  };

  Positions p;
  std::vector<std::span<const std::uint32_t>> texts(n);
  p.pair_start.assign(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    texts[i] = any_field_texts(words[i]);
    p.pair_start[i + 1] = p.pair_start[i] + texts[i].size();
  }
  p.count.assign(p.pair_start[n], 0);
  p.start.assign(n + 1, 0);
  each([&](std::uint32_t i, std::uint32_t, std::uint16_t) { ++p.start[i + 1]; });
  for (std::size_t i = 0; i < n; ++i) p.start[i + 1] += p.start[i];
  p.pos.resize(p.start[n]);
  p.end.assign(p.start.begin(), p.start.end() - 1);

  // Texts come in order, so each word's place in its text list only moves
  // on. An occurrence in a text its list lacks is not kept.
  std::vector<std::uint32_t> at(n, 0);
  std::vector<bool> unordered(n, false);
  each([&](std::uint32_t i, std::uint32_t t, std::uint16_t position) {
    const std::span<const std::uint32_t> list = texts[i];
    std::uint32_t& k = at[i];
    while (k < list.size() && list[k] < t) ++k;
    if (k == list.size() || list[k] != t) return;
    std::uint32_t& count = p.count[p.pair_start[i] + k];
    std::size_t& e = p.end[i];
    if (count > 0 && p.pos[e - 1] >= position) unordered[i] = true;
    p.pos[e++] = position;
    ++count;
  });
  for (std::size_t i = 0; i < n; ++i)
    if (unordered[i]) sort_word_positions(p, i, texts[i].size());
  return p;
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

}  // namespace

void LocationData::add(std::span<const std::uint16_t> positions) {
  if (positions.empty()) {
    ++skipped_;
    return;
  }
  put_skip(out_, skipped_);
  skipped_ = 0;
  const std::size_t kept = std::min<std::size_t>(positions.size(), 0xFFFF);
  if (kept <= 250) {
    velt::put_u8(out_, static_cast<std::uint8_t>(kept));
  } else {
    velt::put_u8(out_, 0);
    velt::put_u16(out_, static_cast<std::uint16_t>(kept));
  }
  for (std::size_t i = 0; i < kept; ++i) velt::put_u16(out_, positions[i]);
}

void LocationData::finish() {
  // Trailing skips too: a cursor asked for such a text must pass it within
  // the word's own data, not run into the next word's.
  put_skip(out_, skipped_);
  skipped_ = 0;
}

void append_location_data(std::string& out, std::span<const std::uint32_t> count,
                          std::span<const std::uint16_t> pos) {
  LocationData data(out);
  std::size_t o = 0;
  for (const std::uint32_t in_text : count) {
    data.add(pos.subspan(o, in_text));
    o += in_text;
  }
  data.finish();
}

PositionalFiles build_positional_index(const Corpus& corpus, const Vocabulary& vocabulary) {
  const auto& words = vocabulary.words();
  const Positions pos = positions(corpus, vocabulary);
  std::vector<std::size_t> order(words.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return words[a].hash != words[b].hash ? words[a].hash < words[b].hash
                                          : words[a].number < words[b].number;
  });

  PositionalFiles files;
  // Two bytes a position, a count and at most a skip per text: reserved once.
  files.location.reserve(2 * pos.pos.size() + 3 * pos.count.size());
  std::string records;
  records.reserve(6 * (words.size() + 1));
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
    append_location_data(
        files.location,
        std::span<const std::uint32_t>(pos.count).subspan(pos.pair_start[i], pos.pair_start[i + 1] - pos.pair_start[i]),
        std::span<const std::uint16_t>(pos.pos).subspan(pos.start[i], pos.end[i] - pos.start[i]));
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
