// The exported handle functions: callers lock a handle the engine gave them to
// read its bytes, and unlock it when done.
#include <cstdint>

#include "handles.h"

extern "C" {

void* VELT_Handle_get_ptr(std::uint32_t handle) { return velt::handle_get_ptr(handle); }

void VELT_Handle_release_ptr(std::uint32_t handle) { velt::handle_release_ptr(handle); }

}  // extern "C"
