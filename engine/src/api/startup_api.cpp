// Exported start-up and shutdown functions: a thin layer over the engine's
// start-up module.
#include "guard.h"
#include "startup.h"
#include "velt/velt.h"

extern "C" {

VELT_TEXTBASE VELT_init(const char* definition_path, const VELT_CALLBACKS* callbacks,
                        const char* textbase_path) {
  // A throw anywhere in start-up gives VELT_INIT_NO_MEMORY in place of a textbase.
  return velt::guarded(__func__, VELT_INIT_NO_MEMORY, [&] {
    return velt::engine_init(definition_path, callbacks, textbase_path);
  });
}

VELT_TEXTBASE VELT_init_no_callbacks(const char* definition_path, const char* textbase_path) {
  // The substitute record is a local passed by address, and the call goes through VELT_init, so
  // both entry points share one guarded path.
  const VELT_CALLBACKS record = velt::no_callbacks_record();
  return VELT_init(definition_path, &record, textbase_path);
}

void VELT_uninit(VELT_TEXTBASE textbase) {
  velt::guarded(__func__, [&] { velt::engine_uninit(textbase); });
}

int32_t VELT_cdromio_list_drives(char* buffer) {
  // Gives 0 when listing throws; the buffer is handed to the engine as it is.
  return velt::guarded(__func__, 0, [&] { return velt::list_cdrom_drives(buffer); });
}

}  // extern "C"
