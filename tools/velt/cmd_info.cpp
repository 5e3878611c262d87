// velt info: what the engine knows about a textbase after start-up.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "definition.h"
#include "engine_state.h"
#include "entries.h"
#include "files.h"
#include "numeric_search.h"
#include "titles.h"
#include "velt/velt.h"
#include "json_out.h"
#include "report.h"
#include "textbase_options.h"

namespace velt_tool {
namespace {

// One defined field as reported. has_search_name is kept apart from search_name so that a field
// whose name exists but displays as empty still prints it, where a field with no name prints "-"
// or null.
struct FieldInfo {
  int number;
  std::uint16_t rules;
  std::string search_name;  // UTF-8; empty when none
  bool has_search_name;
  std::string role;  // empty when none
};

// Field numbers run from 1 to kMaxField and undefined ones are skipped, so the list comes out in
// field-number order.
std::vector<FieldInfo> defined_fields() {
  std::vector<FieldInfo> fields;
  for (int n = 1; n <= velt::kMaxField; ++n) {
    if (!velt::field_defined(n)) continue;
    FieldInfo f{n, velt::field_rules(n), "", false, ""};
    if (const char* name = velt::field_search_name(n)) {
      f.search_name = to_display(name);
      f.has_search_name = true;
    }
    // Every role is tested against the field; if more than one role names it, the name of the last
    // such role is kept.
    for (int role = 0; role < velt::kRoleCount; ++role)
      if (velt::special_field(role) == n) f.role = std::string(velt::special_role_name(role));
    fields.push_back(std::move(f));
  }
  return fields;
}

// The word list and inverted index through wildcards, the positional index
// through proximity searches, and every numeric index over its whole range.
void check_words() {
  // Each result list is destroyed at once: the searches are run only so that the engine reads
  // those index parts, and any damage it meets is added to its error log, which cmd_info counts.
  const VELT_RESULTLIST all = VELT_search(1, "a* or e* or i* or o* or t*", 0);
  VELT_resultlist_destroy(all);
  const VELT_RESULTLIST near = VELT_search(1, "t* /5w a*", 0);
  VELT_resultlist_destroy(near);
  const VELT_RESULTLIST sentences = VELT_search(1, "t* /1s a*", 0);
  VELT_resultlist_destroy(sentences);
  const VELT_RESULTLIST paragraphs = VELT_search(1, "t* /1p a*", 0);
  VELT_resultlist_destroy(paragraphs);
  // A default-built range is used for each defined field, and the bitmap it yields is freed
  // unread.
  for (int field = 1; field <= velt::kMaxField; ++field) {
    if (!velt::field_defined(field)) continue;
    velt::NumericRange everything;
    velt::bitmap_free(velt::numeric_search(static_cast<std::uint8_t>(field), everything));
  }
}

// Reads every component the engine can reach once: the word side, then each
// text with all its pages, its title and entry. Whatever is damaged is
// reported by the engine on the way. A part of the textbase whose files are
// all absent (a textbase without texts or words) has nothing to check.
bool present(int component) { return velt::component_exists(velt::component_key(component, 0)); }

// The word side is checked when either its tables or its words are present. Titles and entries are
// looked up for every text number from 1 to text_count, even when the text component is absent;
// pages are read from 0 until the first page that does not exist.
void check_components() {
  if (present(velt::kCompTables) || present(velt::kCompWords)) check_words();
  const bool titles = present(velt::kCompHeader), texts = present(velt::kCompText);
  if (!titles && !texts) return;
  for (std::uint32_t t = 1; t <= velt::text_count(); ++t) {
    char title[128];
    if (titles) velt::title_lookup(t, title);
    std::string entry;
    velt::entry_lookup(t, entry);
    if (!texts) continue;
    VELT_TEXT text = VELT_text_load(1, t, VELT_RESULTLIST_NEUTRAL);
    for (std::int32_t page = 0; text != nullptr && VELT_text_page_exists(text, page); ++page)
      VELT_text_getrawtext(text, page);
    VELT_text_discard(text);
  }
}

// What went wrong during start-up without stopping it.
std::vector<std::string> problems() {
  std::vector<std::string> out;
  // Problems are listed in a fixed order: the incomplete definition, the report counters, then the
  // engine's logged errors.
  if (!velt::definition_complete())
    out.push_back("the definition file lacks a required [VELT] key: no field is defined");
  const velt::ReportCounts& counts = velt::report_counts();
  if (counts.textbase_errors > 0)
    out.push_back("the PRELOAD header does not match the definition (textbase error " +
                  std::to_string(counts.last_textbase_error) + ")");
  if (counts.file_errors > 0)
    out.push_back(std::string("file error: ") + counts.last_file_error);
  if (counts.warnings > 0) out.push_back("warning " + std::to_string(counts.last_warning));
  // The engine may count more errors than its log holds, so only the logged ones, up to
  // VELT_ERROR_LOG_SIZE, can be fetched.
  for (int i = 0; i < VELT_error_count() && i < VELT_ERROR_LOG_SIZE; ++i) {
    char file[1024];
    const int code = VELT_get_error(i, file, sizeof file);
    const char* meaning = VELT_error_message(code);
    // The ": " is left out when the error names no file, so the line starts with the meaning.
    out.push_back(std::string(file) + (file[0] != '\0' ? ": " : "") +
                  (meaning != nullptr ? meaning : "internal error") + " (error " +
                  std::to_string(code) + ")");
  }
  return out;
}

void print_text(const std::vector<FieldInfo>& fields, const std::vector<std::string>& notes) {
  std::printf("Textbase name:  %s\n", to_display(velt::textbase_name()).c_str());
  std::printf("Texts:          %u\n", velt::text_count());
  std::printf("Textbase date:  %d\n", velt::textbase_date());
  std::printf("Highest field:  %d\n", velt::highest_defined_field());
  std::printf("Fields:         %zu\n", fields.size());
  for (const FieldInfo& f : fields) {
    const std::string rules = velt::rule_names(f.rules);
    std::printf("  %3d  rules %s  search name %s  role %s\n", f.number,
                rules.empty() ? "-" : rules.c_str(),
                f.has_search_name ? f.search_name.c_str() : "-",
                f.role.empty() ? "-" : f.role.c_str());
  }
  for (const std::string& note : notes) std::printf("Problem:        %s\n", note.c_str());
}

void print_json(const std::vector<FieldInfo>& fields, const std::vector<std::string>& notes) {
  std::string out = "{\"textbase_name\":" + json_string(to_display(velt::textbase_name()));
  out += ",\"texts\":" + std::to_string(velt::text_count());
  out += ",\"textbase_date\":" + std::to_string(velt::textbase_date());
  out += ",\"highest_field\":" + std::to_string(velt::highest_defined_field());
  out += ",\"fields\":[";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldInfo& f = fields[i];
    if (i > 0) out += ',';
    out += "{\"number\":" + std::to_string(f.number) + ",\"rules\":[";
    const std::string names = velt::rule_names(f.rules);
    // rule_names gives a comma-separated list that is split into a JSON array, so "a,b" becomes
    // ["a","b"]; an empty list never enters the loop and gives [].
    for (std::size_t pos = 0; pos < names.size();) {
      std::size_t end = names.find(',', pos);
      if (end == std::string::npos) end = names.size();
      if (pos > 0) out += ',';
      out += json_string(names.substr(pos, end - pos));
      pos = end + 1;
    }
    out += "],\"rule_flags\":" + std::to_string(f.rules);
    // null means the field has no search name, which is not the same as an empty string.
    out += ",\"search_name\":" + (f.has_search_name ? json_string(f.search_name) : "null");
    out += ",\"role\":" + (f.role.empty() ? std::string("null") : json_string(f.role)) + "}";
  }
  out += "],\"problems\":[";
  for (std::size_t i = 0; i < notes.size(); ++i) out += (i > 0 ? "," : "") + json_string(notes[i]);
  out += "]}\n";
  std::fputs(out.c_str(), stdout);
}

}  // namespace

int cmd_info(int argc, char** argv) {
  TextbaseOptions options;
  std::string error;
  CLI::App app;
  setup_command(app, "info", "What the engine knows about a textbase: name, texts, date, fields.");
  add_textbase_options(app, options);
  if (std::optional<int> done = parse_command(app, argc, argv)) return *done;

  // The counters are reset before the textbase is opened, so that problems() sees only what this
  // start-up reported.
  velt::report_reset();
  if (int rc = open_textbase(options, error); rc != kExitOk) {
    std::fprintf(stderr, "velt info: cannot open the textbase: %s\n", error.c_str());
    return rc;
  }
  const auto fields = defined_fields();
  // Damage is judged by the errors logged during check_components alone. Errors that start-up
  // already logged are listed as problems but do not change the exit code.
  const int at_start = VELT_error_count();
  check_components();
  const bool damaged = VELT_error_count() > at_start;
  const auto notes = problems();
  if (options.json) print_json(fields, notes);
  else print_text(fields, notes);
  // The textbase is closed only after printing, because both printers still query the engine for
  // the name, count and date.
  close_textbase();
  // A damaged component makes the textbase unfit for use.
  return damaged ? kExitNoTextbase : kExitOk;
}

}  // namespace velt_tool
