#include "saved_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bitmap_dump.h"
#include "coding.h"
#include "contents_list.h"
#include "engine_state.h"
#include "koru/platform/fs.h"
#include "koru/platform/paths.h"
#include "koru/platform/safe_file.h"
#include "koru/platform/trace.h"
#include "report.h"
#include "result_list.h"
#include "startup.h"

namespace velt {
namespace {

// Length field, textbase handle, end of terms and dump length.
constexpr std::uint32_t kSmallestRecord = 16;
// Room for the terms beyond the largest possible chunk dump; no query comes
// near it, and it keeps a forged length from asking for gigabytes.
constexpr std::uint64_t kTermBytesLimit = std::uint64_t{1} << 24;
constexpr std::size_t kReadBlock = 65536;
constexpr std::size_t kMaxWord = 65534;  // a handle holds 65535 bytes, NUL included
constexpr int kErrorTextOutOfRange = 19;

std::uint64_t dump_entry_bytes() { return 2 + std::uint64_t{2} * bitmap_words_per_chunk(); }

std::uint64_t largest_record() {
  return kSmallestRecord + kTermBytesLimit + dump_entry_bytes() * bitmap_chunk_count();
}

// The chunk dump of B, built in memory so that the record's lengths are
// known before anything reaches the file.
std::optional<std::string> chunk_dump(const Bitmap* b) {
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* f = ::open_memstream(&data, &size);
  if (f == nullptr) return std::nullopt;
  std::uint32_t counted = 0;
  const bool written = bitmap_write_chunks(b, f, counted);
  const bool closed = std::fclose(f) == 0;
  std::optional<std::string> dump;
  if (written && closed && counted == size) dump.emplace(data, size);
  std::free(data);
  return dump;
}

void put_term(std::string& out, const QueryNode& t) {
  put_u32(out, static_cast<std::uint32_t>(t.type));
  put_u8(out, t.field);
  if (node_is_word(t.type)) {
    const std::string word = node_text(t);  // at most 65534 bytes
    put_u16(out, static_cast<std::uint16_t>(word.size()));
    out += word;
  } else if (t.type == kNodeProximity) {
    put_u32(out, t.value);
  }
}

// Reads N bytes, or fewer only at the end of the file; -1 on an error.
long read_up_to(int fd, unsigned char* out, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, out + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<long>(got);
}

bool write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<std::size_t>(w);
  }
  return true;
}

// The whole record at FD's position, or none when the file ends before its
// total length or the length cannot be a record's.
std::optional<std::vector<unsigned char>> read_record(int fd) {
  std::vector<unsigned char> record(4);
  if (read_up_to(fd, record.data(), 4) != 4) return std::nullopt;
  const std::uint32_t total = decode_u32(record.data());
  if (total < kSmallestRecord || total > largest_record()) return std::nullopt;
  // Grown as bytes arrive, so a length beyond the end of the file costs
  // no more memory than the file holds.
  while (record.size() < total) {
    const std::size_t have = record.size();
    const std::size_t want = std::min<std::size_t>(kReadBlock, total - have);
    record.resize(have + want);
    if (read_up_to(fd, record.data() + have, want) != static_cast<long>(want))
      return std::nullopt;
  }
  return record;
}

// A term read from R, or null when the record ends inside it.
QueryNode* read_term(ByteReader& r, std::int32_t type) {
  QueryNode* t = node_new();
  t->type = type;
  t->field = r.u8();
  if (node_is_word(type)) {
    const std::uint16_t length = r.u16();
    const unsigned char* word = r.take(length);
    if (length > kMaxWord ||
        (length > 0 && (word == nullptr ||
                        !node_set_text(*t, {reinterpret_cast<const char*>(word), length})))) {
      node_free(t);
      return nullptr;
    }
  } else if (type == kNodeProximity) {
    t->value = r.u32();
  }
  if (!r.ok()) {
    node_free(t);
    return nullptr;
  }
  return t;
}

// The chunk geometry rounds the text count up: a dump may name texts past
// the textbase's last, which no other list can hold, or bit 0, which stands
// for no text. They are dropped and reported, as the postings reader does
// with such texts.
void drop_texts_past_the_last(Bitmap* b) {
  if (bitmap_is_special(b)) return;
  const std::uint32_t last = text_count();
  bool dropped = bitmap_check(b, 0);
  if (dropped) bitmap_cut(b, 0);
  for (std::uint32_t t = bitmap_next(b, last); t != 0; t = bitmap_next(b, t)) {
    bitmap_cut(b, t);
    dropped = true;
  }
  if (dropped) report_error(kErrorTextOutOfRange);
}

}  // namespace

