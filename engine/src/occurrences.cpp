#include "occurrences.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>

#include "chartable.h"
#include "coding.h"
#include "dict_pages.h"
#include "files.h"
#include "koru/platform/trace.h"
#include "mapped_files.h"
#include "report.h"

namespace velt {
namespace {

constexpr std::uint8_t kHeadLongCount = 0;
constexpr std::uint8_t kHeadMaxCount = 250;
constexpr std::uint8_t kHeadSkipOne = 251;
constexpr std::uint8_t kHeadSkip24 = 252;
constexpr std::uint8_t kHeadInvalid = 253;
constexpr std::uint8_t kHeadSkip8 = 254;
constexpr std::uint8_t kHeadSkip16 = 255;
constexpr std::uint32_t kFieldBits = 0x7F0000;

// Reads the head of one entry of SOURCE: COUNT positions follow (SKIP 0),
// or SKIP texts are passed over. False for damaged or missing data.
template <class Source>
bool read_head(Source& source, std::uint32_t& count, std::uint32_t& skip) {
  unsigned char b[3];
  if (!source.read(b, 1)) return false;
  count = 0;
  skip = 0;
  switch (b[0]) {
    case kHeadLongCount:
      if (!source.read(b, 2)) return false;
      count = decode_u16(b);
      return true;
    case kHeadSkipOne:
      skip = 1;
      return true;
    case kHeadSkip24:
      if (!source.read(b, 3)) return false;
      skip = decode_u24(b);
      return skip != 0;
    case kHeadInvalid:
      return false;
    case kHeadSkip8:
      if (!source.read(b, 1)) return false;
      skip = b[0];
      return skip != 0;
    case kHeadSkip16:
      if (!source.read(b, 2)) return false;
      skip = decode_u16(b);
      return skip != 0;
    default:
      count = b[0];
      return true;
  }
}

// The head of an entry from the bytes at P, of which at least kLongestHead
// are there: its length (COUNT positions follow, or SKIP texts are passed
// over, as read_head gives them), 0 for damage.
constexpr std::size_t kLongestHead = 4;
std::size_t parse_head(const unsigned char* p, std::uint32_t& count, std::uint32_t& skip) {
  count = 0;
  skip = 0;
  switch (p[0]) {
    case kHeadLongCount:
      count = decode_u16(p + 1);
      return 3;
    case kHeadSkipOne:
      skip = 1;
      return 1;
    case kHeadSkip24:
      skip = decode_u24(p + 1);
      return skip != 0 ? 4 : 0;
    case kHeadInvalid:
      return 0;
    case kHeadSkip8:
      skip = p[1];
      return skip != 0 ? 2 : 0;
    case kHeadSkip16:
      skip = decode_u16(p + 1);
      return skip != 0 ? 3 : 0;
    default:
      count = p[0];
      return 1;
  }
}

// Decodes COUNT positions from BYTES into the start of BUFFER (grown when
// short, never shrunk), ascending; they are returned.
std::span<const std::uint16_t> decode_positions(const unsigned char* bytes, std::uint32_t count,
                                                std::vector<std::uint16_t>& buffer) {
  if (count == 0) return {};  // a damaged head; an empty buffer has no storage to copy to
  if (buffer.size() < count) buffer.resize(count);
  std::uint16_t* out = buffer.data();
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, bytes, 2 * static_cast<std::size_t>(count));
  } else {
    for (std::uint32_t i = 0; i < count; ++i) out[i] = decode_u16(bytes + 2 * std::size_t{i});
  }
  bool sorted = true;
  for (std::uint32_t i = 1; i < count; ++i) sorted &= out[i - 1] <= out[i];
  if (!sorted) std::sort(out, out + count);
  return {out, count};
}

