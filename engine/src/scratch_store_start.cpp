// Binding the scratch store to the scratch file made at start-up lives apart
// from the store itself, so that the store links without the file layer.
#include "scratch_store.h"

namespace velt {

int scratch_descriptor();  // the file layer's scratch file, -1 when none

void scratch_store_init() { scratch_store_init(scratch_descriptor()); }

}  // namespace velt
