/*
 * Turns a 32-bit component key into the path of its file and keeps opened files in a 50-entry
 * table, so that a repeated open of a key returns the same descriptor. component_path builds the
 * name from the key's index and number, looks in the local-copy folder first when the key asks for
 * it, and settles once between plain and letter-scrambled names. component_open reuses an entry,
 * takes a free one or closes the least recently used unheld file; it also closes files to retry
 * when the process runs out of descriptors. ComponentHold counts holds on an entry, and
 * component_close defers closing a held file until its last hold ends.
 */
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "definition.h"
#include "koru/platform/fs.h"
#include "koru/platform/paths.h"
#include "koru/platform/trace.h"
#include "report.h"

namespace velt {
namespace {

// Indexed by component index, so the order must match the Component enum; each format takes the
// low 16 bits of the key's number.
constexpr std::array<ComponentName, kComponentCount> kComponents = {{
    {"WORDS", "WORDTREE"},   {"TEXT", "TEXT%04d"},     {"PRELOAD", "PRELOAD"},
    {"INDEX", "WORDTEXT"},   {"INDEX", "PROX%04d"},    {"WORDS", "WILDCARD"},
    {"WORDS", "THES%04d"},   {"PRELOAD", "TEXTNO"},    {"TEXT", "HEADER"},
    {"INDEX", "INVINDEX"},   {"INDEX", "INV%05d"},     {"TEXT", "PAGENO"},
    {"WORDS", "LAWTABLE"},   {"WORDS", "LAWNAMES"},    {"PRELOAD", "TITLE"},
    {"INDEX", "TEXTDATE"},   {"WORDS", "SYNONYMS"},    {"WORDS", "DICT%04d"},
    {"INDEX", "ENTRYKEY"},   {"TEXT", "ENTRY%03d"},    {"TEXT", "TABLE%03d"},
    {"INDEX", "WRDTXT%02d"}, {"INDEX", "NUMB%04d"},    {"GRAPHICS", "PICT%04x"},
    {"INDEX", "INVHEAD"},    {"INDEX", "SORT%04x"},    {"TEXT", "HEADER%02d"},
    {"WORDS", "WILDCRD%x"},  {"PRELOAD", "TITLEPCX"},  {"PRELOAD", "FONTTAB"},
    {"PRELOAD", "COLORTAB"}, {"PRELOAD", "STYLETAB"},  {"PRELOAD", "RTFHEAD"},
    {"INDEX", "WORDS"},      {"INDEX", "TABLES"},      {"INDEX", "TREENOS"},
    {"INDEX", "ADDRESS"},    {"INDEX", "LOCATION"},    {"INDEX", "PARAG"},
    {"INDEX", "PARGHEAD"},   {"INDEX", "SENTENCE"},    {"INDEX", "SNTCHEAD"},
}};

constexpr int kOpenFileSlots = 50;

// After a close, key and stamp stay, so a later open of the same key takes this entry again.
struct OpenFile {
  int fd = 0;  // 0 or less: no open file
  std::uint32_t key = 0;
  std::uint32_t stamp = 0;  // 0: entry never used
  int holds = 0;            // ComponentHolds on the file: it is not closed under them
  bool close_when_free = false;  // component_close came while it was held
};

// use_counter starts at 1 and grows on each component_open, so every stamp given out is nonzero
// and a larger stamp means a more recent use.
struct FileLayer {
  char drive = '\0';
  std::string folder;
  std::string local_folder;
  NameChoice choice = NameChoice::kUndecided;
  std::array<OpenFile, kOpenFileSlots> table{};
  std::uint32_t use_counter = 1;
  bool first_open_done = false;
};
FileLayer g_files;

bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// True only for exactly four characters, "." then Q, R, N in either case: clearing bit 0x20 turns
// 'q' into 'Q'.
bool is_qrn_extension(std::string_view rest) {
  if (rest.size() != 4 || rest[0] != '.') return false;
  const char* want = "QRN";
  for (int i = 0; i < 3; ++i)
    if ((rest[static_cast<std::size_t>(i) + 1] & ~0x20) != want[i]) return false;
  return true;
}

bool internal_file_exists(const std::string& internal) {
  auto native = koru::platform::to_native(internal);
  return native && koru::platform::file_exists(*native);
}

std::string format_name(const ComponentName& c, std::uint32_t number) {
  char name[32];
  std::snprintf(name, sizeof name, c.format, static_cast<int>(number & 0xFFFF));
  return name;
}

// Descriptor 0 would read as "no open file" in the table.
int keep_off_zero(int fd) {
  // F_DUPFD_CLOEXEC gives the lowest free descriptor of at least 1; on failure -1 comes back and
  // descriptor 0 is still closed.
  if (fd != 0) return fd;
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 1);
  ::close(fd);
  return moved;
}

}  // namespace

const ComponentName& component_name(int index) {
  return kComponents.at(static_cast<std::size_t>(index));
}

