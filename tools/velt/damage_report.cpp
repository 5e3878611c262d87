/*
 * Turns the engine's error log into lines on standard error and adjusts the exit code.
 * print_engine_errors prints up to VELT_ERROR_LOG_SIZE entries and then a count of the rest.
 * finish_with_damage calls it and changes only a success code.
 */
#include "damage_report.h"

#include <cstdio>

#include "commands.h"
#include "velt/velt.h"

namespace velt_tool {

int print_engine_errors(const char* command) {
  const int count = VELT_error_count();
  // Only the first VELT_ERROR_LOG_SIZE errors can be read back. If the log held 10 and count were
  // 12, ten lines would print, then "and 2 more errors".
  for (int i = 0; i < count && i < VELT_ERROR_LOG_SIZE; ++i) {
    char file[1024];
    const int code = VELT_get_error(i, file, sizeof file);
    const char* meaning = VELT_error_message(code);
    std::fprintf(stderr, "%s: %s%s%s (error %d)\n", command, file,
                 file[0] != '\0' ? ": " : "", meaning != nullptr ? meaning : "internal error", code);
  }
  if (count > VELT_ERROR_LOG_SIZE)
    std::fprintf(stderr, "%s: and %d more errors\n", command, count - VELT_ERROR_LOG_SIZE);
  return count;
}

int finish_with_damage(const char* command, int rc) {
  if (print_engine_errors(command) == 0) return rc;
  // An earlier failure code is kept as it is.
  return rc == kExitOk ? kExitNoTextbase : rc;
}

}  // namespace velt_tool
