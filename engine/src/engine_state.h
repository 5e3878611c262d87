// The engine's own global state from start-up to shutdown: the caller's
// callback record, the number of texts, the textbase date and the five
// preload sections. The definition, the file layer, the cache and the result
// lists keep their state in their own modules.
#pragma once

#include <cstdint>
#include <optional>

#include "handles.h"
#include "velt/velt.h"

namespace velt {

// The engine's copy of the callback record; present exactly while started.
void engine_set_callbacks(const VELT_CALLBACKS& record);
void engine_clear_callbacks();
bool engine_started();
// The wildcard selection callback (slot 6), or nullptr when the record has
// none or the engine is not started: every matching word is then used.
VELT_WILD_SELECT_FN wildcard_callback();

// Number of texts of the textbase, from the PRELOAD header.
std::uint32_t text_count();
void set_text_count(std::uint32_t n);

// (year - 1900) * 10000 + month * 100 + day of the PRELOAD component's
// last modification, local time; 0 when unknown. Worked out at the first
// request after start-up: the local-time conversion reads the zone file,
// which most runs never need.
std::int32_t textbase_date();
// The PRELOAD component's modification time (seconds since the epoch), or
// nullopt when unknown.
void set_textbase_modified(std::optional<std::int64_t> seconds);

// The preload sections, each in a swappable handle (read it through
// handle_access); 0 when the section is absent. The handles belong to the
// engine and are replaced at the next start-up: consumers do not keep them
// across VELT_init.
enum PreloadSection : int { kSectionA, kSectionB, kSectionC, kSectionD, kSectionE, kSectionCount };
Handle preload_section(int section);
void set_preload_section(int section, Handle h);  // frees the handle it replaces
void release_preload_sections();

}  // namespace velt