// Reads the COUNT positions after an entry's head straight into BUFFER and
// puts them in order there, as decode_positions does; false when they are
// not all there.
template <class Source>
bool read_positions(Source& source, std::uint32_t count, std::vector<std::uint16_t>& buffer,
                    std::span<const std::uint16_t>& positions) {
  positions = {};
  unsigned char none = 0;
  if (count == 0) return source.read(&none, 0);  // a damaged head: nothing to decode
  if (buffer.size() < count) buffer.resize(count);
  std::uint16_t* out = buffer.data();
  auto* bytes = reinterpret_cast<unsigned char*>(out);
  if (!source.read(bytes, 2 * static_cast<std::size_t>(count))) return false;
  if constexpr (std::endian::native != std::endian::little)
    for (std::uint32_t i = 0; i < count; ++i) out[i] = decode_u16(bytes + 2 * std::size_t{i});
  bool sorted = true;
  for (std::uint32_t i = 1; i < count; ++i) sorted &= out[i - 1] <= out[i];
  if (!sorted) std::sort(out, out + count);
  positions = {out, count};
  return true;
}

// Reads one entry of SOURCE: either positions (SKIP 0) or a skip of SKIP
// texts. False for damaged or missing data.
bool read_raw_entry(EntrySource& source, std::vector<std::uint16_t>& buffer,
                    std::span<const std::uint16_t>& positions, std::uint32_t& skip) {
  std::uint32_t count = 0;
  positions = {};
  if (!read_head(source, count, skip)) return false;
  return skip != 0 || read_positions(source, count, buffer, positions);
}

