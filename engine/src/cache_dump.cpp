// A listing of the cache's slots, for diagnostics.
#include <cstdio>
#include <string>

#include "cache.h"
#include "cache_slots.h"

namespace velt {

// Lists the slots in table order and skips those holding neither memory nor a scratch copy. Each
// line is numbered by its slot index, so gaps in the numbering show empty slots.
std::string cache_dump() {
  std::string out;
  auto& table = cache_internal::slots();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const cache_internal::Slot& s = table[i];
    if (!s.holds_block()) continue;
    // snprintf cuts a line at 160 bytes rather than writing past the buffer.
    char line[160];
    std::snprintf(line, sizeof line,
                  "Block %d: file %lx, segments %u + %u (priority: %d, time: %ld, locks: %d) ",
                  static_cast<int>(i), static_cast<unsigned long>(s.file),
                  static_cast<unsigned>(s.first), static_cast<unsigned>(s.count), s.priority,
                  static_cast<long>(s.time), static_cast<int>(s.locks));
    out += line;
    // A slot that holds only a scratch copy is shown as on disk.
    if (s.in_memory()) {
      std::snprintf(line, sizeof line, "at %p\n", static_cast<const void*>(s.data));
      out += line;
    } else {
      out += "on disk\n";
    }
  }
  return out;
}

}  // namespace velt
