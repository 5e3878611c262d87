/*
 * Counts each kind of engine report and writes it to the debug trace. Errors, textbase errors,
 * file errors and damage also go into a log of distinct (code, file) pairs, which calls an
 * optional hook for each new pair. A component key is turned into a native file path, or, when the
 * report has none, the component set by the innermost ReportScope is used. All of this state sits
 * in two globals shared by every report and query function.
 */
#include "report.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "files.h"
#include "koru/platform/paths.h"
#include "koru/platform/trace.h"

namespace velt {
namespace {

ReportCounts g_counts;

struct LoggedError {
  std::int32_t code = 0;
  std::string file;
};

struct ErrorLog {
  std::array<LoggedError, kErrorLogSize> entries;
  int count = 0;  // distinct pairs seen, also those the log had no room for
  ErrorHook hook = nullptr;
  void* context = nullptr;
  std::uint32_t scope = kNoComponent;
};
ErrorLog g_log;

// The file of a component key as the user knows it: the native path.
std::string component_file(std::uint32_t component) {
  // A report without a component falls back to the scope's component; when neither is set, the
  // file is empty.
  if (component == kNoComponent) component = g_log.scope;
  if (component == kNoComponent) return {};
  // The key goes to component_path with bits 16 to 23 cleared.
  const std::string internal = component_path(component & ~0x00FF0000u);
  if (internal.empty()) return {};
  // When native conversion fails, the internal path is reported instead.
  return koru::platform::to_native(internal).value_or(internal);
}

void log_error(std::int32_t code, const std::string& file) {
  // Only the first kErrorLogSize pairs are stored, so the duplicate scan covers at most those even
  // when count is higher.
  const int held = std::min(g_log.count, kErrorLogSize);
  for (int i = 0; i < held; ++i)
    if (g_log.entries[static_cast<std::size_t>(i)].code == code &&
        g_log.entries[static_cast<std::size_t>(i)].file == file)
      return;
  // A pair arriving once the log is full is counted but not stored; since the scan cannot find it
  // later, each repeat of it is counted again.
  if (g_log.count < kErrorLogSize) g_log.entries[static_cast<std::size_t>(g_log.count)] = {code, file};
  // Saturates rather than overflowing the signed count.
  if (g_log.count < INT32_MAX) ++g_log.count;
  // The hook runs only for a pair not already held, and the text it gets lives only for the call.
  if (g_log.hook != nullptr) g_log.hook(code, file.c_str(), g_log.context);
}

}  // namespace

void report_error(int number, std::uint32_t component) {
  ++g_counts.errors;
  g_counts.last_error = number;
  const std::string file = component_file(component);
  koru::platform::trace("velt: error %d %s", number, file.c_str());
  log_error(number, file);
}

void report_damage(int code, std::uint32_t component) {
  report_damage_in(code, component_file(component));
}

void report_damage_in(int code, const std::string& file) {
  ++g_counts.damages;
  g_counts.last_damage = code;
  koru::platform::trace("velt: damage %d %s", code, file.c_str());
  log_error(code, file);
}

void report_warning(int number) {
  ++g_counts.warnings;
  g_counts.last_warning = number;
  koru::platform::trace("velt: warning %d", number);
}

void report_query_error(int number) {
  ++g_counts.query_errors;
  g_counts.last_query_error = number;
  koru::platform::trace("velt: query error %d", number);
}

void report_textbase_error(int number, std::uint32_t component) {
  ++g_counts.textbase_errors;
  g_counts.last_textbase_error = number;
  koru::platform::trace("velt: textbase error %d", number);
  log_error(number, component_file(component));
}

void report_file_error(const char* text, std::uint32_t component) {
  ++g_counts.file_errors;
  // Index 31 is never written here, so the zero it has held since construction or reset keeps the
  // copy terminated.
  std::strncpy(g_counts.last_file_error, text ? text : "", sizeof g_counts.last_file_error - 1);
  koru::platform::trace("velt: file error %s", text ? text : "");
  // Without a component file the text says which file it was.
  std::string file = component_file(component);
  // All file errors are logged under kDamageRead.
  log_error(kDamageRead, file.empty() ? std::string(text ? text : "") : file);
}

void report_error_text(int number, const char* text) {
  ++g_counts.error_texts;
  g_counts.last_error_text = number;
  koru::platform::trace("velt: error %d: %s", number, text ? text : "");
}

void report_fatal() {
  ++g_counts.fatals;
  koru::platform::trace("velt: fatal");
}

void report_progress(const char* text) { koru::platform::trace("velt: %s", text ? text : ""); }

// Engine loops can rely on this never stopping them.
bool break_requested() { return false; }

std::uint32_t progress_percent(std::uint32_t a, std::uint32_t b) {
  // The product wraps in 32 bits: a=50, b=200 gives 25, but a=50000000 overflows a*100.
  return b == 0 ? 0 : static_cast<std::uint32_t>(a * 100u) / b;
}

const ReportCounts& report_counts() { return g_counts; }
// Only the counts are reset; the error log, its hook and the scope are kept.
void report_reset() { g_counts = ReportCounts{}; }

// Saving the outer scope and restoring it in the destructor lets scopes nest, provided they end in
// reverse order.
ReportScope::ReportScope(std::uint32_t component) : previous_(g_log.scope) {
  g_log.scope = component;
}
ReportScope::~ReportScope() { g_log.scope = previous_; }

void error_set_hook(ErrorHook hook, void* context) {
  g_log.hook = hook;
  g_log.context = context;
}

int error_count() { return g_log.count; }

std::int32_t error_get(int index, std::string* file) {
  // An index past the stored entries returns 0 and leaves *file unchanged.
  if (index < 0 || index >= std::min(g_log.count, kErrorLogSize)) return 0;
  const LoggedError& e = g_log.entries[static_cast<std::size_t>(index)];
  if (file != nullptr) *file = e.file;
  return e.code;
}

void error_clear() {
  // Emptying the stored entries frees their strings; the hook and scope stay as they are.
  for (int i = 0; i < std::min(g_log.count, kErrorLogSize); ++i)
    g_log.entries[static_cast<std::size_t>(i)] = {};
  g_log.count = 0;
}

// The 300x cases are the DamageCode values from report.h.
const char* error_meaning(std::int32_t code) {
  switch (code) {
    case 1: return "a text cannot be found in its text file";
    case 8: return "a component file could not be read";
    case 11: return "a title cannot be found in the title file";
    case 13: return "a block larger than the cache holds was asked for";
    case 17: return "a posting record does not decode";
    case 19: return "a text number lies outside the textbase";
    case 23: return "a memory handle was locked while in use";
    case 2110: return "the PRELOAD header does not match the textbase definition";
    case kDamageMissing: return "the file is missing or cannot be opened";
    case kDamageShort: return "the file ends before the data it holds";
    case kDamageRange: return "an offset, count or length points outside its data";
    case kDamageRecord: return "a record does not decode";
    case kDamageRead: return "the file could not be read or created";
    default: return nullptr;
  }
}

}  // namespace velt
