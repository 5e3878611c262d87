#include "report.h"

#include <cstring>

#include "koru/platform/trace.h"

namespace velt {
namespace {
ReportCounts g_counts;
}

void report_error(int number) {
  ++g_counts.errors;
  g_counts.last_error = number;
  koru::platform::trace("velt: error %d", number);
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

void report_textbase_error(int number) {
  ++g_counts.textbase_errors;
  g_counts.last_textbase_error = number;
  koru::platform::trace("velt: textbase error %d", number);
}

void report_file_error(const char* text) {
  ++g_counts.file_errors;
  std::strncpy(g_counts.last_file_error, text ? text : "", sizeof g_counts.last_file_error - 1);
  koru::platform::trace("velt: file error %s", text ? text : "");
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

bool break_requested() { return false; }

std::uint32_t progress_percent(std::uint32_t a, std::uint32_t b) {
  return b == 0 ? 0 : static_cast<std::uint32_t>(a * 100u) / b;
}

const ReportCounts& report_counts() { return g_counts; }
void report_reset() { g_counts = ReportCounts{}; }

}  // namespace velt
