// velt query, velt report, velt open: the search service as the search form
// drives it. KEY=VALUE arguments make the request map ("000" the whole text,
// "002" to "006" the form's fields, "007" the category; "qtype" is "001"
// unless given); the textbase is opened as the program opens it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "damage_report.h"
#include "json_out.h"
#include "koru/platform/codepage.h"
#include "koru/platform/paths.h"
#include "koru/platform/settings.h"
#include "koru/search/query.h"
#include "query_parser.h"

namespace velt_tool {
namespace {

enum class Mode { kQuery, kReport, kOpen };

struct QueryArgs {
  koru::search::RequestMap request;
  std::string config;
  std::string settings;
  std::string output;  // open
  std::int32_t position = 0;
  bool has_position = false;
  bool json = false;
};

const char* mode_name(Mode mode) {
  return mode == Mode::kQuery ? "query" : mode == Mode::kReport ? "report" : "open";
}

void usage(std::FILE* out, Mode mode) {
  switch (mode) {
    case Mode::kQuery:
      std::fputs("usage: velt query [KEY=VALUE ...] [options]\n"
                 "  runs the request of the search form and prints its result list\n",
                 out);
      break;
    case Mode::kReport:
      std::fputs("usage: velt report [KEY=VALUE ...] [options]\n"
                 "  runs the request and prints its report\n",
                 out);
      break;
    case Mode::kOpen:
      std::fputs("usage: velt open [KEY=VALUE ...] --position P --output FILE [options]\n"
                 "  runs the request and writes the highlighted copy of the document at\n"
                 "  position P (from 0) of the result list to FILE\n",
                 out);
      break;
  }
  std::fputs("  keys: 000 whole text, 002-006 the form's fields, 007 category, qtype\n"
             "  --config FILE     index configuration (default: the settings store)\n"
             "  --settings FILE   settings file whose ConfigFile names it\n"
             "  --json            one JSON object instead of text\n",
             out);
}

int fail_usage(Mode mode, const std::string& error) {
  std::fprintf(stderr, "velt %s: %s\n", mode_name(mode), error.c_str());
  usage(stderr, mode);
  return kExitUsage;
}

bool parse_position(const char* s, std::int32_t& out) {
  if (s == nullptr || *s < '0' || *s > '9') return false;
  errno = 0;
  char* end = nullptr;
  long n = std::strtol(s, &end, 10);
  if (errno != 0 || *end != '\0' || n > 0x7FFFFFFF) return false;
  out = static_cast<std::int32_t>(n);
  return true;
}

int parse(Mode mode, int argc, char** argv, QueryArgs& args) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)name;
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      usage(stdout, mode);
      return -1;
    } else if (arg == "--json") {
      args.json = true;
    } else if (arg == "--config") {
      const char* v = value("--config");
      if (v == nullptr) return fail_usage(mode, "--config needs a file");
      args.config = v;
    } else if (arg == "--settings") {
      const char* v = value("--settings");
      if (v == nullptr) return fail_usage(mode, "--settings needs a file");
      args.settings = v;
    } else if (mode == Mode::kOpen && arg == "--output") {
      const char* v = value("--output");
      if (v == nullptr) return fail_usage(mode, "--output needs a file");
      args.output = v;
    } else if (mode == Mode::kOpen && arg == "--position") {
      if (!parse_position(value("--position"), args.position))
        return fail_usage(mode, "--position takes a position from 0");
      args.has_position = true;
    } else if (const auto eq = arg.find('='); eq != std::string::npos && eq > 0 && arg[0] != '-') {
      // Typed text is Unicode; the engine works in the textbase code page.
      args.request[arg.substr(0, eq)] = koru::platform::utf8_to_cp1252(arg.substr(eq + 1));
    } else {
      return fail_usage(mode, "unexpected argument " + arg);
    }
  }
  if (mode == Mode::kOpen && (args.output.empty() || !args.has_position))
    return fail_usage(mode, "--position and --output are needed");
  if (!args.request.count("qtype")) args.request["qtype"] = "001";
  return kExitOk;
}

