#include "word_blocks.h"

#include <algorithm>
#include <array>
#include <memory>

#include "coding.h"
#include "dict_tables.h"
#include "files.h"

namespace velt {
namespace {

// Enough for the blocks of a few query words and their numbers.
constexpr std::size_t kKeptBlocks = 8;
// Word lists beyond this are scanned from the file rather than held.
constexpr std::int64_t kHoldLimit = 16 << 20;

struct KeptBlock {
  int component = -1;
  std::uint64_t block = 0;
  std::uint32_t stamp = 0;  // 0: empty
  std::size_t size = 0;
  std::array<unsigned char, kWordBlockSize> bytes{};
};

struct Held {
  HeldWordList list;
  std::vector<unsigned char> words, treenos;
};

struct WordBlocks {
  std::array<KeptBlock, kKeptBlocks> kept;
  std::uint32_t clock = 0;
  std::unique_ptr<Held> held;
  bool hold_tried = false;
};
WordBlocks g_blocks;

int open_file(int component) { return component_open(component_key(component, 0)); }

std::span<const unsigned char> kept_block(int component, std::uint64_t block) {
  KeptBlock* oldest = &g_blocks.kept[0];
  for (KeptBlock& k : g_blocks.kept) {
    if (k.stamp != 0 && k.component == component && k.block == block) {
      k.stamp = ++g_blocks.clock;
      return {k.bytes.data(), k.size};
    }
    if (k.stamp < oldest->stamp) oldest = &k;
  }
  const int fd = open_file(component);
  if (fd < 0) return {};
  const std::int64_t got = file_read_at(fd, static_cast<std::int64_t>(block * kWordBlockSize),
                                        oldest->bytes.data(), oldest->bytes.size());
  if (got <= 0) return {};
  oldest->component = component;
  oldest->block = block;
  oldest->stamp = ++g_blocks.clock;
  oldest->size = static_cast<std::size_t>(got);
  return {oldest->bytes.data(), oldest->size};
}

bool read_whole(int component, std::vector<unsigned char>& out) {
  const int fd = open_file(component);
  const std::int64_t size = fd >= 0 ? file_length(fd) : -1;
  if (size < 0 || size > kHoldLimit) return false;
  out.resize(static_cast<std::size_t>(size));
  const std::int64_t got = file_read_at(fd, 0, out.data(), out.size());
  if (got < 0) return false;
  out.resize(static_cast<std::size_t>(got));  // only what was actually read
  return true;
}

std::uint16_t start_key(std::string_view record) {
  const auto a = static_cast<unsigned char>(record[0]);
  const auto b = record.size() > 1 ? static_cast<unsigned char>(record[1]) : 0u;
  return static_cast<std::uint16_t>(a << 8 | b);
}

// The records of each length of the wildcard section as a scan from the
// length's first record reads them: up to the first empty record, within
// the length's section (the last length runs to the end of the file).
std::vector<WildcardRecord> wildcard_records(std::span<const unsigned char> words) {
  std::vector<WildcardRecord> records;
  const std::size_t slots = wildcard_slot_count();
  for (std::size_t length = 1; length <= kWildcardRows; ++length) {
    const TableRow* row = dict_table_row(WordSection::kWildcard, length);
    const std::size_t per_block = records_per_block(WordSection::kWildcard, length, slots);
    if (row == nullptr || per_block == 0) continue;
    const std::uint64_t first_block = (*row)[0] / kWordBlockSize;
    const std::uint64_t section_end = dict_next_section_start((*row)[0]);
    bool ended = false;
    for (std::uint64_t block = first_block; !ended && block * kWordBlockSize < section_end;
         ++block) {
      const std::uint64_t at = block * kWordBlockSize;
      if (at >= words.size()) break;
      const std::size_t held = static_cast<std::size_t>(
          std::min<std::uint64_t>(kWordBlockSize, words.size() - at));
      WordBlock b(words.subspan(static_cast<std::size_t>(at), held), WordSection::kWildcard,
                  length, slots);
      std::size_t i = 0;
      for (; i < b.capacity() && b.present(i); ++i)
        records.push_back({static_cast<std::uint32_t>((block - first_block) * per_block + i),
                           static_cast<std::uint8_t>(length), start_key(b.record(i))});
      // An empty record, or a block the file cuts short, ends the length.
      ended = i < b.capacity() || b.capacity() < per_block;
    }
  }
  // By the first two bytes; a counting sort keeps the scan order within.
  std::vector<std::uint32_t> first(65537, 0);
  for (const WildcardRecord& r : records) ++first[r.start + 1u];
  for (std::size_t k = 1; k < first.size(); ++k) first[k] += first[k - 1];
  std::vector<WildcardRecord> sorted(records.size());
  for (const WildcardRecord& r : records) sorted[first[r.start]++] = r;
  return sorted;
}

}  // namespace

std::span<const unsigned char> word_block(std::uint64_t block) {
  if (g_blocks.held) {
    const std::span<const unsigned char> words = g_blocks.held->list.words;
    const std::uint64_t at = block * kWordBlockSize;
    if (at >= words.size()) return {};
    return words.subspan(static_cast<std::size_t>(at),
                         static_cast<std::size_t>(std::min<std::uint64_t>(kWordBlockSize,
                                                                          words.size() - at)));
  }
  return kept_block(kCompWords, block);
}

std::optional<std::uint16_t> word_number_at(std::uint64_t position) {
  if (g_blocks.held) {
    const std::vector<unsigned char>& t = g_blocks.held->treenos;
    if (position >= t.size() || t.size() - position < 2) return std::nullopt;
    return decode_u16(&t[static_cast<std::size_t>(position)]);
  }
  const std::size_t offset = position % kWordBlockSize;
  unsigned char b[2];
  if (offset + 2 <= kWordBlockSize) {
    const std::span<const unsigned char> block = kept_block(kCompTreeNos, position / kWordBlockSize);
    if (block.size() < offset + 2) return std::nullopt;
    return decode_u16(block.data() + offset);
  }
  // A number across two blocks (an odd start): read it as it stands.
  const int fd = open_file(kCompTreeNos);
  if (fd < 0 || file_read_at(fd, static_cast<std::int64_t>(position), b, 2) != 2)
    return std::nullopt;
  return decode_u16(b);
}

const HeldWordList* word_list_held() {
  if (g_blocks.held) return &g_blocks.held->list;
  if (g_blocks.hold_tried || !dict_load_tables()) return nullptr;
  g_blocks.hold_tried = true;
  auto held = std::make_unique<Held>();
  if (!read_whole(kCompWords, held->words) || !read_whole(kCompTreeNos, held->treenos))
    return nullptr;
  held->list.words = held->words;
  held->list.by_start = wildcard_records(held->list.words);
  g_blocks.held = std::move(held);
  return &g_blocks.held->list;
}

std::span<const WildcardRecord> records_starting(const HeldWordList& list, unsigned char a,
                                                 unsigned char b) {
  const auto key = static_cast<std::uint16_t>(a << 8 | b);
  const auto [lo, hi] = std::equal_range(
      list.by_start.begin(), list.by_start.end(), WildcardRecord{0, 0, key},
      [](const WildcardRecord& x, const WildcardRecord& y) { return x.start < y.start; });
  return {list.by_start.data() + (lo - list.by_start.begin()),
          static_cast<std::size_t>(hi - lo)};
}

void word_blocks_forget() { g_blocks = WordBlocks{}; }

}  // namespace velt
