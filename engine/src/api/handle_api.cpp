// The exported handle functions: callers lock a handle the engine gave them to
// read its bytes, and unlock it when done.
#include "guard.h"
#include "handles.h"
#include "velt/velt.h"

extern "C" {

void* VELT_Handle_get_ptr(VELT_HANDLE handle) {
  return velt::guarded(__func__, nullptr, [&] { return velt::handle_get_ptr(handle); });
}

void VELT_Handle_release_ptr(VELT_HANDLE handle) {
  velt::guarded(__func__, [&] { velt::handle_release_ptr(handle); });
}

}  // extern "C"
