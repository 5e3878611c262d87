#include "scratch_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "definition.h"
#include "files.h"
#include "koru/platform/fs.h"
#include "koru/platform/paths.h"
#include "koru/platform/safe_file.h"
#include "koru/platform/trace.h"
#include "report.h"
#include "scratch_store.h"

namespace velt {
namespace {

// A failure that every name meets (a folder that cannot be made) must not
// loop: after this many names scratch_create gives up.
constexpr int kMaxNameAttempts = 16;
constexpr std::uint32_t kLowSpaceKb = 1024;

struct ScratchName {
  std::string path;
  int fd = 0;  // 0: entry free
};

struct ScratchState {
  int descriptor = -1;
  std::uint32_t free_kb = 0;
  std::uint8_t drive_flag = 0;
  std::array<ScratchName, 20> names{};
  std::uint16_t counter = 0;
  std::string folder;  // of the scratch file made at start-up
  std::string last_folder;  // of the file scratch_create made last
  std::string fresh_folder;  // made for this process when the usual one would not do
  bool store_started = false;
};
ScratchState g_scratch;

bool is_drive_root(std::string_view p) {
  return p.size() == 3 && p[1] == ':' && p[2] == '\\';
}
bool is_drive_only(std::string_view p) { return p.size() == 2 && p[1] == ':'; }

std::string parent_folder(const std::string& native) {
  std::size_t slash = native.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : native.substr(0, slash);
}

// The folder base from the environment variable named after the textbase
// name (an internal or POSIX path), or nullopt when there is none.
std::optional<std::string> environment_base(const std::string& name) {
  if (name.empty() || name.find('=') != std::string::npos) return std::nullopt;
  const char* value = std::getenv(name.c_str());
  if (value == nullptr || *value == '\0') return std::nullopt;
  return koru::platform::to_internal(value);
}

}  // namespace

std::string scratch_file_name(std::uint16_t n) {
  char name[16];
  std::snprintf(name, sizeof name, "QRN$%04x.TMP", static_cast<unsigned>(n));
  return name;
}

std::optional<std::string> scratch_path(std::uint16_t n) {
  const std::string& name = textbase_name();
  std::string base_native;
  if (auto base = environment_base(name)) {
    if (is_drive_only(*base)) *base += "\\" + name;
    else if (base->back() == '\\' && !is_drive_root(*base)) base->pop_back();
    auto native = koru::platform::to_native(base->empty() ? "\\" : *base);
    if (!native) return std::nullopt;
    if (!is_drive_root(*base) && koru::platform::file_exists(*native)) return std::nullopt;
    base_native = *native;
  } else {
    auto folder = koru::platform::private_scratch_base(name);
    if (!folder || koru::platform::file_exists(*folder)) return std::nullopt;
    base_native = *folder;
  }
  if (base_native.empty() || base_native.back() != '/') base_native += '/';
  return base_native + scratch_file_name(n);
}

namespace {

// Records a new scratch file and the space and type of its drive.
void note_created(const std::string& path, int fd) {
  for (ScratchName& entry : g_scratch.names) {
    if (entry.fd == 0) {
      entry = {path, fd};
      break;
    }
  }
  const std::string folder = parent_folder(path);
  g_scratch.last_folder = folder;
  auto free = koru::platform::free_space_kb(folder);
  g_scratch.free_kb = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(free.value_or(0), std::numeric_limits<std::uint32_t>::max()));
  g_scratch.drive_flag = static_cast<std::uint8_t>(koru::platform::drive_type(folder) & 3);
}

// The next name in a folder made for this process alone, used when the
// scratch folder is shared in a way we refuse, or its names are held by
// other processes: results must not depend on them.
int create_in_fresh_folder() {
  if (g_scratch.fresh_folder.empty() || !koru::platform::folder_exists(g_scratch.fresh_folder)) {
    auto folder = koru::platform::fresh_private_folder(textbase_name());
    if (!folder) return -1;
    g_scratch.fresh_folder = *folder;
  }
  for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
    const std::string path =
        g_scratch.fresh_folder + "/" + scratch_file_name(g_scratch.counter++);
    const int fd = koru::platform::open_private_work_file(path, "scratch file");
    if (fd >= 0) {
      note_created(path, fd);
      return fd;
    }
    if ((errno == EMFILE || errno == ENFILE) && close_least_recently_used()) continue;
  }
  return -1;
}

}  // namespace

int scratch_create() {
  // Names held by other processes or refused send us to a folder of our
  // own; a folder that cannot be made is a setting to mend, and creation
  // fails as it always has.
  bool fresh = false;
  bool taken = false;
  for (int attempt = 0; !fresh && attempt < kMaxNameAttempts;) {
    const std::uint16_t n = g_scratch.counter++;
    auto path = scratch_path(n);
    if (!path) {
      // A base that names a file fails; a private base that another user
      // took (or gave the wrong mode) is replaced by a fresh folder.
      if (environment_base(textbase_name())) return -1;
      fresh = true;
      break;
    }
    const std::string folder = parent_folder(*path);
    if (attempt == 0) koru::platform::make_folders(folder);
    if (koru::platform::folder_exists(folder)) {
      if (auto why = koru::platform::refuse_folder(folder)) {
        koru::platform::trace("velt: scratch file: %s", why->c_str());
        fresh = true;
        break;
      }
    }

    const int fd = koru::platform::open_private_work_file(*path, "scratch file");
    if (fd >= 0) {
      note_created(*path, fd);
      return fd;
    }
    // Out of descriptors: give one back and try again; the closes are
    // bounded by the table, so this cannot loop for ever.
    if ((errno == EMFILE || errno == ENFILE) && close_least_recently_used()) continue;
    if (errno == EACCES || errno == EPERM) taken = true;
    ++attempt;  // the next name
  }
  if (!fresh && !taken) return -1;
  return create_in_fresh_folder();
}

void files_start() {
  bool created = false;
  if (g_scratch.descriptor < 0) {
    g_scratch.descriptor = scratch_create();
    created = g_scratch.descriptor >= 0;
    if (created) {
      g_scratch.folder = g_scratch.last_folder;
    } else {
      report_file_error("temporary file");
      report_fatal();
    }
  }
  if (g_scratch.descriptor >= 0 && g_scratch.drive_flag != 0 && g_scratch.free_kb < kLowSpaceKb)
    report_warning(2121);
  // The store lives as long as its scratch file: it starts once, and again
  // only when a new file replaces a missing one (which held nothing).
  if (!g_scratch.store_started || created) {
    scratch_store_init();
    g_scratch.store_started = true;
  }
}

std::uint16_t scratch_counter() { return g_scratch.counter; }

int scratch_descriptor() { return g_scratch.descriptor; }
std::uint32_t scratch_free_kb() { return g_scratch.free_kb; }
std::uint8_t scratch_drive_flag() { return g_scratch.drive_flag; }

std::string scratch_folder_native() {
  return g_scratch.descriptor >= 0 ? g_scratch.folder : std::string();
}

}  // namespace velt