// The first field value that is not a well-formed query, reported; 0 if none.
int check_syntax(Mode mode, const koru::search::RequestMap& request) {
  for (const auto& [key, text] : request) {
    if (key.size() != 3 || key == "007" || text.empty()) continue;
    char* end = nullptr;
    const long field = std::strtol(key.c_str(), &end, 10);
    if (*end != '\0' || field < 0 || field > 127) continue;
    std::string copy = text;
    const velt::QueryCheck check = velt::query_check(copy, static_cast<std::uint8_t>(field));
    if (check.ok()) continue;
    const char* meaning = velt::query_error_message(check.code);
    std::fprintf(stderr, "velt %s: query error %u in %s: %s\n", mode_name(mode), check.code,
                 key.c_str(), meaning != nullptr ? meaning : "malformed query");
    return kExitQuerySyntax;
  }
  return kExitOk;
}

void print_list(const QueryArgs& args, koru::search::CQuery& query) {
  std::vector<std::string> titles;
  query.GetTitles(titles);
  const std::int32_t count = query.GetCount();
  if (args.json) {
    std::string out = "{\"count\":" + std::to_string(count) + ",\"texts\":[";
    for (std::int32_t i = 0; i < count; ++i)
      out += (i > 0 ? "," : "") + std::to_string(query.GetTextNumber(i));
    out += "],\"titles\":[";
    for (std::int32_t i = 0; i < count && i < static_cast<std::int32_t>(titles.size()); ++i)
      out += (i > 0 ? "," : "") + json_string(to_display(titles[static_cast<std::size_t>(i)]));
    out += "]}\n";
    std::fputs(out.c_str(), stdout);
    return;
  }
  std::printf("Found %d results\n", count);
  for (std::size_t i = 0; i < titles.size(); ++i)
    std::printf("%zu. %s\n", i + 1, to_display(titles[i]).c_str());
}

int run_request(Mode mode, int argc, char** argv) {
  QueryArgs args;
  if (int rc = parse(mode, argc, argv, args); rc != kExitOk) return rc < 0 ? kExitOk : rc;
  if (!args.settings.empty()) koru::platform::settings_set_override(args.settings);

  koru::search::CTextbaseConnection& connection = koru::search::textbase_connection();
  const int opened = args.config.empty() ? connection.open() : connection.open_config(args.config);
  if (opened != 1) return kExitNoTextbase;  // the connection has said why
  if (int rc = check_syntax(mode, args.request); rc != kExitOk) return rc;

  koru::search::CQuery query(connection);
  koru::search::RequestMap request = args.request;
  if (!query.Request(request)) {
    std::fprintf(stderr, "velt %s: the request was not taken\n", mode_name(mode));
    return 1;
  }
  if (mode == Mode::kQuery) {
    print_list(args, query);
  } else if (mode == Mode::kReport) {
    query.WriteReport(std::cout);
    std::cout.flush();
  } else {
    if (args.position >= query.GetCount()) {
      std::fprintf(stderr, "velt open: the list holds %d documents; there is no position %d\n",
                   query.GetCount(), args.position);
      return 1;
    }
    std::ofstream archive(args.output, std::ios::binary | std::ios::trunc);
    if (!archive) {
      std::fprintf(stderr, "velt open: cannot write %s\n", args.output.c_str());
      return 1;
    }
    query.OpenDocument(archive, args.position);
    archive.close();
    const std::uint32_t text = query.GetTextNumber(args.position);
    if (args.json) {
      std::printf("{\"text\":%u,\"position\":%d,\"highlights\":%d,\"output\":%s}\n", text,
                  args.position, query.GetHighlightCount(), json_string(args.output).c_str());
    } else {
      std::printf("%d\n", query.GetHighlightCount());
    }
  }
  return kExitOk;
}

int run(Mode mode, int argc, char** argv) {
  const int rc = run_request(mode, argc, argv);
  const std::string command = std::string("velt ") + mode_name(mode);
  return rc == kExitUsage ? rc : finish_with_damage(command.c_str(), rc);
}

}  // namespace

int cmd_query(int argc, char** argv) { return run(Mode::kQuery, argc, argv); }
int cmd_report(int argc, char** argv) { return run(Mode::kReport, argc, argv); }
int cmd_open(int argc, char** argv) { return run(Mode::kOpen, argc, argv); }

}  // namespace velt_tool
