// The engine's reporting hooks. Engine code reports conditions here at the
// places where they arise; the hooks count them and write them to the debug
// trace, so that a front end (or a test) can see what happened.
#pragma once

#include <cstdint>
#include <string>

namespace velt {

// No component file goes with the report.
constexpr std::uint32_t kNoComponent = 0xFFFFFFFFu;

// Damage found while reading a component file: the reports the readers add
// to the engine's own numbered errors. Their values and meanings are part
// of the C interface (VELT_ERROR_ in velt.h).
enum DamageCode : int {
  kDamageMissing = 3001,  // the file is missing or cannot be opened
  kDamageShort = 3002,    // the file ends before what it holds
  kDamageRange = 3003,    // an offset, count or length points outside its data
  kDamageRecord = 3004,   // a record does not decode
  kDamageRead = 3005,     // a file error: the file could not be read or created
};

// Errors and textbase errors with COMPONENT (a component key) name that
// component's file to the error hook and the error log; without one they
// name the component a ReportScope has set, if any.
void report_error(int number, std::uint32_t component = kNoComponent);
// Damage a reader found in COMPONENT's file (a DamageCode), counted apart
// from the numbered errors.
void report_damage(int code, std::uint32_t component);
void report_warning(int number);
void report_query_error(int number);
void report_textbase_error(int number, std::uint32_t component = kNoComponent);
void report_file_error(const char* text, std::uint32_t component = kNoComponent);
// Damage found in a file that is not a component file (a document list, a
// document it names): FILE is its path.
void report_damage_in(int code, const std::string& file);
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
      error_texts = 0, fatals = 0, damages = 0;
  int last_error = 0, last_warning = 0, last_query_error = 0, last_textbase_error = 0,
      last_error_text = 0, last_damage = 0;
  char last_file_error[32] = {};
};
const ReportCounts& report_counts();
void report_reset();

// Names the component file that reports without a component of their own
// are about, for as long as the scope lives (readers whose decoders do not
// know the file, such as the posting records of a page). Scopes nest.
class ReportScope {
 public:
  explicit ReportScope(std::uint32_t component);
  ~ReportScope();
  ReportScope(const ReportScope&) = delete;
  ReportScope& operator=(const ReportScope&) = delete;

 private:
  std::uint32_t previous_;
};

// The error log behind the C interface: the distinct (code, file) pairs of
// errors, textbase errors and file errors since the last clear, in the
// order first seen, and a hook called once for each new pair.
using ErrorHook = void (*)(std::int32_t code, const char* file, void* context);
void error_set_hook(ErrorHook hook, void* context);
constexpr int kErrorLogSize = 16;
int error_count();  // pairs seen since the clear, also those past the log
// Code of pair INDEX (0 = first) and its file ("" when none); 0 when the log
// holds no such pair.
std::int32_t error_get(int index, std::string* file);
void error_clear();
// What a code means, in a few words; nullptr for a code the engine never
// gives.
const char* error_meaning(std::int32_t code);

}  // namespace velt
