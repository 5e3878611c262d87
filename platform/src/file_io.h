// Whole-file reads and atomic replacement, for the small text files of the
// platform layer (profiles and settings).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace koru::platform::detail {

// Profile files are small; anything larger is not one of ours and is read only
// up to this size (and never rewritten).
inline constexpr std::size_t kMaxProfileBytes = 16u << 20;

enum class ReadStatus { kOk, kMissing, kUnreadable, kTooLarge };

// Reads a regular file (never a FIFO or a device, which could block or never
// end). OUT receives at most LIMIT bytes; kTooLarge when the file is longer.
ReadStatus read_small_file(const std::string& path, std::size_t limit, std::string& out);

// Replaces PATH with DATA: written to a temporary file beside it, synced and
// renamed over it, so that readers see either the old or the new contents.
// A symbolic link is followed, so that the file it names is replaced. The
// old file's permission bits are kept; a new file gets 0666 less the umask.
bool replace_file(const std::string& path, std::string_view data);

}  // namespace koru::platform::detail
