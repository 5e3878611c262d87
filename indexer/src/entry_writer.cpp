#include "koru/indexer/entry_writer.h"

#include <algorithm>

#include "coding.h"

namespace koru::indexer {

std::optional<std::string> encode_entry_group(const std::vector<std::string>& entries,
                                              std::size_t cap) {
  std::string group(2 + 2 * kEntryGroupTexts, '\0');
  std::string previous;
  std::uint16_t count = 0;
  for (std::size_t k = 0; k < entries.size() && k < kEntryGroupTexts; ++k) {
    std::string e = entries[k].substr(0, std::min({entries[k].find('\0'), cap, kEntryMax}));
    if (e.empty()) continue;
    const std::size_t limit = std::min({e.size(), previous.size(), std::size_t{255}});
    std::size_t p = 0;
    while (p < limit && e[p] == previous[p]) ++p;
    if (group.size() + 1 + (e.size() - p) + 1 > kEntryGroupBytes) return std::nullopt;
    velt::encode_u16(reinterpret_cast<unsigned char*>(group.data()) + 2 + 2 * k,
                     static_cast<std::uint16_t>(group.size()));
    group.push_back(static_cast<char>(p));
    group.append(e, p).push_back('\0');
    previous = std::move(e);
    ++count;
  }
  velt::encode_u16(reinterpret_cast<unsigned char*>(group.data()), count);
  group.resize(kEntryGroupBytes, '\0');
  return group;
}

std::string encode_fitting_entry_group(const std::vector<std::string>& entries, std::uint32_t first,
                                       std::uint32_t last, const MessageSink& message) {
  std::optional<std::string> group = encode_entry_group(entries, kEntryMax);
  if (group) return *group;
  std::size_t lo = 0, hi = kEntryMax;  // lo always fits: no entries
  while (lo + 1 < hi) {
    const std::size_t mid = (lo + hi) / 2;
    (encode_entry_group(entries, mid) ? lo : hi) = mid;
  }
  if (message)
    message("entries of texts " + std::to_string(std::max<std::uint32_t>(first, 1)) + " to " +
            std::to_string(std::min<std::uint32_t>(last, first + 255)) + " cut to " + std::to_string(lo) +
            " bytes to fit their group");
  return *encode_entry_group(entries, lo);
}

EntryFiles build_entries(const Corpus& corpus, const MessageSink& message) {
  EntryFiles files;
  const std::uint32_t count = corpus.text_count();
  for (std::uint32_t first = 0; first <= count; first += static_cast<std::uint32_t>(kEntryGroupTexts)) {
    std::vector<std::string> entries(kEntryGroupTexts);
    for (std::uint32_t t = std::max<std::uint32_t>(first, 1);
         t <= count && t < first + kEntryGroupTexts; ++t)
      entries[t - first] = corpus.texts[t - 1].entry;
    const std::string group = encode_fitting_entry_group(entries, first, count, message);
    const std::uint32_t file = first / kTextsPerEntryFile;
    if (files.entry_files.empty() || files.entry_files.back().first != file)
      files.entry_files.emplace_back(file, std::string());
    files.entry_files.back().second += group;
  }

  std::vector<std::uint32_t> order;
  for (std::uint32_t t = 1; t <= count; ++t)
    if (!corpus.texts[t - 1].entry.empty()) order.push_back(t);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return corpus.texts[a - 1].entry < corpus.texts[b - 1].entry;
  });
  velt::put_u32(files.entry_key, static_cast<std::uint32_t>(order.size()));
  for (std::uint32_t t : order) velt::put_u32(files.entry_key, t);
  return files;
}

}  // namespace koru::indexer
