/*
 * Writes diagnostic lines when KORU98_TRACE is non-empty: the value "1" sends them to standard
 * error, and any other value names a file to append to. The variable is read once under
 * trace_mutex and cached until trace_reset.
 */
#include "koru/platform/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace koru::platform {
namespace {

// read tells whether the environment has been consulted yet.
struct TraceTarget {
  bool read = false;
  bool enabled = false;
  std::string file;  // empty: standard error
};

std::mutex trace_mutex;

// Call with trace_mutex held.
TraceTarget& target() {
  static TraceTarget t;
  if (!t.read) {
    t.read = true;
    const char* v = std::getenv("KORU98_TRACE");
    t.enabled = v != nullptr && *v != '\0';
    t.file = (t.enabled && std::strcmp(v, "1") != 0) ? v : "";
  }
  return t;
}

}  // namespace

bool trace_enabled() {
  std::lock_guard<std::mutex> lock(trace_mutex);
  return target().enabled;
}

void trace_reset() {
  std::lock_guard<std::mutex> lock(trace_mutex);
  // Only marks the cache stale; the next call reads the variable again.
  target().read = false;
}

void trace(const char* format, ...) {
  std::lock_guard<std::mutex> lock(trace_mutex);
  TraceTarget& t = target();
  if (!t.enabled) return;
  // vsnprintf returns the full length, so a line longer than 512 bytes is formatted again into a
  // buffer of exactly that length plus the NUL, using the copy because args is spent. For example,
  // 700 characters need 701 bytes.
  std::vector<char> line(512);
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(line.data(), line.size(), format, args);
  if (n >= 0 && static_cast<std::size_t>(n) >= line.size()) {
    line.resize(static_cast<std::size_t>(n) + 1);
    n = std::vsnprintf(line.data(), line.size(), format, again);
  }
  va_end(again);
  va_end(args);
  if (n < 0) return;
  std::size_t len = static_cast<std::size_t>(n);
  // A line already ending in a newline is written as it is; any other line gets one added.
  bool newline = len > 0 && line[len - 1] == '\n';
  // The file is opened per line so that the trace survives a crash and can
  // be removed while the program runs.
  std::FILE* out = t.file.empty() ? stderr : std::fopen(t.file.c_str(), "ae");
  if (out == nullptr) return;
  std::fwrite(line.data(), 1, len, out);
  if (!newline) std::fputc('\n', out);
  if (out != stderr) std::fclose(out);
}

}  // namespace koru::platform
