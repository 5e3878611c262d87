// Entries: short per-text strings in the entry files (ENTRY%03d, component
// 19, text t in file t / 1048576), front-coded in groups of 256 texts.
// Group g = (t / 256) % 4096 fills segments 3g..3g+2 (6144 bytes): a u16
// that lookups skip, 256 u16 offsets from the group start (0 = no entry),
// and at each offset a byte p, the number of leading characters shared
// with the previous entry, and the NUL-terminated rest. Entry k is rebuilt
// by applying entries 0..k in turn to one buffer.
//
// A lookup continues from the previous one when it asks for a later text
// of the same group, so walking texts upward decodes each entry once.
// (ENTRYKEY, the texts in entry order, is not read by lookups.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velt {

constexpr std::size_t kEntryBuffer = 1024;
constexpr std::size_t kEntryGroupBytes = 3 * 2048;
constexpr std::uint32_t kEntryGroupTexts = 256;
constexpr std::uint32_t kTextsPerEntryFile = 1048576;

// The entry of text T into OUT; false when T has none, or its group cannot
// be read or is damaged (an offset or a rest that runs past the group).
bool entry_lookup(std::uint32_t t, std::string& out);

// The entry of the N-th text of LIST into BUFFER of SIZE bytes: cut to
// SIZE - 1 characters, the rest of the buffer filled with NULs. False when
// the list has no N-th text or the text has no entry.
bool list_entry(std::int32_t list, std::int32_t n, char* buffer, std::int32_t size);

// Forgets the previous lookup: the next one decodes its group from entry 0.
void entries_reset();
// Index of the first entry the last lookup applied (0 for a fresh decode).
std::uint32_t entries_last_start();

}  // namespace velt