// Only 7 bits of the index are kept and NUMBER is not masked, so the caller keeps it below bit 24;
// component_key(10, 5) is 0x0A000005.
std::uint32_t component_key(int index, std::uint32_t number) {
  return (static_cast<std::uint32_t>(index & 0x7F) << 24) | number;
}

// Each letter after the drive colon becomes 'A' + ((c % 32) + (key letter % 32)) % 26, so the
// result is upper case: 'T' (84) with key 'A' (65) gives (20 + 1) % 26 = 21, 'V'. Any non-letter
// restarts the key at its first character.
std::string alternative_form(std::string_view path, std::string_view key) {
  std::string out(path);
  if (key.empty()) return out;
  std::size_t colon = out.find(':');
  std::size_t k = 0;
  for (std::size_t i = colon == std::string::npos ? 0 : colon + 1; i < out.size(); ++i) {
    auto c = static_cast<unsigned char>(out[i]);
    if (is_letter(c)) {
      auto kc = static_cast<unsigned char>(key[k]);
      out[i] = static_cast<char>('A' + ((c % 32) + (kc % 32)) % 26);
      if (++k == key.size()) k = 0;
    } else {
      // Stopping at ".QRN" leaves the extension as it is.
      if (is_qrn_extension(std::string_view(out).substr(i))) break;
      k = 0;
    }
  }
  return out;
}

std::string component_path(std::uint32_t key) {
  const std::uint32_t index = (key >> 24) & 0x7F;
  if (index >= kComponentCount) return {};
  const ComponentName& c = kComponents[index];
  // Bits 16-23 are dropped, so block-cache variants of a key share one file.
  std::uint32_t number = key & 0xFFFF;

  if (key & kLocalCopyFlag) {
    // If the flag is set and no local copy exists, the usual path is built with the flag bit
    // cleared from the number.
    number &= ~kLocalCopyFlag;
    if (!g_files.local_folder.empty()) {
      std::string local = g_files.local_folder + "\\" + format_name(c, number) + ".QRN";
      if (internal_file_exists(local)) return local;
    }
  }

  // Group folder below the textbase folder; one leading backslash of the
  // textbase folder is dropped and its trailing one meets the group's.
  std::string folder = std::string("\\") + c.group + "\\";
  std::string_view rest = g_files.folder;
  if (!rest.empty() && rest.front() == '\\') rest.remove_prefix(1);
  // Folder "\DATA\" gives rest "DATA\", tb "\DATA", then "\DATA\TEXT\".
  if (!rest.empty()) {
    std::string tb = "\\" + std::string(rest);
    if (tb.back() == '\\') tb.pop_back();
    folder = tb + folder;
  }
  std::string path;
  if (g_files.drive != '\0') path = std::string(1, g_files.drive) + ":";
  path += folder + format_name(c, number) + ".QRN";

  // The choice is made only when one form is found; if neither exists it stays undecided and the
  // next call tries both again.
  switch (g_files.choice) {
    case NameChoice::kUndecided:
      if (internal_file_exists(path)) {
        g_files.choice = NameChoice::kPlain;
      } else {
        std::string alt = alternative_form(path, textbase_name());
        if (alt != path && internal_file_exists(alt)) {
          g_files.choice = NameChoice::kAlternative;
          path = std::move(alt);
        }
      }
      break;
    case NameChoice::kAlternative:
      path = alternative_form(path, textbase_name());
      break;
    case NameChoice::kPlain:
      break;
  }
  return path;
}

namespace {

// The open entry with the oldest stamp that nobody holds, or null.
OpenFile* least_recently_used() {
  OpenFile* oldest = nullptr;
  for (OpenFile& e : g_files.table)
    if (e.fd > 0 && e.holds == 0 && (oldest == nullptr || e.stamp < oldest->stamp)) oldest = &e;
  return oldest;
}

// Closes the entry's file; key and stamp stay, so that a later request for
// the key reuses the entry.
void close_entry(OpenFile& e) {
  ::close(e.fd);
  e.fd = 0;
  e.holds = 0;
  e.close_when_free = false;
}

OpenFile* entry_of(int fd) {
  if (fd <= 0) return nullptr;
  for (OpenFile& e : g_files.table)
    if (e.fd == fd) return &e;
  return nullptr;
}

}  // namespace

bool close_least_recently_used() {
  OpenFile* oldest = least_recently_used();
  if (oldest == nullptr) return false;
  close_entry(*oldest);
  return true;
}

