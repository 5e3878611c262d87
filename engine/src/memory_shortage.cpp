/*
 * Keeps a single running count of failed-allocation notes, with no reset; callers compare readings
 * taken before and after.
 */
#include "memory_shortage.h"

namespace velt {
namespace {
std::uint32_t g_notes = 0;
}

void note_memory_short() { ++g_notes; }
std::uint32_t memory_short_count() { return g_notes; }

}  // namespace velt
