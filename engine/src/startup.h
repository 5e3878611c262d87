// Start-up and shutdown of the engine: VELT_init reads the definition, takes
// the textbase location, starts the file layer and reads the PRELOAD
// component; VELT_uninit ends the run. One textbase per process; a new
// start-up after a shutdown (or in place of one) starts afresh.
#pragma once

#include <cstdint>

#include "velt/velt.h"

namespace velt {

constexpr std::int32_t kTextbaseHandle = 1;

std::int32_t engine_init(const char* definition_path, const VELT_CALLBACKS* callbacks,
                         const char* textbase_path);
void engine_uninit(std::int32_t textbase);

// The record VELT_init_no_callbacks passes: version 2, slot 3 answering 1.
VELT_CALLBACKS no_callbacks_record();

// Letters A..Z of the [Drives] folders that lie on a CD-ROM file system.
std::int32_t list_cdrom_drives(char* buffer);

// Shutdown destroys the result lists of the textbase through this hook. The
// result-list module installs it when it registers its first list; until
// then no list exists and there is nothing to destroy.
using TextbaseListsRelease = void (*)(std::int32_t textbase);
void startup_set_lists_release(TextbaseListsRelease release);

}  // namespace velt