int component_open(std::uint32_t key) {
  if (!g_files.first_open_done) {
    koru::platform::ensure_open_file_limit(kOpenFileSlots);
    g_files.first_open_done = true;
  }
  ++g_files.use_counter;

  OpenFile* reuse = nullptr;
  // An open entry for the key gets a fresh stamp and its descriptor back; a closed one is
  // remembered so the new descriptor goes into it.
  for (OpenFile& e : g_files.table) {
    if (e.key != key || e.stamp == 0) continue;
    if (e.fd > 0) {
      e.stamp = g_files.use_counter;
      return e.fd;
    }
    reuse = &e;
    break;
  }

  std::string path = component_path(key);
  auto native = path.empty() ? std::nullopt : koru::platform::to_native(path);
  int fd = -1;
  if (native) {
    for (;;) {
      fd = koru::platform::open_shared(*native, O_RDONLY, koru::platform::Share::kDenyWrite);
      // Retries only while the failure is a descriptor shortage and an unheld file could be closed
      // to make room.
      if (fd >= 0 || (errno != EMFILE && errno != ENFILE) || !close_least_recently_used()) break;
    }
  }
  if (fd >= 0) fd = keep_off_zero(fd);
  if (fd < 0) {
    report_fatal();
    // Any open failure, including an empty path for an unknown index, is reported as a missing
    // component under its key.
    report_damage(kDamageMissing, key);
    return -1;
  }

  // Every descriptor handed out is recorded, so that it is closed exactly
  // once: with every entry open, the least recently used file nobody holds
  // gives its entry up.
  if (reuse == nullptr) {
    for (OpenFile& e : g_files.table) {
      if (e.fd <= 0) {
        reuse = &e;
        break;
      }
    }
  }
  if (reuse == nullptr) {
    // Table full: the least recently used unheld file gives its entry up.
    reuse = least_recently_used();
    if (reuse != nullptr) close_entry(*reuse);
  }
  // All 50 entries are held, so the descriptor cannot be recorded and is closed.
  if (reuse == nullptr) {
    ::close(fd);
    koru::platform::trace("velt: every open component file is in use; %s not opened",
                          path.c_str());
    report_fatal();
    return -1;
  }
  *reuse = OpenFile{fd, key, g_files.use_counter};
  return fd;
}

void component_close(int fd) {
  if (fd < 0) return;
  OpenFile* e = entry_of(fd);
  // A descriptor not found in the table is closed directly.
  if (e == nullptr) {
    ::close(fd);
  } else if (e->holds > 0) {
    e->close_when_free = true;  // its holders still read it
  } else {
    close_entry(*e);
  }
}

void files_close_all() {
  // Held files are closed too; close_entry sets holds to 0, so a later release of their holds does
  // nothing.
  for (OpenFile& e : g_files.table)
    if (e.fd > 0) close_entry(e);
}

ComponentHold::ComponentHold(std::uint32_t key) : fd_(component_open(key)) {
  // A failed open (fd -1) finds no entry, and no hold is counted.
  if (OpenFile* e = entry_of(fd_)) ++e->holds;
}

ComponentHold::~ComponentHold() { release(); }

// The source is left at -1, so its destructor releases nothing.
ComponentHold::ComponentHold(ComponentHold&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

ComponentHold& ComponentHold::operator=(ComponentHold&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void ComponentHold::release() {
  // fd_ becomes -1 first, so a second release does nothing; the holds == 0 test covers an entry
  // already closed by files_close_all.
  OpenFile* e = entry_of(fd_);
  fd_ = -1;
  if (e == nullptr || e->holds == 0) return;
  if (--e->holds == 0 && e->close_when_free) close_entry(*e);
}

bool component_exists(std::uint32_t key) {
  std::string path = component_path(key);
  return !path.empty() && internal_file_exists(path);
}

void files_set_location(std::string_view textbase_path) {
  files_close_all();
  // Clearing the table after closing forgets all keys and stamps; use_counter is not reset.
  g_files.table = {};
  g_files.choice = NameChoice::kUndecided;
  auto parts = koru::platform::split_path(koru::platform::to_internal(textbase_path));
  g_files.drive = parts.drive.empty() ? '\0' : parts.drive[0];
  g_files.folder = parts.dir;
}

char textbase_drive() { return g_files.drive; }
const std::string& textbase_folder() { return g_files.folder; }
void files_set_local_copy_folder(std::string internal_folder) {
  g_files.local_folder = std::move(internal_folder);
}
NameChoice files_name_choice() { return g_files.choice; }

int open_component_count() {
  int n = 0;
  for (const OpenFile& e : g_files.table)
    if (e.fd > 0) ++n;
  return n;
}

std::int64_t file_length(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

std::optional<std::int64_t> file_modified(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
  return static_cast<std::int64_t>(st.st_mtime);
}

// Loops until N bytes or end of file, retrying on EINTR; an error after some bytes returns the
// partial count, and -1 only when nothing was read.
std::int64_t file_read(int fd, void* buffer, std::size_t n) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd, out + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return got > 0 ? static_cast<std::int64_t>(got) : -1;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<std::int64_t>(got);
}

std::int64_t file_read_at(int fd, std::int64_t position, void* buffer, std::size_t n) {
  if (position < 0) return -1;
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r =
        ::pread(fd, out + got, n - got, static_cast<off_t>(position) + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return got > 0 ? static_cast<std::int64_t>(got) : -1;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<std::int64_t>(got);
}

bool file_seek(int fd, std::int64_t position) {
  // True only when lseek lands exactly on POSITION.
  return position >= 0 && ::lseek(fd, static_cast<off_t>(position), SEEK_SET) == position;
}

}  // namespace velt
