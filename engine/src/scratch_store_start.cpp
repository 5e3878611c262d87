// Binding the scratch store to the scratch file made at start-up lives apart
// from the store itself, so that the store links without the file layer.
#include "scratch_file.h"
#include "scratch_store.h"

namespace velt {

void scratch_store_init() { scratch_store_init(scratch_descriptor()); }

}  // namespace velt
