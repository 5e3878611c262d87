// Occurrence lists: where a word stands inside each text, from the
// positional index. ADDRESS leads from a word identifier to the word's
// occurrence data in LOCATION; the data holds one entry per text of the
// word's all-field text list, in ascending order:
//   head 1..250: that many u16 positions follow; 0: u16 count, positions;
//   251: one text skipped; 254 + u8, 255 + u16, 252 + u24: n texts skipped
//   (they have no positions); 253 is invalid.
// The words of a wildcard list are merged into one such list through a
// pair of spill streams, which overflow to the spill file when memory is
// short. Every read is bounded by the word's data.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "bitmap.h"
#include "files.h"
#include "spill.h"

namespace velt {

// A word's occurrence data is read through a window of this size (or of
// the data's size when smaller): large enough that a frequent word's data
// comes in a few reads.
constexpr std::size_t kOccurrenceWindow = 65536;
constexpr std::size_t kAddressWindow = 12288;
constexpr std::size_t kAddressHashes = 257;
constexpr std::size_t kAddressTableBytes = 4 * (kAddressHashes + 1);
constexpr std::size_t kAddressRecordSize = 6;

// A positional file (opened with the local-copy flag), held open while the
// object lives; afterwards it stays in the file layer's table, which finds
// it again for the next search.
class ComponentFile {
 public:
  explicit ComponentFile(int component);
  int fd() const { return hold_.fd(); }
  bool ok() const { return hold_.fd() >= 0; }

 private:
  ComponentHold hold_;
};

// Sequential reads of the bytes [start, start + size) of a file: in place
// where the file is mapped (mapped_files.h), else through a buffer of at
// most WINDOW bytes, refilled in place.
class FileWindow {
 public:
  FileWindow(int fd, std::uint64_t start, std::uint64_t size, std::size_t window);
  // False, and nothing more to read, when the bytes are not all there.
  bool read(void* out, std::size_t n) {
    // Entries are read a few bytes at a time: those the buffer holds are
    // copied here, without a call.
    if (n <= length_ - pos_) {
      const unsigned char* from = base_ + pos_;
      auto* to = static_cast<unsigned char*>(out);
      if (n > 16) std::memcpy(to, from, n);
      else
        for (std::size_t k = 0; k < n; ++k) to[k] = from[k];
      pos_ += n;
      return true;
    }
    return read_across(out, n);
  }
  bool skip(std::uint64_t n) {
    if (n <= length_ - pos_) {
      pos_ += static_cast<std::size_t>(n);
      return true;
    }
    return skip_across(n);
  }
  // The bytes held and not read yet, for a caller that decodes them in
  // place and then passes over those it used with consume().
  const unsigned char* held(std::size_t& n) const {
    n = length_ - pos_;
    return base_ + pos_;
  }
  void consume(std::size_t n) { pos_ += std::min(n, length_ - pos_); }
  // The file position of the first byte held and not read yet.
  std::uint64_t position() const { return held_from_ + pos_; }
  // Where the range being read ends.
  std::uint64_t range_end() const { return end_; }
  // Reads from START on again, up to START + SIZE; bytes still held in the
  // buffer are not read again.
  void restart(std::uint64_t start, std::uint64_t size);

 private:
  bool fill();
  bool read_across(void* out, std::size_t n);
  bool skip_across(std::uint64_t n);
  // Mapped: the held bytes are those of the file up to END_, and pos_ is a
  // file position; nothing is ever refilled.
  void hold_mapped(std::uint64_t start);
  int fd_;
  std::uint64_t next_;  // file position of the next refill
  std::uint64_t end_;
  std::uint64_t held_from_ = 0;  // file position of the buffer's first byte
  // Left unfilled: only the bytes a read put there are ever looked at.
  std::unique_ptr<unsigned char[]> buffer_;
  std::span<const unsigned char> mapped_;  // the whole file, when mapped
  const unsigned char* base_ = nullptr;    // buffer_, or the mapped file
  std::size_t capacity_;
  std::size_t pos_ = 0, length_ = 0;
};

// A source of entries in the LOCATION form.
class EntrySource {
 public:
  virtual ~EntrySource() = default;
  virtual bool read(void* out, std::size_t n) = 0;
  virtual bool skip(std::size_t n) = 0;
};

class WindowSource final : public EntrySource {
 public:
  WindowSource(int fd, std::uint64_t start, std::uint64_t size)
      : window_(fd, start, size, kOccurrenceWindow), start_(start) {}
  std::uint64_t start() const { return start_; }
  bool read(void* out, std::size_t n) override { return window_.read(out, n); }
  bool skip(std::size_t n) override { return window_.skip(n); }
  FileWindow& window() { return window_; }

 private:
  FileWindow window_;
  std::uint64_t start_;
};

// A place in a word's occurrence data a walk may go on from: just after the
// entry of TEXT, with REMAINING texts of the word still to come, at file
// position OFFSET. A walk leaves them behind every few entries; they are
// kept per word from one search to the next (until the next start-up), so
// that a later walk to a text far ahead starts near it.
struct EntryMark {
  std::uint32_t text;
  std::int64_t remaining;
  std::uint64_t offset;
};
// Entries walked between two marks; a walk goes on from a mark only when
// that passes over more texts than this.
constexpr std::uint32_t kEntriesPerMark = 16;
constexpr std::int64_t kLeastJump = 64;

// Reads a finished spill stream from its start (it is rewound here).
class StreamSource : public EntrySource {
 public:
  explicit StreamSource(SpillStream* s);
  bool read(void* out, std::size_t n) override;
  bool skip(std::size_t n) override;

