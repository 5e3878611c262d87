// Exported error functions: a thin layer over the engine's error log.
#include <algorithm>
#include <cstring>
#include <string>

#include "report.h"
#include "velt/velt.h"

// The exported codes and log size are passed through as the engine's own values, so the build
// stops if the two sides ever differ.
static_assert(VELT_ERROR_MISSING == velt::kDamageMissing && VELT_ERROR_SHORT == velt::kDamageShort &&
              VELT_ERROR_RANGE == velt::kDamageRange && VELT_ERROR_RECORD == velt::kDamageRecord &&
              VELT_ERROR_READ == velt::kDamageRead && VELT_ERROR_LOG_SIZE == velt::kErrorLogSize);

namespace {

std::int32_t copy_error(std::int32_t index, char* file, std::int32_t size) {
  std::string name;
  const std::int32_t code = velt::error_get(index, &name);
  if (file != nullptr && size > 0) {
    // An error code of 0 leaves an empty string. Otherwise the name is cut to size - 1 bytes and
    // always terminated: with size 4 and the name "data.bin", the caller gets "dat". A null file
    // or a size of 0 or less skips the copy.
    const std::size_t n = code == 0 ? 0 : std::min(name.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(file, name.data(), n);
    file[n] = '\0';
  }
  return code;
}

}  // namespace

extern "C" {

void VELT_set_error_hook(VELT_ERROR_HOOK hook, void* context) { velt::error_set_hook(hook, context); }

int32_t VELT_error_count(void) { return velt::error_count(); }

int32_t VELT_get_error(int32_t index, char* file, int32_t size) { return copy_error(index, file, size); }

int32_t VELT_last_error(char* file, int32_t size) {
  // The log holds at most kErrorLogSize entries, so the newest kept entry is at kept - 1; with no
  // errors logged, the index passed on is -1.
  const int32_t kept = std::min(velt::error_count(), velt::kErrorLogSize);
  return copy_error(kept - 1, file, size);
}

void VELT_clear_errors(void) { velt::error_clear(); }

const char* VELT_error_message(int32_t code) { return velt::error_meaning(code); }

}  // extern "C"
