// The debug trace: silent unless KORU98_TRACE is set ("1": standard error,
// anything else: a file to append to).
#pragma once

namespace koru::platform {

bool trace_enabled();

// printf-style; a newline is added when the text has none.
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Re-reads KORU98_TRACE (for tests that change it).
void trace_reset();

}  // namespace koru::platform
