#include "guard.h"

#include "koru/platform/trace.h"
#include "report.h"

namespace velt {

void report_interface_exception(const char* function) noexcept {
  // Both write to the trace, which may want memory that is not there.
  try {
    koru::platform::trace("velt: %s gave up: out of memory or an internal exception", function);
  } catch (...) {
  }
  try {
    report_fatal();
  } catch (...) {
  }
}

}  // namespace velt
