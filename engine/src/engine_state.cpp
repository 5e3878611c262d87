/*
 * Keeps the engine's global state in one file-local record and hands it out through small getters
 * and setters. The callback record being present is what marks the engine as started. The textbase
 * date is worked out lazily and dropped whenever the modification time is set. Each preload slot
 * owns its handle and frees it when the handle is replaced.
 */
#include "engine_state.h"

#include <array>
#include <optional>

#include "preload.h"

namespace velt {
namespace {

struct EngineState {
  std::optional<VELT_CALLBACKS> callbacks;
  std::uint32_t text_count = 0;
  std::optional<std::int64_t> textbase_modified;
  std::optional<std::int32_t> textbase_date;  // once worked out
  std::array<Handle, kSectionCount> preload{};
};
EngineState g_engine;

bool valid_section(int s) { return s >= 0 && s < kSectionCount; }

}  // namespace

void engine_set_callbacks(const VELT_CALLBACKS& record) { g_engine.callbacks = record; }
void engine_clear_callbacks() { g_engine.callbacks.reset(); }
bool engine_started() { return g_engine.callbacks.has_value(); }

VELT_WILD_SELECT_FN wildcard_callback() {
  return g_engine.callbacks ? g_engine.callbacks->wild_select : nullptr;
}

std::uint32_t text_count() { return g_engine.text_count; }
void set_text_count(std::uint32_t n) { g_engine.text_count = n; }

std::int32_t textbase_date() {
  // Worked out once and kept until set_textbase_modified resets it; with no modification time
  // known, the kept date is 0.
  if (!g_engine.textbase_date)
    g_engine.textbase_date =
        g_engine.textbase_modified ? textbase_date_at(*g_engine.textbase_modified) : 0;
  return *g_engine.textbase_date;
}

void set_textbase_modified(std::optional<std::int64_t> seconds) {
  g_engine.textbase_modified = seconds;
  g_engine.textbase_date.reset();
}

Handle preload_section(int section) {
  return valid_section(section) ? g_engine.preload[static_cast<std::size_t>(section)] : 0;
}

void set_preload_section(int section, Handle h) {
  if (!valid_section(section)) return;
  Handle& slot = g_engine.preload[static_cast<std::size_t>(section)];
  // A slot of 0 holds nothing; any other handle is freed before it is overwritten, so
  // release_preload_sections, storing 0 in every slot, frees all five.
  if (slot != 0) handle_free(slot);
  slot = h;
}

void release_preload_sections() {
  for (int s = 0; s < kSectionCount; ++s) set_preload_section(s, 0);
}

}  // namespace velt