 private:
  SpillStream* stream_;
  bool ok_;
};

// The head table of a unit file and the size of its data file (the unit
// files are described in proximity.h).
struct UnitHeads {
  bool ok = false;
  std::vector<unsigned char> table;  // as far as it could be read
  std::uint64_t data_size = 0;
  // Where each text's data begins in the data file, plus 1, as far as
  // tests have walked to it (0: not known yet); kept with the table.
  std::vector<std::uint64_t>* text_starts = nullptr;
};
// Read once per start-up: every positional test begins with it. HEAD_FD and
// DATA_FD are the open files of the unit's components.
const UnitHeads& unit_heads(int head_component, int head_fd, int data_fd,
                            std::size_t table_bytes);
// Forgets what positional tests keep from one to the next (a new start-up).
void positional_forget();

// Where a word's occurrence data lies in LOCATION; start -1: no record.
struct OccurrenceSpan {
  std::int64_t start = -1;
  std::uint64_t size = 0;
};

// The address records of ADDRESS, found by word hash.
class AddressIndex {
 public:
  AddressIndex(int address_fd, int location_fd);
  bool ok() const { return ok_; }
  // The spans of IDS (identifiers; hash in bits 23-31, number in 0-15).
  std::vector<OccurrenceSpan> find(const std::vector<std::uint32_t>& ids) const;

 private:
  int fd_;
  std::uint64_t location_size_ = 0;
  const std::uint32_t* offsets_ = nullptr;  // kAddressHashes + 1 of them
  bool ok_ = false;
};

// One side of a positional test: walks the entries of one occurrence list
// alongside the texts they belong to.
class OccurrenceCursor {
 public:
  enum class Seek { kFound, kNotHere, kBroken };

  // Takes over TEXTS, the texts the entries are listed by.
  OccurrenceCursor(std::unique_ptr<EntrySource> source, Bitmap* texts);
  ~OccurrenceCursor();
  OccurrenceCursor(const OccurrenceCursor&) = delete;
  OccurrenceCursor& operator=(const OccurrenceCursor&) = delete;

  // Moves on to text T: kFound when T has positions (positions() holds
  // them, ascending); kNotHere when T has none or was passed; kBroken when
  // the data is damaged (no later text can be trusted). The positions of
  // the texts passed over are skipped, not decoded.
  Seek seek(std::uint32_t t);
  // SEEKS texts are about to be sought: where they are few against the
  // texts listed, so that many entries lie between two of them, walks count
  // their way through marked stretches (seek_counting); where they are
  // many, counting would cost more than the few entries it passes over.
  void expect_seeks(std::size_t seeks) {
    counting_ = seeks == 0 || remaining_ / static_cast<std::int64_t>(seeks) >= kSparseSeeks;
  }
  std::span<const std::uint16_t> positions() const { return positions_; }
  Bitmap* texts() const { return texts_; }

 private:
  bool read_entry(std::uint32_t target);
  template <class Source>
  bool read_entry_from(Source& source, std::uint32_t target);
  // Moves on to text T reading the entries held in the file window in
  // place, and through read_entry where one runs past what is held.
  bool seek_in_window(std::uint32_t t);
  // Moves on to text T, one of the texts listed with positions, passing over
  // the entries before it by their heads alone: how many texts lie between
  // is counted in the text set, not walked member by member. False, having
  // read nothing, where the entries do not simply lead there (a skip over
  // T, damage, an entry not wholly held): the walk then goes as before.
  bool seek_counting(std::uint32_t t);
  // The walk of the text set goes on from the text the cursor stands at.
  void sync_members() {
    if (!members_stale_) return;
    members_.seek_after(current_);
    members_stale_ = false;
  }
  // Goes on from the last mark before text T when it lies past the text
  // the cursor stands at.
  void jump_towards(std::uint32_t t);
  // Leaves a mark after the entry just read, at file position OFFSET,
  // every kEntriesPerMark entries.
  void mark(std::uint64_t offset);
  std::unique_ptr<EntrySource> source_;
  // The source when it reads a file window: its calls then go straight
  // there, without a virtual call for every few bytes.
  WindowSource* window_;
  Bitmap* texts_;
  BitmapWalk members_;  // of texts_, walked entry by entry
  BitmapCounter counter_;  // of texts_, for seek_counting
  bool members_stale_ = false;  // seek_counting went on without it
  bool counting_ = false;  // see expect_seeks
  static constexpr std::int64_t kSparseSeeks = 8;
  std::int64_t remaining_;
  std::uint32_t current_ = 0;
  bool has_positions_ = false;
  bool broken_ = false;
  std::vector<EntryMark>* marks_ = nullptr;  // of the word read, ascending by text
  std::uint32_t since_mark_ = 0;
  std::vector<std::uint16_t> buffer_;  // grown, never shrunk: no fill per entry
  std::span<const std::uint16_t> positions_;  // in buffer_
};

// Writes one entry with POSITIONS (ascending) to S.
bool write_entry(SpillStream* s, std::span<const std::uint16_t> positions);

// Merges the occurrence lists of IDS (their spans in SPANS) into one list,
// taking of each word only its texts in its field that lie in CANDIDATES
// (kBitmapIgnored: any). Streams A and B are used in turn; *RESULT gets the
// one that holds the merged list and *TEXTS the texts it lists. False when
// nothing was merged or a break was requested.
bool merge_occurrences(const std::vector<std::uint32_t>& ids,
                       const std::vector<OccurrenceSpan>& spans, int location_fd,
                       Bitmap* candidates, SpillStream* a, SpillStream* b,
                       SpillStream** result, Bitmap** texts);

// Reports A out of B as a percentage through report_progress.
void report_percent(std::uint32_t a, std::uint32_t b);

// A new bitmap with the members of B; B itself when it is special.
Bitmap* bitmap_duplicate(Bitmap* b);

}  // namespace velt
