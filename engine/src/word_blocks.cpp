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
constexpr std::size_t kKeptBlocks = 16;
// Word lists beyond this are scanned from the file rather than held.
constexpr std::int64_t kHoldLimit = 16 << 20;

// Which block a kept buffer holds; apart from the buffers themselves, so
// that forgetting them all touches one small table, not their memory.
struct KeptBlock {
  int component = 0;
  std::uint64_t block = 0;
  std::uint32_t stamp = 0;  // 0: empty
  std::size_t size = 0;
};

struct Held {
  HeldWordList list;
  std::unique_ptr<unsigned char[]> words;  // not zeroed first: read over at once
  std::size_t size = 0;
};

struct WordBlocks {
  std::array<KeptBlock, kKeptBlocks> kept;
  std::array<std::array<unsigned char, kWordBlockSize>, kKeptBlocks> bytes;
  std::uint32_t clock = 0;
  std::unique_ptr<Held> held;
  std::uint32_t scans = 0;  // wildcard scans that asked for the list
  bool hold_tried = false;
};
WordBlocks g_blocks;

int open_file(int component) { return component_open(component_key(component, 0)); }

std::span<const unsigned char> kept_block(int component, std::uint64_t block) {
  std::size_t oldest = 0;
  for (std::size_t i = 0; i < kKeptBlocks; ++i) {
    KeptBlock& k = g_blocks.kept[i];
    if (k.stamp != 0 && k.component == component && k.block == block) {
      k.stamp = ++g_blocks.clock;
      return {g_blocks.bytes[i].data(), k.size};
    }
    if (k.stamp < g_blocks.kept[oldest].stamp) oldest = i;
  }
  const int fd = open_file(component);
  if (fd < 0) return {};
  std::array<unsigned char, kWordBlockSize>& bytes = g_blocks.bytes[oldest];
  const std::int64_t got = file_read_at(fd, static_cast<std::int64_t>(block * kWordBlockSize),
                                        bytes.data(), bytes.size());
  if (got <= 0) return {};
  KeptBlock& k = g_blocks.kept[oldest];
  k.component = component;
  k.block = block;
  k.stamp = ++g_blocks.clock;
  k.size = static_cast<std::size_t>(got);
  return {bytes.data(), k.size};
}

bool read_whole(int component, Held& held) {
  const int fd = open_file(component);
  const std::int64_t size = fd >= 0 ? file_length(fd) : -1;
  if (size < 0 || size > kHoldLimit) return false;
  held.words = std::make_unique_for_overwrite<unsigned char[]>(static_cast<std::size_t>(size));
  const std::int64_t got = file_read_at(fd, 0, held.words.get(), static_cast<std::size_t>(size));
  if (got < 0) return false;
  held.size = static_cast<std::size_t>(got);  // only what was actually read
  return true;
}

// Calls F (position, length) for the records of each length of the
// wildcard section as a scan from the length's first record reads them: up
// to the first empty record, within the length's section (the last length
// runs to the end of the file).
template <typename F>
void for_each_wildcard_record(std::span<const unsigned char> words, F f) {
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
        f(static_cast<std::uint32_t>(at + i * length), length);
      // An empty record, or a block the file cuts short, ends the length.
      ended = i < b.capacity() || b.capacity() < per_block;
    }
  }
}

unsigned second_byte(std::span<const unsigned char> words, std::uint32_t entry) {
  const std::uint32_t length = (entry >> kHeldLengthShift) + 1;
  return length > 1 ? words[(entry & kHeldPositionMask) + 1] : 0u;
}

// Orders the records by their first byte, then each first byte's records by
// their second; both counting sorts are stable, so records with the same
// two bytes stay in scan order.
void order_by_start(HeldWordList& list) {
  const std::span<const unsigned char> words = list.words;
  list.first_byte.assign(257, 0);
  for_each_wildcard_record(
      words, [&](std::uint32_t at, std::size_t) { ++list.first_byte[words[at] + 1u]; });
  for (std::size_t k = 1; k < 257; ++k) list.first_byte[k] += list.first_byte[k - 1];
  list.by_start.resize(list.first_byte[256]);
  std::array<std::uint32_t, 256> next{};
  std::copy(list.first_byte.begin(), list.first_byte.end() - 1, next.begin());
  for_each_wildcard_record(words, [&](std::uint32_t at, std::size_t length) {
    list.by_start[next[words[at]]++] =
        static_cast<std::uint32_t>(length - 1) << kHeldLengthShift | at;
  });
  std::vector<std::uint32_t> group;
  for (std::size_t a = 0; a < 256; ++a) {
    const std::uint32_t from = list.first_byte[a], to = list.first_byte[a + 1];
    if (to - from < 2) continue;
    group.assign(list.by_start.begin() + from, list.by_start.begin() + to);
    std::array<std::uint32_t, 257> at{};
    for (std::uint32_t e : group) ++at[second_byte(words, e) + 1];
    for (std::size_t k = 1; k < 257; ++k) at[k] += at[k - 1];
    for (std::uint32_t e : group) list.by_start[from + at[second_byte(words, e)]++] = e;
  }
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
  const std::size_t offset = position % kWordBlockSize;
  unsigned char b[2];
  if (offset + 2 <= kWordBlockSize) {
    const std::span<const unsigned char> block =
        kept_block(kCompTreeNos, position / kWordBlockSize);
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
  // One scan reads fewer blocks than the whole list holds, and fresh memory
  // is dear: the list is taken in when a second scan shows that more follow.
  if (++g_blocks.scans < 2 || g_blocks.hold_tried || !dict_load_tables()) return nullptr;
  g_blocks.hold_tried = true;
  auto held = std::make_unique<Held>();
  // Positions must fit below the length bits of an entry.
  if (!read_whole(kCompWords, *held) || held->size > kHeldPositionMask) return nullptr;
  held->list.words = {held->words.get(), held->size};
  order_by_start(held->list);
  g_blocks.held = std::move(held);
  return &g_blocks.held->list;
}

std::span<const std::uint32_t> records_starting(const HeldWordList& list, unsigned char a,
                                                unsigned char b) {
  const std::uint32_t* first = list.by_start.data() + list.first_byte[a];
  const std::uint32_t* last = list.by_start.data() + list.first_byte[a + 1u];
  const auto second = [&](std::uint32_t e) { return second_byte(list.words, e); };
  const std::uint32_t* lo =
      std::partition_point(first, last, [&](std::uint32_t e) { return second(e) < b; });
  const std::uint32_t* hi =
      std::partition_point(lo, last, [&](std::uint32_t e) { return second(e) <= b; });
  return {lo, static_cast<std::size_t>(hi - lo)};
}

void word_blocks_forget() {
  // Not the buffers: a block's bytes are never looked at before it is read
  // again, and clearing them would bring 32 kB of fresh memory in at every
  // start-up.
  g_blocks.kept = {};
  g_blocks.clock = 0;
  g_blocks.held.reset();
  g_blocks.scans = 0;
  g_blocks.hold_tried = false;
}

}  // namespace velt
