// The engine's reporting hooks. Engine code reports conditions here at the
// places where they arise; the hooks count them and write them to the debug
// trace, so that a front end (or a test) can see what happened.
#pragma once

#include <cstdint>

namespace velt {

void report_error(int number);
void report_warning(int number);
void report_query_error(int number);
void report_textbase_error(int number);
void report_file_error(const char* text);
void report_error_text(int number, const char* text);
void report_fatal();
void report_progress(const char* text);

// Asked inside long loops; there is no way to interrupt, so always false.
bool break_requested();

// a * 100 / b in unsigned 32-bit arithmetic (0 when b is 0).
std::uint32_t progress_percent(std::uint32_t a, std::uint32_t b);

// What the hooks have been given since the last reset, for tests and tools.
struct ReportCounts {
  int errors = 0, warnings = 0, query_errors = 0, textbase_errors = 0, file_errors = 0,
      error_texts = 0, fatals = 0;
  int last_error = 0, last_warning = 0, last_query_error = 0, last_textbase_error = 0,
      last_error_text = 0;
  char last_file_error[32] = {};
};
const ReportCounts& report_counts();
void report_reset();

}  // namespace velt
