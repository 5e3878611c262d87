/*
 * Packs each text's entry string into fixed-size groups of kEntryGroupTexts entries and builds a
 * key listing texts in entry order. EntryGroups collects entries by text number and writes a group
 * through its callback whenever a text falls past the current group, so texts must come in rising
 * order. finish writes the last group and returns the sorted key. build_entries feeds it every
 * text of a corpus and gathers the written groups into one buffer per entry file.
 */
#include "koru/indexer/entry_writer.h"

#include <algorithm>

#include "coding.h"

namespace koru::indexer {

std::optional<std::string> encode_entry_group(const std::vector<std::string>& entries,
                                              std::size_t cap) {
  // A group starts with a u16 count and a u16 offset for each text slot, followed by the entries.
  // Each entry is a byte giving the prefix length it shares with the previous kept entry, then the
  // rest of the entry, then a NUL.
  std::string group(2 + 2 * kEntryGroupTexts, '\0');
  std::string previous;
  std::uint16_t count = 0;
  for (std::size_t k = 0; k < entries.size() && k < kEntryGroupTexts; ++k) {
    // An entry ends at its first NUL and is cut to cap and to kEntryMax bytes. An empty entry
    // keeps offset 0 and is not counted.
    std::string e = entries[k].substr(0, std::min({entries[k].find('\0'), cap, kEntryMax}));
    if (e.empty()) continue;
    // The shared prefix is capped at 255 so it fits its byte. For example, "apple" after "apply"
    // shares 4 and stores only "e".
    const std::size_t limit = std::min({e.size(), previous.size(), std::size_t{255}});
    std::size_t p = 0;
    while (p < limit && e[p] == previous[p]) ++p;
    // Returns nothing when the entry would overflow kEntryGroupBytes, so the caller can retry with
    // a smaller cap.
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
  // Binary search for the largest cap that fits. lo always fits and hi does not, since the full
  // kEntryMax just failed, and each probe moves one of them to mid.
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

void EntryGroups::add(std::uint32_t t, std::string_view entry) {
  // A text past the current group writes that group out first. The loop repeats for each group
  // skipped, so gaps in the text numbers produce empty groups.
  while (t >= group_first_ + kEntryGroupTexts) {
    write_group(group_first_ + static_cast<std::uint32_t>(kEntryGroupTexts) - 1);
    group_first_ += static_cast<std::uint32_t>(kEntryGroupTexts);
  }
  group_[t - group_first_] = entry;
  // all_ keeps every entry end to end, and starts_ records where each one ends, so finish can sort
  // the entries without the groups.
  all_ += entry;
  starts_.push_back(static_cast<std::uint32_t>(all_.size()));
}

void EntryGroups::write_group(std::uint32_t last) {
  // The entry file is the group's first text divided by kTextsPerEntryFile, and the group is then
  // cleared for the next texts.
  write_(group_first_ / kTextsPerEntryFile, encode_fitting_entry_group(group_, group_first_, last, message_));
  for (std::string& e : group_) e.clear();
}

std::string EntryGroups::finish() {
  const auto count = static_cast<std::uint32_t>(starts_.size() - 1);
  write_group(count);
  auto entry = [&](std::uint32_t t) {
    return std::string_view(all_).substr(starts_[t - 1], starts_[t] - starts_[t - 1]);
  };
  std::vector<std::uint32_t> order;
  for (std::uint32_t t = 1; t <= count; ++t)
    if (!entry(t).empty()) order.push_back(t);
  // Texts with empty entries are left out of the key. stable_sort keeps equal entries in text
  // order.
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return entry(a) < entry(b); });
  std::string key;
  // The key is a u32 count followed by a u32 text number for each text, in entry order.
  velt::put_u32(key, static_cast<std::uint32_t>(order.size()));
  for (std::uint32_t t : order) velt::put_u32(key, t);
  return key;
}

EntryFiles build_entries(const Corpus& corpus, const MessageSink& message) {
  EntryFiles files;
  EntryGroups groups(
      [&](std::uint32_t file, std::string_view group) {
        // Groups with the same file number as the last one are appended to its buffer, and a new
        // number starts a new buffer.
        if (files.entry_files.empty() || files.entry_files.back().first != file)
          files.entry_files.emplace_back(file, std::string());
        files.entry_files.back().second += group;
      },
      message);
  for (std::uint32_t t = 1; t <= corpus.text_count(); ++t) groups.add(t, corpus.texts[t - 1].entry);
  files.entry_key = groups.finish();
  return files;
}

}  // namespace koru::indexer
