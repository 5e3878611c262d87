// Textbase component files. Engine code names a component file by a 32-bit
// component key; this module turns the key into a path below the textbase
// folder (plain or letter-scrambled names), opens it, and keeps it open in a
// 50-entry table so that the next request for the key finds the descriptor
// again. When the process runs out of descriptors the least recently used
// component file is closed.
//
// Component key: bits 24-30 component index, bits 16-23 free for the block
// cache (same file, different key), bit 6 local-copy flag, bits 0-15 (bit 6
// clear) the number formatted into the file name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velt {

constexpr int kComponentCount = 42;

// Component indices, named after their files.
enum Component : int {
  kCompWordTree = 0,  kCompText = 1,       kCompPreload = 2,   kCompWordText = 3,
  kCompProx = 4,      kCompWildcard = 5,   kCompThes = 6,      kCompTextNo = 7,
  kCompHeader = 8,    kCompInvIndex = 9,   kCompInv = 10,      kCompPageNo = 11,
  kCompLawTable = 12, kCompLawNames = 13,  kCompTitle = 14,    kCompTextDate = 15,
  kCompSynonyms = 16, kCompDict = 17,      kCompEntryKey = 18, kCompEntry = 19,
  kCompTable = 20,    kCompWrdTxt = 21,    kCompNumb = 22,     kCompPict = 23,
  kCompInvHead = 24,  kCompSort = 25,      kCompHeaderNN = 26, kCompWildcrd = 27,
  kCompTitlePcx = 28, kCompFontTab = 29,   kCompColorTab = 30, kCompStyleTab = 31,
  kCompRtfHead = 32,  kCompWords = 33,     kCompTables = 34,   kCompTreeNos = 35,
  kCompAddress = 36,  kCompLocation = 37,  kCompParag = 38,    kCompParagHead = 39,
  kCompSentence = 40, kCompSentenceHead = 41,
};

constexpr std::uint32_t kLocalCopyFlag = 0x40;

std::uint32_t component_key(int index, std::uint32_t number);  // index<<24 | number

// Group folder and name format (taking the component number) of a component
// index; the indexer writes its files under the same names.
struct ComponentName {
  const char* group;
  const char* format;
};
const ComponentName& component_name(int index);  // index 0 .. kComponentCount - 1

// The internal path of the key's file (drive letter, backslashes), or "" for
// a key whose component index is not in the table.
std::string component_path(std::uint32_t key);

// A descriptor open for reading (others denied writing), or -1 after
// report_fatal. The same key gives the same descriptor while it is open.
// Every descriptor is recorded in the table, which closes it when it needs
// the entry (or the process runs out of descriptors): use it at once, or
// through a ComponentHold when other opens come between.
int component_open(std::uint32_t key);
// Closes FD; a file that a ComponentHold still holds is closed when the
// last hold ends.
void component_close(int fd);
bool component_exists(std::uint32_t key);

// Closes every recorded component file (shutdown); each is closed once.
void files_close_all();

// A component file kept open while the object lives: the table never closes
// it to make room, so its descriptor cannot come to name another file.
class ComponentHold {
 public:
  explicit ComponentHold(std::uint32_t key);
  ~ComponentHold();
  ComponentHold(ComponentHold&& other) noexcept;
  ComponentHold& operator=(ComponentHold&& other) noexcept;
  ComponentHold(const ComponentHold&) = delete;
  ComponentHold& operator=(const ComponentHold&) = delete;
  int fd() const { return fd_; }  // -1 when the file could not be opened

 private:
  void release();
  int fd_;
};

// The textbase location, taken from the textbase path at start-up: the drive
// letter ('\0' when none) and the folder with its trailing backslash (may be
// empty). Setting it starts afresh: every recorded component file is closed
// and the choice between plain and alternative names is undecided again.
void files_set_location(std::string_view textbase_path);
char textbase_drive();
const std::string& textbase_folder();

// Folder searched first for keys with the local-copy flag; empty (never
// searched) unless a caller sets it.
void files_set_local_copy_folder(std::string internal_folder);

enum class NameChoice { kUndecided, kPlain, kAlternative };
NameChoice files_name_choice();

// The letter-scrambled form of an internal path, keyed by KEY (the textbase
// name). An empty key leaves the path as it is.
std::string alternative_form(std::string_view path, std::string_view key);

// Closes the recorded component file with the oldest use stamp that no
// ComponentHold holds; false when there is none.
bool close_least_recently_used();

// Number of open files recorded in the table.
int open_component_count();

// Reads on descriptors handed out by this module and the scratch file.
std::int64_t file_length(int fd);                         // -1 on error
std::optional<std::int64_t> file_modified(int fd);        // seconds since the epoch
std::int64_t file_read(int fd, void* buffer, std::size_t n);  // bytes read, -1 on error
bool file_seek(int fd, std::int64_t position);
// Reads up to N bytes at POSITION without moving the file position: one
// call where a seek and a read would take two.
std::int64_t file_read_at(int fd, std::int64_t position, void* buffer, std::size_t n);

}  // namespace velt
