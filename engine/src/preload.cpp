/*
 * Loads the preload component at start-up. preload_read first clears what an earlier read left,
 * then reads the whole file when it is small, or else only its header. It decodes the header's
 * fixed-offset fields and sets the text count and bitmap geometry from them. Each section with a
 * nonzero length is copied into its own swappable handle, either from the bytes already read or
 * from the file at the descriptor's offset. A header that does not match the definition is
 * reported but still used; the read fails only when the file cannot be opened or is shorter than
 * its header.
 */
#include "preload.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "bitmap.h"
#include "coding.h"
#include "definition.h"
#include "engine_state.h"
#include "files.h"
#include "handles.h"
#include "koru/platform/fs.h"
#include "koru/platform/trace.h"
#include "report.h"

namespace velt {
namespace {

constexpr std::size_t kSectionDescriptorAt[kSectionCount] = {268, 274, 280, 292, 304};
constexpr std::uint16_t kHeaderVersion = 0x0300;
constexpr std::uint8_t kHeaderKind = 24;

// The bytes read from the file: the whole file when it is small, else only
// the header (sections are then read from the descriptor).
struct PreloadBytes {
  std::vector<unsigned char> data;
  bool whole = false;
};

std::optional<PreloadBytes> read_start(int fd) {
  PreloadBytes bytes;
  std::int64_t length = file_length(fd);
  // An unknown length (negative) or a failed allocation leaves whole false, so only the header is
  // read.
  if (length >= 0 && length < kPreloadWholeFileLimit) {
    try {
      bytes.data.resize(static_cast<std::size_t>(length));
      bytes.whole = true;
    } catch (const std::bad_alloc&) {
      bytes.data.clear();
    }
  }
  if (!bytes.whole) bytes.data.resize(kPreloadHeaderSize);
  if (!file_seek(fd, 0)) return std::nullopt;
  std::int64_t got = file_read(fd, bytes.data.data(), bytes.data.size());
  if (got < 0) return std::nullopt;
  // Only what was actually read counts, whatever the length said.
  bytes.data.resize(static_cast<std::size_t>(got));
  return bytes;
}

// A new swappable handle holding the section's bytes, or 0 when they are not
// all there.
Handle read_section(int fd, const PreloadBytes& bytes, const PreloadSectionDescriptor& d) {
  // The sum is taken in 64 bits so offset plus length cannot wrap.
  const std::uint64_t end = std::uint64_t{d.offset} + d.length;
  // In a header-only read, a section past the file's end shows up as a short file_read instead.
  if (bytes.whole && end > bytes.data.size()) return 0;
  Handle h = handle_alloc_swappable(d.length);
  if (h == 0) return 0;
  auto* dest = static_cast<unsigned char*>(handle_access(h));
  bool filled = false;
  if (dest != nullptr) {
    if (bytes.whole)
      filled = (std::memcpy(dest, bytes.data.data() + d.offset, d.length), true);
    else
      filled = file_seek(fd, d.offset) && file_read(fd, dest, d.length) == d.length;
  }
  // The pointer is released before the handle can be freed, whether or not the copy worked.
  handle_release_ptr(h);
  if (!filled) {
    handle_free(h);
    return 0;
  }
  return h;
}

}  // namespace

std::optional<PreloadHeader> decode_preload_header(const unsigned char* data, std::size_t size) {
  if (size < kPreloadHeaderSize) return std::nullopt;
  ByteReader r(data, kPreloadHeaderSize);
  PreloadHeader h;
  h.marker = r.i32();
  r.bytes(h.name.data(), h.name.size());
  r.skip(1);
  h.version = r.u16();
  h.kind = r.u8();
  h.highest_field = r.u16();
  // Fields lie at fixed offsets, and each section descriptor is a u32 offset followed by a u16
  // length.
  r.seek(260);
  h.text_count = r.u32();
  for (int s = 0; s < kSectionCount; ++s) {
    r.seek(kSectionDescriptorAt[s]);
    h.sections[static_cast<std::size_t>(s)].offset = r.u32();
    h.sections[static_cast<std::size_t>(s)].length = r.u16();
  }
  if (!r.ok()) return std::nullopt;
  return h;
}

bool preload_header_matches(const PreloadHeader& header, const std::array<char, 9>& name,
                            int highest_field) {
  // strncmp compares at most 9 characters and stops early at a NUL; the definition's highest field
  // must also lie in 1..kMaxField.
  return header.marker == -1 && std::strncmp(header.name.data(), name.data(), 9) == 0 &&
         header.version == kHeaderVersion && header.kind == kHeaderKind &&
         highest_field >= 1 && highest_field <= kMaxField && header.highest_field == highest_field;
}

std::int32_t textbase_date_from(int tm_year, int tm_mon, int tm_mday) {
  // tm_mon counts from 0, so for tm_year 124, tm_mon 0 and tm_mday 5 the result is 1240000 + 100 +
  // 5 = 1240105.
  const std::int64_t date =
      std::int64_t{tm_year} * 10000 + (std::int64_t{tm_mon} + 1) * 100 + tm_mday;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      date, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::int32_t textbase_date_at(std::int64_t seconds) {
  const std::optional<std::tm> tm = koru::platform::local_time(seconds);
  // 0 when the local time cannot be had.
  return tm ? textbase_date_from(tm->tm_year, tm->tm_mon, tm->tm_mday) : 0;
}

bool preload_read() {
  // Cleared first, so a failed read keeps no count, sections or modification time from an earlier
  // one.
  release_preload_sections();
  set_text_count(0);
  set_textbase_modified(std::nullopt);

  const std::uint32_t key = component_key(kCompPreload, 0);
  const int fd = component_open(key);
  if (fd < 0) {
    report_file_error("preload", key);
    // Every failure sets the geometry to 0 texts, matching the cleared count.
    bitmap_set_geometry(0);
    return false;
  }
  auto bytes = read_start(fd);
  auto header = bytes ? decode_preload_header(bytes->data.data(), bytes->data.size())
                      : std::nullopt;
  if (!header) {
    koru::platform::trace("velt: PRELOAD shorter than its %zu-byte header", kPreloadHeaderSize);
    report_file_error("preload", key);
    component_close(fd);
    bitmap_set_geometry(0);
    return false;
  }

  if (!preload_header_matches(*header, definition_header().textbase_name,
                              highest_defined_field()))
    report_textbase_error(2110, key);

  std::uint32_t texts = header->text_count;
  // A count above kMaxTextCount is reported and then taken as 0 texts.
  if (texts > kMaxTextCount) {
    report_textbase_error(2110, key);
    texts = 0;
  }
  set_text_count(texts);
  bitmap_set_geometry(texts);

  for (int s = 0; s < kSectionCount; ++s) {
    const PreloadSectionDescriptor& d = header->sections[static_cast<std::size_t>(s)];
    if (d.length == 0) continue;
    Handle h = read_section(fd, *bytes, d);
    // A section that could not be read is reported and stored as handle 0.
    if (h == 0) report_file_error("preload", key);
    set_preload_section(s, h);
  }

  set_textbase_modified(file_modified(fd));
  component_close(fd);
  return true;
}

}  // namespace velt
