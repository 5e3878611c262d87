// velt search, velt save, velt load: run a query and list its texts; write a
// query's result list to a saved-list file and read one back.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "damage_report.h"
#include "json_out.h"
#include "koru/platform/codepage.h"
#include "koru/platform/paths.h"
#include "query_parser.h"
#include "report.h"
#include "textbase_options.h"
#include "velt/velt.h"

namespace velt_tool {
namespace {

struct SearchArgs {
  TextbaseOptions textbase;
  std::string file;   // save and load
  std::string query;  // search and save, in the textbase code page
  bool has_query = false;
  std::uint8_t field = 0;
};

enum class Mode { kSearch, kSave, kLoad };

const char* mode_name(Mode mode) {
  return mode == Mode::kSearch ? "search" : mode == Mode::kSave ? "save" : "load";
}

const char* summary(Mode mode) {
  switch (mode) {
    case Mode::kSearch:
      return "The number of texts QUERY finds, then each text number and title.\n"
             "Put -- before a query that begins with '-'.";
    case Mode::kSave:
      return "Writes the result list of QUERY, with its terms, to FILE.";
    case Mode::kLoad:
      return "Reads a saved result list and lists its texts like velt search.";
  }
  return "";
}

// Returns nothing when the command is to run, else its exit code.
std::optional<int> parse(Mode mode, int argc, char** argv, SearchArgs& args) {
  CLI::App app;
  setup_command(app, mode_name(mode), summary(mode));
  if (mode != Mode::kSearch)
    app.add_option("file", args.file, "Saved-list file")->required()->check(non_empty());
  std::string query;
  int field = 0;
  if (mode != Mode::kLoad) {
    app.add_option("--field", field, "Search field N (0, the whole text, by default)")
        ->type_name("N")
        ->check(CLI::Range(0, 127));
    app.add_option("query", query, "The query, in the engine's query language");
  }
  add_textbase_options(app, args.textbase);
  if (std::optional<int> done = parse_command(app, argc, argv)) return done;
  // Checked here rather than by the parser, which would report a missing
  // query before an option it does not know ("-learning" for "-- -learning").
  if (mode != Mode::kLoad && app.get_option("query")->count() == 0)
    return usage_error(app, "a query is required (put -- before one that begins with '-')");
  // Typed text is Unicode; the engine works in the textbase code page.
  args.query = koru::platform::utf8_to_cp1252(query);
  args.field = static_cast<std::uint8_t>(field);
  args.has_query = mode != Mode::kLoad;
  return std::nullopt;
}

int open(Mode mode, const SearchArgs& args) {
  std::string error;
  velt::report_reset();
  const int rc = open_textbase(args.textbase, error);
  if (rc != kExitOk)
    std::fprintf(stderr, "velt %s: cannot open the textbase: %s\n", mode_name(mode), error.c_str());
  return rc;
}

// The syntax error of QUERY, or 0. Checked on a copy, as the engine cleans
// the query in place before it checks it.
std::uint16_t syntax_error(const std::string& query, std::uint8_t field) {
  std::string copy = query;
  return velt::query_check(copy, field).code;
}

int report_syntax_error(Mode mode, std::uint16_t code) {
  const char* meaning = velt::query_error_message(code);
  std::fprintf(stderr, "velt %s: query error %u: %s\n", mode_name(mode), code,
               meaning != nullptr ? meaning : "malformed query");
  return kExitQuerySyntax;
}

std::string title_of(VELT_RESULTLIST list, std::int32_t index) {
  char buffer[256] = {};
  if (!VELT_gettitle(list, index, buffer, sizeof buffer)) return {};
  return to_display(buffer);
}

void print_list(const SearchArgs& args, VELT_RESULTLIST list, std::uint16_t error,
                bool with_query) {
  const std::int32_t count = VELT_countresults(list);
  std::vector<std::uint32_t> texts;
  for (std::int32_t i = 0; i < count; ++i) texts.push_back(VELT_gettextno(list, i));
  if (args.textbase.json) {
    std::string out = "{";
    if (with_query) {
      out += "\"query\":" + json_string(to_display(args.query)) +
             ",\"field\":" + std::to_string(args.field) + ",\"error\":" + std::to_string(error) +
             ",";
    }
    out += "\"count\":" + std::to_string(count) + ",\"texts\":[";
    for (std::size_t i = 0; i < texts.size(); ++i)
      out += (i > 0 ? "," : "") + std::to_string(texts[i]);
    out += "]}\n";
    std::fputs(out.c_str(), stdout);
    return;
  }
  std::printf("%d\n", count);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string title = title_of(list, i);
    if (title.empty())
      std::printf("%u\n", texts[static_cast<std::size_t>(i)]);
    else
      std::printf("%u\t%s\n", texts[static_cast<std::size_t>(i)], title.c_str());
  }
}

// Runs the query; LIST gets the result. Returns kExitOk or the syntax exit.
int run_query(Mode mode, const SearchArgs& args, VELT_RESULTLIST& list, std::uint16_t& error) {
  error = syntax_error(args.query, args.field);
  if (error != 0) {
    list = VELT_RESULTLIST_EMPTY;
    return kExitQuerySyntax;
  }
  list = VELT_search(1, args.query.c_str(), args.field);
  (void)mode;
  return kExitOk;
}

int run(Mode mode, int argc, char** argv) {
  SearchArgs args;
  if (std::optional<int> done = parse(mode, argc, argv, args)) return *done;
  if (int rc = open(mode, args); rc != kExitOk) return rc;

  int rc = kExitOk;
  VELT_RESULTLIST list = VELT_RESULTLIST_EMPTY;
  if (mode == Mode::kLoad) {
    std::uint32_t length = 0;
    const std::string path = koru::platform::to_internal(args.file);
    list = VELT_newreadbitmap(path.c_str(), 0, &length);
    if (length == 0) {
      std::fprintf(stderr, "velt load: %s is not a readable saved result list\n",
                   args.file.c_str());
      rc = kExitInput;
    } else {
      print_list(args, list, 0, false);
    }
  } else {
    std::uint16_t error = 0;
    rc = run_query(mode, args, list, error);
    if (rc == kExitQuerySyntax) {
      if (args.textbase.json && mode == Mode::kSearch) print_list(args, list, error, true);
      report_syntax_error(mode, error);
    } else if (mode == Mode::kSearch) {
      print_list(args, list, 0, true);
    } else {
      const std::string path = koru::platform::to_internal(args.file);
      if (VELT_countresults(list) <= 0) {
        // Nothing found is no failure; there is just no list to keep.
        std::fprintf(stderr, "velt save: the query found nothing; %s is not written\n",
                     args.file.c_str());
        std::printf("0\n");
      } else if (!VELT_newwritebitmap(path.c_str(), 0, list)) {
        std::fprintf(stderr, "velt save: %s could not be written completely\n", args.file.c_str());
        rc = kExitOutput;
      } else {
        std::printf("%d\n", VELT_countresults(list));
      }
    }
  }
  if (list > 0) VELT_resultlist_destroy(list);
  close_textbase();
  return finish_with_damage(mode == Mode::kSearch ? "velt search"
                            : mode == Mode::kSave ? "velt save"
                                                  : "velt load",
                            rc);
}

}  // namespace

int cmd_search(int argc, char** argv) { return run(Mode::kSearch, argc, argv); }
int cmd_save(int argc, char** argv) { return run(Mode::kSave, argc, argv); }
int cmd_load(int argc, char** argv) { return run(Mode::kLoad, argc, argv); }

}  // namespace velt_tool
