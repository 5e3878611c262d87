// Exported saved-list functions: a thin layer over the saved-list module.
#include "guard.h"
#include "saved_list.h"
#include "velt/velt.h"

extern "C" {

// Gives 1 only when saved_list_write reports success; a failed write and a throw both give 0.
uint8_t VELT_writebitmap(int32_t fd, VELT_RESULTLIST list) {
  return velt::guarded(__func__, 0, [&]() -> uint8_t {
    return velt::saved_list_write(fd, list) ? 1 : 0;
  });
}

uint8_t VELT_newwritebitmap(const char* path, uint32_t offset, VELT_RESULTLIST list) {
  return velt::guarded(__func__, 0, [&]() -> uint8_t {
    return velt::saved_list_write_at(path, offset, list) ? 1 : 0;
  });
}

VELT_RESULTLIST VELT_readbitmap(int32_t fd, uint32_t* total_length) {
  // total_length is zeroed before the guard, so a read that throws before setting it still leaves
  // 0 for the caller.
  if (total_length != nullptr) *total_length = 0;
  // Failure here gives VELT_RESULTLIST_EMPTY, not the VELT_RESULTLIST_CANCELLED of the result-list
  // functions.
  return velt::guarded(__func__, VELT_RESULTLIST_EMPTY,
                       [&] { return velt::saved_list_read(fd, total_length); });
}

VELT_RESULTLIST VELT_newreadbitmap(const char* path, uint32_t offset, uint32_t* total_length) {
  if (total_length != nullptr) *total_length = 0;
  return velt::guarded(__func__, VELT_RESULTLIST_EMPTY,
                       [&] { return velt::saved_list_read_at(path, offset, total_length); });
}

}  // extern "C"