// Ascending union of two ascending position lists, without repeats.
std::vector<std::uint16_t> union_of(std::span<const std::uint16_t> a,
                                    std::span<const std::uint16_t> b) {
  std::vector<std::uint16_t> out;
  out.reserve(a.size() + b.size());
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace

ComponentFile::ComponentFile(int component)
    : hold_(component_key(component, kLocalCopyFlag)) {}

FileWindow::FileWindow(int fd, std::uint64_t start, std::uint64_t size, std::size_t window)
    : fd_(fd), next_(start), end_(start + size),
      capacity_(static_cast<std::size_t>(std::min<std::uint64_t>(window, size))) {
  if (capacity_ == 0) return;
  mapped_ = mapped_file(fd);
  if (!mapped_.empty()) {
    hold_mapped(start);
    return;
  }
  buffer_ = std::make_unique_for_overwrite<unsigned char[]>(capacity_);
  base_ = buffer_.get();
}

void FileWindow::hold_mapped(std::uint64_t start) {
  // Bytes past the file's end are not there, as a read would find.
  base_ = mapped_.data();
  length_ = static_cast<std::size_t>(std::min<std::uint64_t>(end_, mapped_.size()));
  pos_ = static_cast<std::size_t>(std::min<std::uint64_t>(start, length_));
  held_from_ = 0;
  next_ = end_ = length_;
}

bool FileWindow::fill() {
  if (next_ >= end_ || fd_ < 0 || capacity_ == 0 || !mapped_.empty()) return false;
  const std::size_t want =
      static_cast<std::size_t>(std::min<std::uint64_t>(capacity_, end_ - next_));
  held_from_ = next_;
  length_ = pos_ = 0;
  const std::int64_t got =
      file_read_at(fd_, static_cast<std::int64_t>(next_), buffer_.get(), want);
  if (got <= 0) {
    end_ = next_;  // the file ends before the data does
    return false;
  }
  next_ += static_cast<std::uint64_t>(got);
  pos_ = 0;
  length_ = static_cast<std::size_t>(got);
  return true;
}

bool FileWindow::read_across(void* out, std::size_t n) {
  auto* dest = static_cast<unsigned char*>(out);
  while (n > 0) {
    if (pos_ == length_ && !fill()) return false;
    const std::size_t take = std::min(n, length_ - pos_);
    std::memcpy(dest, base_ + pos_, take);
    dest += take;
    pos_ += take;
    n -= take;
  }
  return true;
}

bool FileWindow::skip_across(std::uint64_t n) {
  const std::uint64_t held = length_ - pos_;
  n -= held;
  pos_ = length_;
  if (n > end_ - next_) return false;
  next_ += n;
  return true;
}

void FileWindow::restart(std::uint64_t start, std::uint64_t size) {
  end_ = start + size;
  if (!mapped_.empty()) {
    hold_mapped(start);
    return;
  }
  const std::uint64_t held_end = held_from_ + length_;
  if (start >= held_from_ && start < held_end && held_end <= end_) {
    pos_ = static_cast<std::size_t>(start - held_from_);
    next_ = held_end;
  } else {
    next_ = start;
    pos_ = length_ = 0;
  }
}

StreamSource::StreamSource(SpillStream* s) : stream_(s), ok_(stream_rewind(s, 1)) {}

bool StreamSource::read(void* out, std::size_t n) {
  return ok_ && stream_read(stream_, out, static_cast<std::uint32_t>(n)) == n;
}

bool StreamSource::skip(std::size_t n) {
  return ok_ && stream_skip(stream_, static_cast<std::uint32_t>(n)) == n;
}

namespace {

// What every positional test reads first, kept from one test to the next
// until the next start-up: the address hash table with the size of
// LOCATION, and the unit head tables with the size of their data.
struct AddressStart {
  bool ok = false;
  std::uint64_t location_size = 0;
  std::uint32_t offsets[kAddressHashes + 1] = {};
};
struct PositionalStarts {
  std::optional<AddressStart> address;
  std::map<int, UnitHeads> units;  // by head component
  std::map<int, std::vector<std::uint64_t>> unit_text_starts;  // by head component
  // The marks of the words walked, by where their data starts; all of them
  // go when more words than this have some.
  std::map<std::uint64_t, std::vector<EntryMark>> marks;
  // The spans of the words looked up, by hash and number (address_key),
  // from buckets read without damage; all go past kKnownSpans of them.
  std::unordered_map<std::uint32_t, OccurrenceSpan> spans;
};
constexpr std::size_t kKnownSpans = 1u << 16;
constexpr std::size_t kMarkedWords = 512;
PositionalStarts g_starts;

std::vector<EntryMark>& marks_of(std::uint64_t start) {
  if (g_starts.marks.size() >= kMarkedWords && !g_starts.marks.contains(start)) g_starts.marks.clear();
  return g_starts.marks[start];
}

}  // namespace

void positional_forget() {
  g_starts = PositionalStarts{};
  mapped_files_forget();
}

const UnitHeads& unit_heads(int head_component, int head_fd, int data_fd,
                            std::size_t table_bytes) {
  static const UnitHeads kNone;
  if (head_fd < 0 || data_fd < 0) return kNone;
  const auto held = g_starts.units.find(head_component);
  if (held != g_starts.units.end()) return held->second;
  UnitHeads heads;
  heads.table.resize(table_bytes);
  const std::int64_t got = file_read_at(head_fd, 0, heads.table.data(), heads.table.size());
  const std::int64_t size = file_length(data_fd);
  if (got < 0 || size < 0) return kNone;  // tried again next time
  heads.table.resize(static_cast<std::size_t>(got));
  heads.data_size = static_cast<std::uint64_t>(size);
  heads.text_starts = &g_starts.unit_text_starts[head_component];
  heads.ok = true;
  return g_starts.units[head_component] = std::move(heads);
}

AddressIndex::AddressIndex(int address_fd, int location_fd) : fd_(address_fd) {
  if (address_fd < 0 || location_fd < 0) return;
  if (!g_starts.address) {
    const std::int64_t location_size = file_length(location_fd);
    unsigned char table[kAddressTableBytes];
    if (location_size < 0 || file_read_at(address_fd, 0, table, sizeof table) !=
                                 static_cast<std::int64_t>(sizeof table)) {
      report_damage(kDamageShort, component_key(kCompAddress, 0));
      return;  // tried again next time
    }
    AddressStart& start = g_starts.address.emplace();
    start.location_size = static_cast<std::uint64_t>(location_size);
    for (std::size_t h = 0; h <= kAddressHashes; ++h)
      start.offsets[h] = decode_u32(table + 4 * h);
    // The buckets follow the table and one another in hash order, whole
    // records each, inside the file.
    const std::int64_t address_size = file_length(address_fd);
    for (std::size_t h = 0; h <= kAddressHashes; ++h) {
      const std::uint32_t at = start.offsets[h];
      if (at < kAddressTableBytes || (at - kAddressTableBytes) % kAddressRecordSize != 0 ||
          (h > 0 && at < start.offsets[h - 1]) || at > address_size) {
        report_damage(kDamageRange, component_key(kCompAddress, 0));
        g_starts.address.reset();
        return;  // tried again next time
      }
    }
    start.ok = true;
  }
  location_size_ = g_starts.address->location_size;
  offsets_ = g_starts.address->offsets;
  ok_ = true;
}

std::vector<OccurrenceSpan> AddressIndex::find(const std::vector<std::uint32_t>& ids) const {
  std::vector<OccurrenceSpan> spans(ids.size());
  if (!ok_) return spans;
  // What a bucket holds does not change until the next start-up: a word
  // found before is not looked for again (a test of a frequent word walked
  // its bucket's hundred records each time).
  auto address_key = [](std::uint32_t hash, std::uint16_t number) { return hash << 16 | number; };
  // Word numbers wanted per hash, each with the places in IDS asking for it.
  std::map<std::uint32_t, std::multimap<std::uint16_t, std::size_t>> wanted;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const std::uint32_t hash = ids[i] >> kWordHashShift;
    if (hash >= kAddressHashes) continue;
    const auto number = static_cast<std::uint16_t>(ids[i]);
    const auto known = g_starts.spans.find(address_key(hash, number));
    if (known != g_starts.spans.end()) spans[i] = known->second;
    else wanted[hash].emplace(number, i);
  }
  for (const auto& [hash, numbers] : wanted) {
    const std::uint32_t begin = offsets_[hash], end = offsets_[hash + 1];
    if (end < begin) {
      report_damage(kDamageRange, component_key(kCompAddress, 0));
      continue;
    }
    bool damaged = false;
    const std::uint64_t count = (end - begin) / kAddressRecordSize;
    // The records of the bucket and the one after it, whose offset ends the
    // bucket's last word.
    FileWindow window(fd_, begin, (count + 1) * kAddressRecordSize, kAddressWindow);
    std::vector<std::size_t> pending;  // matched, waiting for their end
    auto close_pending = [&](std::uint64_t end_offset) {
      for (std::size_t i : pending) {
        const auto start = static_cast<std::uint64_t>(spans[i].start);
        spans[i].size = end_offset > start ? end_offset - start : 0;
      }
      pending.clear();
    };
    for (std::uint64_t r = 0; r <= count; ++r) {
      unsigned char rec[kAddressRecordSize];
      if (!window.read(rec, sizeof rec)) {
        report_damage(kDamageShort, component_key(kCompAddress, 0));
        damaged = true;
        break;
      }
      const std::uint32_t offset = decode_u32(rec + 2);
      // Data past the end of LOCATION: the file was cut short.
      if (offset > location_size_) {
        report_damage(kDamageShort, component_key(kCompLocation, 0));
        damaged = true;
      }
      close_pending(std::min<std::uint64_t>(offset, location_size_));
      if (r == count) break;
      auto [first, last] = numbers.equal_range(decode_u16(rec));
      for (auto it = first; it != last; ++it) {
        if (spans[it->second].start >= 0) continue;
        spans[it->second].start = offset;
        pending.push_back(it->second);
      }
    }
    close_pending(location_size_);  // no record follows: the data runs to the end
    // A damaged bucket is read, and reported, again next time.
    if (damaged) continue;
    if (g_starts.spans.size() + numbers.size() > kKnownSpans) g_starts.spans.clear();
    for (const auto& [number, i] : numbers) g_starts.spans[address_key(hash, number)] = spans[i];
  }
  return spans;
}

