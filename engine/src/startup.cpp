#include "startup.h"

#include <unistd.h>

#include <climits>
#include <string>

#include "cache.h"
#include "component_length.h"
#include "definition.h"
#include "dict_tables.h"
#include "entries.h"
#include "engine_state.h"
#include "files.h"
#include "index_checks.h"
#include "koru/platform/fs.h"
#include "koru/platform/paths.h"
#include "occurrences.h"
#include "preload.h"
#include "scratch_file.h"
#include "spill.h"
#include "titles.h"

namespace velt {
namespace {

TextbaseListsRelease g_lists_release = nullptr;

std::int32_t always_one() { return 1; }

// A relative folder (no drive, no leading separator) means the working
// folder's subfolder, as a Linux user expects; component paths are otherwise
// always rooted.
std::string textbase_location(const char* path) {
  std::string p = path != nullptr ? path : "";
  const bool drive = p.size() >= 2 && p[1] == ':';
  if (p.empty() || drive || p[0] == '/' || p[0] == '\\') return p;
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return p;
  return std::string(cwd) + "/" + p;
}

}  // namespace

void startup_set_lists_release(TextbaseListsRelease release) { g_lists_release = release; }

VELT_CALLBACKS no_callbacks_record() {
  VELT_CALLBACKS record{};
  record.version = VELT_CALLBACKS_VERSION;
  record.slot3 = always_one;
  return record;
}

std::int32_t engine_init(const char* definition_path, const VELT_CALLBACKS* callbacks,
                         const char* textbase_path) {
  if (callbacks == nullptr || callbacks->version != VELT_CALLBACKS_VERSION)
    return VELT_INIT_BAD_VERSION;
  if (definition_path == nullptr) return VELT_INIT_NO_DEFINITION;
  auto definition =
      koru::platform::to_native(koru::platform::to_internal(definition_path));
  if (!definition || !koru::platform::file_exists(*definition)) return VELT_INIT_NO_DEFINITION;

  // Starting again without a shutdown ends the earlier run first.
  if (engine_started()) engine_uninit(kTextbaseHandle);

  // Word tables, the title and entry read-ahead and what positional tests
  // keep belong to the textbase of the previous run.
  dict_unload_tables();
  titles_reset();
  entries_reset();
  positional_forget();
  index_checks_forget();
  component_lengths_forget();
  definition_read(*definition);
  engine_set_callbacks(*callbacks);
  files_set_location(textbase_location(textbase_path));
  files_start();
  if (!preload_read()) {
    engine_clear_callbacks();
    return VELT_INIT_NO_PRELOAD;
  }
  return kTextbaseHandle;
}

void engine_uninit(std::int32_t textbase) {
  if (textbase == 0) return;
  if (engine_started()) {
    engine_clear_callbacks();
    spill_close();
  }
  if (g_lists_release != nullptr) g_lists_release(textbase);
  cache_close();
  // The textbase's files are not left open in the host program.
  files_close_all();
}

std::int32_t list_cdrom_drives(char* buffer) {
  if (buffer == nullptr) return 0;
  std::int32_t n = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    auto folder = koru::platform::drive_folder(letter);
    if (folder && koru::platform::drive_type(*folder) == koru::platform::kDriveCdRom)
      buffer[n++] = letter;
  }
  return n;
}

}  // namespace velt
