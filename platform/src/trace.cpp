#include "koru/platform/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace koru::platform {
namespace {

struct TraceTarget {
  bool read = false;
  bool enabled = false;
  std::string file;  // empty: standard error
};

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

bool trace_enabled() { return target().enabled; }

void trace_reset() { target().read = false; }

void trace(const char* format, ...) {
  TraceTarget& t = target();
  if (!t.enabled) return;
  char line[2048];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return;
  std::size_t len = std::strlen(line);
  bool newline = len > 0 && line[len - 1] == '\n';
  std::FILE* out = t.file.empty() ? stderr : std::fopen(t.file.c_str(), "a");
  if (out == nullptr) return;
  std::fputs(line, out);
  if (!newline) std::fputc('\n', out);
  if (out != stderr) std::fclose(out);
}

}  // namespace koru::platform