OccurrenceCursor::OccurrenceCursor(std::unique_ptr<EntrySource> source, Bitmap* texts)
    : source_(std::move(source)), window_(dynamic_cast<WindowSource*>(source_.get())),
      texts_(texts), members_(texts), counter_(texts), remaining_(bitmap_count(texts)) {
  if (window_ != nullptr) marks_ = &marks_of(window_->start());
}

void OccurrenceCursor::jump_towards(std::uint32_t t) {
  // A mark worth going on from lies that many texts ahead at least.
  if (t - current_ <= kLeastJump) return;
  const std::vector<EntryMark>& marks = *marks_;
  // The last mark before T.
  const auto after = std::lower_bound(marks.begin(), marks.end(), t,
                                      [](const EntryMark& m, std::uint32_t x) { return m.text < x; });
  if (after == marks.begin()) return;
  const EntryMark& m = *(after - 1);
  // Only forward, and only past more entries than a walk would read.
  if (m.text <= current_ || m.remaining > remaining_ - kLeastJump) return;
  FileWindow& in = window_->window();
  const std::uint64_t end = in.range_end();
  if (m.offset > end) return;
  in.restart(m.offset, end - m.offset);
  members_.seek_after(m.text);
  members_stale_ = false;
  current_ = m.text;
  remaining_ = m.remaining;
  has_positions_ = false;
  since_mark_ = 0;
}

