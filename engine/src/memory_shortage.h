// Places that meet a failed allocation and carry on with less (a stream
// without its chunk table, a handle table that cannot grow) note it here, so
// that the exported call they ran in can give its failure value instead of
// an answer that quietly lacks something.
#pragma once

#include <cstdint>

namespace velt {

void note_memory_short();
// Goes up by one at every note.
std::uint32_t memory_short_count();

}  // namespace velt
