// The entries: short per-text strings in ENTRY000, ENTRY001, ... (text t in
// file t / 1048576), front-coded in groups of 256 texts. Group g = (t / 256)
// % 4096 fills segments 3g..3g+2 (6144 bytes): a u16 (the number of entries;
// lookups skip it), 256 u16 offsets from the group start (0: no entry),
// then per entry a byte p, the length of the prefix it shares with the
// group's previous entry, and the NUL-terminated rest.
//
// ENTRYKEY lists the texts in the order of their entries (byte order, then
// text number): u32 count, then count u32 text numbers.
//
// Writing choices the reader leaves open:
//  - an empty entry is no entry (offset 0);
//  - entries are cut at an embedded NUL and at 1023 bytes (the lookup
//    rebuilds them in 1024 bytes); the shared prefix is at most 255;
//  - a group whose entries do not fit its 6144 bytes has them all cut to the
//    longest length that fits, and the cut is told.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "koru/indexer/corpus.h"
#include "koru/indexer/vocabulary.h"

namespace koru::indexer {

constexpr std::size_t kEntryGroupTexts = 256;
constexpr std::size_t kEntryGroupBytes = 3 * 2048;
constexpr std::size_t kEntryMax = 1023;
constexpr std::uint32_t kTextsPerEntryFile = 1048576;

struct EntryFiles {
  std::vector<std::pair<std::uint32_t, std::string>> entry_files;  // number, bytes
  std::string entry_key;
};

// One group: ENTRIES[k] for k = t % 256 ("" for none), each cut to CAP
// bytes; nullopt when it does not fit the group's bytes.
std::optional<std::string> encode_entry_group(const std::vector<std::string>& entries,
                                              std::size_t cap);

// The group of texts FIRST .. FIRST + 255 (none past LAST, the last text),
// its entries cut as short as they must be to fit, which is told to MESSAGE.
std::string encode_fitting_entry_group(const std::vector<std::string>& entries, std::uint32_t first,
                                       std::uint32_t last, const MessageSink& message);

// The entry files and the key file, built entry after entry. Each group is
// handed to WRITE with the number of its entry file, in order. The entries
// themselves are kept for the key file's sort: a short string a text.
class EntryGroups {
 public:
  EntryGroups(std::function<void(std::uint32_t file, std::string_view group)> write, MessageSink message)
      : write_(std::move(write)), message_(std::move(message)) {}
  // The entry of text T, the texts in order from 1.
  void add(std::uint32_t t, std::string_view entry);
  // Writes the last group; the key file's bytes (ENTRYKEY).
  std::string finish();

 private:
  void write_group(std::uint32_t last);  // LAST: the last text the group may hold

  std::function<void(std::uint32_t, std::string_view)> write_;
  MessageSink message_;
  std::uint32_t group_first_ = 0;  // first text number of the open group
  std::vector<std::string> group_ = std::vector<std::string>(kEntryGroupTexts);
  std::string all_;                                // every entry, end to end
  std::vector<std::uint32_t> starts_ = {0};        // text T's entry from starts_[T - 1]
};

EntryFiles build_entries(const Corpus& corpus, const MessageSink& message = {});

}  // namespace koru::indexer