void OccurrenceCursor::mark(std::uint64_t offset) {
  if (++since_mark_ < kEntriesPerMark) return;
  since_mark_ = 0;
  std::vector<EntryMark>& marks = *marks_;
  if (marks.empty() || marks.back().text < current_) marks.push_back({current_, remaining_, offset});
}

OccurrenceCursor::~OccurrenceCursor() {
  counter_.release();
  bitmap_free(texts_);
}

bool OccurrenceCursor::read_entry(std::uint32_t target) {
  return window_ != nullptr ? read_entry_from(*window_, target)
                            : read_entry_from(*source_, target);
}

template <class Source>
bool OccurrenceCursor::read_entry_from(Source& source, std::uint32_t target) {
  sync_members();
  std::uint32_t count = 0, skip = 0;
  if (!read_head(source, count, skip)) return false;
  // The entry is for the next text, or passes over STEPS texts.
  const std::uint32_t steps = skip == 0 ? 1 : skip;
  if (remaining_ < steps || !members_.advance(steps, current_)) return false;
  remaining_ -= steps;
  has_positions_ = skip == 0;
  if (skip != 0) return true;
  // Only the entry the seek stops at (the text sought or the first one past
  // it, which a later seek may ask for) needs its positions decoded.
  if (current_ >= target) return read_positions(source, count, buffer_, positions_);
  return source.skip(2 * static_cast<std::size_t>(count));
}

bool OccurrenceCursor::seek_counting(std::uint32_t t) {
  if (t <= current_ || remaining_ <= 0) return false;
  bool listed = false;
  const std::uint32_t before = counter_.between(current_, t, listed);
  if (!listed || remaining_ <= before) return false;
  FileWindow& in = window_->window();
  std::size_t n = 0;
  const unsigned char* const held = in.held(n);
  const unsigned char* const end = held + n;
  const unsigned char* p = held;
  for (std::uint32_t left = before;;) {
    if (static_cast<std::size_t>(end - p) < kLongestHead) return false;
    std::uint32_t count = 0, skip = 0;
    const std::size_t head = parse_head(p, count, skip);
    const std::size_t bytes = 2 * static_cast<std::size_t>(count);
    if (head == 0 || bytes > static_cast<std::size_t>(end - p) - head) return false;
    const std::uint32_t steps = skip == 0 ? 1 : skip;
    if (left == 0) {
      if (skip != 0) return false;  // T has no positions after all
      positions_ = decode_positions(p + head, count, buffer_);
      p += head + bytes;
      break;
    }
    if (steps > left) return false;  // a skip passes over T
    left -= steps;
    p += head + bytes;
  }
  in.consume(static_cast<std::size_t>(p - held));
  remaining_ -= std::int64_t{before} + 1;
  current_ = t;
  has_positions_ = true;
  members_stale_ = true;
  return true;
}