std::optional<std::string> saved_list_encode(std::int32_t list) {
  const ResultSlot* s = resultlist_find(list);
  if (s == nullptr) return std::nullopt;
  std::optional<std::string> dump = chunk_dump(s->bitmap);
  if (!dump) return std::nullopt;
  std::string out;
  put_u32(out, 0);  // total length, filled in below
  put_u32(out, static_cast<std::uint32_t>(s->textbase));
  if (s->contents != nullptr)
    for (const QueryNode* t = s->contents->terms; t != nullptr && t->type != kNodeEnd; t = t->next)
      put_term(out, *t);
  put_u32(out, 0);
  put_u32(out, static_cast<std::uint32_t>(dump->size()));
  out += *dump;
  if (out.size() > UINT32_MAX) return std::nullopt;
  encode_u32(reinterpret_cast<unsigned char*>(out.data()), static_cast<std::uint32_t>(out.size()));
  return out;
}

std::optional<std::int32_t> saved_list_decode(std::span<const unsigned char> record) {
  ByteReader r(record.data(), record.size());
  const std::uint32_t total = r.u32();
  if (!r.ok() || total < kSmallestRecord || total > record.size()) return std::nullopt;
  r = ByteReader(record.data(), total);
  r.skip(4);
  // The stored handle is only the saving run's: the list belongs to the
  // textbase it is loaded into, so that its shutdown destroys it.
  r.skip(4);
  QueryNode* terms = nullptr;
  QueryNode** tail = &terms;
  for (std::int32_t type = r.i32(); r.ok() && type != kNodeEnd; type = r.i32()) {
    QueryNode* t = read_term(r, type);
    if (t == nullptr) {
      node_list_free(terms);
      return std::nullopt;
    }
    *tail = t;
    tail = &t->next;
  }
  // The dump must fill the rest of the record exactly, in whole entries of
  // this textbase's chunk size.
  const std::uint32_t dump_length = r.u32();
  const std::uint64_t entry = dump_entry_bytes();
  if (!r.ok() || dump_length != r.remaining() || dump_length % entry != 0 ||
      dump_length / entry > bitmap_chunk_count()) {
    node_list_free(terms);
    return std::nullopt;
  }
  Bitmap* b = bitmap_read_chunks(std::span(r.take(dump_length), dump_length));
  // A chunk index the textbase does not have means the dump is not ours.
  if (b == kBitmapIgnored) {
    node_list_free(terms);
    return std::nullopt;
  }
  drop_texts_past_the_last(b);
  return resultlist_register(kTextbaseHandle, b, contents_from_query(terms));
}

bool saved_list_write(int fd, std::int32_t list) {
  std::optional<std::string> record = saved_list_encode(list);
  return record && write_all(fd, *record);
}

bool saved_list_write_at(const char* path, std::uint32_t offset, std::int32_t list) {
  // Built first, so that a list with nothing to save leaves the file alone.
  std::optional<std::string> record = saved_list_encode(list);
  if (!record || path == nullptr) return false;
  auto native = koru::platform::to_native(koru::platform::to_internal(path));
  if (!native) return false;
  // Never through a link, nor into a file of someone else.
  const koru::platform::SafeFile file =
      koru::platform::create_file(*native, O_WRONLY, 0666, koru::platform::Existing::kReuse);
  if (!file) {
    koru::platform::trace("velt: saved list not written: %s", file.error.c_str());
    return false;
  }
  const int fd = file.fd;
  bool ok = ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset) &&
            write_all(fd, *record);
  if (::close(fd) != 0) ok = false;
  return ok;
}

std::int32_t saved_list_read(int fd, std::uint32_t* total_length) {
  if (total_length != nullptr) *total_length = 0;
  std::optional<std::vector<unsigned char>> record = read_record(fd);
  if (!record) return kListEmpty;
  std::optional<std::int32_t> list = saved_list_decode(*record);
  if (!list) return kListEmpty;
  if (total_length != nullptr) *total_length = static_cast<std::uint32_t>(record->size());
  return *list;
}

std::int32_t saved_list_read_at(const char* path, std::uint32_t offset,
                                std::uint32_t* total_length) {
  if (total_length != nullptr) *total_length = 0;
  if (path == nullptr) return kListEmpty;
  auto native = koru::platform::to_native(koru::platform::to_internal(path));
  if (!native) return kListEmpty;
  const int fd = koru::platform::open_shared(*native, O_RDONLY, koru::platform::Share::kDenyNone);
  if (fd < 0) return kListEmpty;
  std::int32_t list = kListEmpty;
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset))
    list = saved_list_read(fd, total_length);
  ::close(fd);
  return list;
}

}  // namespace velt
