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

struct Occurrence {
  std::uint32_t text;
  std::uint16_t position;
};

bool before(const Occurrence& a, const Occurrence& b) {
  return a.text != b.text ? a.text < b.text : a.position < b.position;
}

// Occurrences of every vocabulary word, by text then position, each once:
// word I's are occ[start[I]] up to occ[end[I]]. Counted, then placed, in two
// passes over the corpus's word indexes.
struct Occurrences {
  std::vector<Occurrence> occ;
  std::vector<std::size_t> start, end;
};

Occurrences occurrences(const Corpus& corpus, const Vocabulary& vocabulary) {
  const std::size_t n = vocabulary.words().size();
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
      looked_up.push_back(v ? static_cast<std::uint32_t>(v - vocabulary.words().data()) : Vocabulary::kNoWord);
    }
    return looked_up;
  };
  auto each = [&](auto&& take) {
    for (std::uint32_t t = 1; t <= corpus.text_count(); ++t) {
      const std::vector<Word>& words = corpus.texts[t - 1].words;
      const std::span<const std::uint32_t> index = indexes_of(t);
      for (const Word& w : words)
        if (index[w.form] != Vocabulary::kNoWord && w.position <= kMaxPosition)
          take(index[w.form], Occurrence{t, static_cast<std::uint16_t>(w.position)});
    }
  };

  Occurrences o;
  o.start.assign(n + 1, 0);
  each([&](std::uint32_t i, const Occurrence&) { ++o.start[i + 1]; });
  for (std::size_t i = 0; i < n; ++i) o.start[i + 1] += o.start[i];
  o.occ.resize(o.start[n]);
  o.end.assign(o.start.begin(), o.start.end() - 1);
  each([&](std::uint32_t i, const Occurrence& at) { o.occ[o.end[i]++] = at; });
  // Words come in position order; should a text list them otherwise, or twice
  // at one position, sort that word's list and keep each occurrence once.
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = o.occ.begin() + static_cast<std::ptrdiff_t>(o.start[i]);
    const auto e = o.occ.begin() + static_cast<std::ptrdiff_t>(o.end[i]);
    if (std::adjacent_find(b, e, [](const Occurrence& x, const Occurrence& y) { return !before(x, y); }) == e)
      continue;
    std::sort(b, e, before);
    const auto last = std::unique(b, e, [](const Occurrence& x, const Occurrence& y) {
      return x.text == y.text && x.position == y.position;
    });
    o.end[i] = static_cast<std::size_t>(last - o.occ.begin());
  }
  return o;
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
void put_location_data(std::string& out, std::span<const std::uint32_t> texts,
                       std::span<const Occurrence> occ) {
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
}

}  // namespace

PositionalFiles build_positional_index(const Corpus& corpus, const Vocabulary& vocabulary) {
  const auto& words = vocabulary.words();
  const Occurrences occ = occurrences(corpus, vocabulary);
  std::vector<std::size_t> order(words.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return words[a].hash != words[b].hash ? words[a].hash < words[b].hash
                                          : words[a].number < words[b].number;
  });

  PositionalFiles files;
  // Two bytes a position, a count and at most a skip per text: reserved once.
  std::size_t texts_listed = 0;
  for (const VocabularyWord& w : words)
    if (!w.postings.empty() && w.postings.front().field == 0) texts_listed += w.postings.front().texts.size();
  files.location.reserve(2 * occ.occ.size() + 3 * texts_listed);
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
    std::span<const std::uint32_t> texts;
    for (const FieldPostings& p : w.postings)
      if (p.field == 0) texts = p.texts;
    put_location_data(files.location, texts,
                      std::span<const Occurrence>(occ.occ).subspan(occ.start[i], occ.end[i] - occ.start[i]));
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