bool OccurrenceCursor::seek_in_window(std::uint32_t t) {
  FileWindow& in = window_->window();
  jump_towards(t);
  // Where an earlier walk has left its marks up to T, the entries are
  // passed by counting; a first walk goes entry by entry and leaves them.
  if (counting_ && !marks_->empty() && marks_->back().text >= t && seek_counting(t)) return true;
  sync_members();
  while (current_ < t) {
    if (remaining_ <= 0) {
      current_ = UINT32_MAX;  // every entry read: no later text here
      return true;
    }
    std::size_t n = 0;
    const unsigned char* const held = in.held(n);
    if (n < kLongestHead) {
      if (!read_entry_from(*window_, t)) return false;
      continue;
    }
    // As read_entry_from, on the bytes where they lie, for as long as a
    // whole head is held.
    const unsigned char* p = held;
    const std::uint64_t held_at = in.position();
    const unsigned char* const heads_end = held + n - kLongestHead + 1;
    const unsigned char* const end = held + n;
    bool ok = true;
    while (p < heads_end && current_ < t && remaining_ > 0) {
      std::uint32_t count = 0, skip = 0;
      const std::size_t head = parse_head(p, count, skip);
      const std::uint32_t steps = skip == 0 ? 1 : skip;
      if (head == 0 || remaining_ < steps || !members_.advance(steps, current_)) {
        ok = false;
        break;
      }
      remaining_ -= steps;
      has_positions_ = skip == 0;
      p += head;
      if (skip != 0) {
        mark(held_at + static_cast<std::uint64_t>(p - held));
        continue;
      }
      const std::size_t bytes = 2 * static_cast<std::size_t>(count);
      if (bytes > static_cast<std::size_t>(end - p)) {
        // The positions run past what is held.
        in.consume(static_cast<std::size_t>(p - held));
        if (current_ >= t) return read_positions(in, count, buffer_, positions_);
        if (!in.skip(bytes)) return false;
        p = nullptr;
        break;
      }
      if (current_ >= t) positions_ = decode_positions(p, count, buffer_);
      p += bytes;
      mark(held_at + static_cast<std::uint64_t>(p - held));
    }
    if (!ok) return false;
    if (p != nullptr) in.consume(static_cast<std::size_t>(p - held));
  }
  return true;
}

OccurrenceCursor::Seek OccurrenceCursor::seek(std::uint32_t t) {
  if (window_ != nullptr) {
    if (!broken_ && current_ < t && !seek_in_window(t)) broken_ = true;
    if (broken_) return Seek::kBroken;
    return current_ == t && has_positions_ ? Seek::kFound : Seek::kNotHere;
  }
  while (!broken_ && current_ < t) {
    if (remaining_ <= 0) {
      current_ = UINT32_MAX;  // every entry read: no later text here
      break;
    }
    if (!read_entry(t)) broken_ = true;
  }
  if (broken_) return Seek::kBroken;
  return current_ == t && has_positions_ ? Seek::kFound : Seek::kNotHere;
}

bool write_entry(SpillStream* s, std::span<const std::uint16_t> positions) {
  const std::size_t count = std::min<std::size_t>(positions.size(), 0xFFFF);
  unsigned char head[3];
  std::uint32_t head_size = 1;
  if (count >= 1 && count <= kHeadMaxCount) {
    head[0] = static_cast<unsigned char>(count);
  } else {
    head[0] = kHeadLongCount;
    encode_u16(head + 1, static_cast<std::uint16_t>(count));
    head_size = 3;
  }
  if (stream_write(s, head, head_size) != head_size) return false;
  std::vector<unsigned char> bytes(2 * count);
  for (std::size_t i = 0; i < count; ++i) encode_u16(&bytes[2 * i], positions[i]);
  const auto n = static_cast<std::uint32_t>(bytes.size());
  return n == 0 || stream_write(s, bytes.data(), n) == n;
}

void report_percent(std::uint32_t a, std::uint32_t b) {
  // Progress goes only to the trace: without one, not even formatted.
  if (!koru::platform::trace_enabled()) return;
  char text[16];
  std::snprintf(text, sizeof text, "%u%%", progress_percent(a, b));
  report_progress(text);
}

Bitmap* bitmap_duplicate(Bitmap* b) {
  if (bitmap_is_special(b)) return b;
  Bitmap* copy = bitmap_new();
  if (copy != nullptr) bitmap_copy(copy, b);
  return copy;
}

bool merge_occurrences(const std::vector<std::uint32_t>& ids,
                       const std::vector<OccurrenceSpan>& spans, int location_fd,
                       Bitmap* candidates, SpillStream* a, SpillStream* b,
                       SpillStream** result, Bitmap** texts) {
  SpillStream* read = a;
  SpillStream* write = b;
  Bitmap* merged = nullptr;
  std::vector<std::uint16_t> old_buffer;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    report_percent(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(ids.size()));
    if (break_requested()) {
      bitmap_free(merged);
      return false;
    }
    if (i >= spans.size() || spans[i].start < 0) continue;
    Bitmap* in_field = dict_lookup(ids[i]);
    if (in_field == nullptr) continue;
    Bitmap* fresh = bitmap_and(in_field, bitmap_duplicate(candidates));
    if (bitmap_count(fresh) == 0) {
      bitmap_free(fresh);
      continue;
    }
    OccurrenceCursor word(std::make_unique<WindowSource>(location_fd,
                                                         static_cast<std::uint64_t>(spans[i].start),
                                                         spans[i].size),
                          dict_lookup(ids[i] & ~kFieldBits));
    word.expect_seeks(static_cast<std::size_t>(bitmap_count(fresh)));
    std::unique_ptr<StreamSource> previous;
    if (merged != nullptr) previous = std::make_unique<StreamSource>(read);
    if (!stream_rewind(write, 0)) {
      bitmap_free(fresh);
      bitmap_free(merged);
      return false;
    }
    bool ok = true;
    for (std::uint32_t t = 0;;) {
      const std::uint32_t m = bitmap_next(merged, t), f = bitmap_next(fresh, t);
      if (m == 0 && f == 0) break;
      t = m == 0 ? f : (f == 0 ? m : std::min(m, f));
      std::span<const std::uint16_t> old_positions;
      if (t == m) {
        std::uint32_t skip = 0;
        if (!read_raw_entry(*previous, old_buffer, old_positions, skip) || skip != 0) ok = false;
      }
      const OccurrenceCursor::Seek seek =
          t == f ? word.seek(t) : OccurrenceCursor::Seek::kNotHere;
      if (seek == OccurrenceCursor::Seek::kBroken)
        report_damage(kDamageRecord, component_key(kCompLocation, 0));
      const bool found = seek == OccurrenceCursor::Seek::kFound;
      if (!ok || !write_entry(write, union_of(old_positions, found
                                                                ? word.positions()
                                                                : std::span<const std::uint16_t>()))) {
        ok = false;
        break;
      }
    }
    previous.reset();
    stream_restart(read);
    stream_finish(write);
    merged = bitmap_or(merged, fresh);
    std::swap(read, write);
    if (!ok) {
      bitmap_free(merged);
      return false;
    }
  }
  if (merged == nullptr) return false;
  *result = read;
  *texts = merged;
  return true;
}

}  // namespace velt
