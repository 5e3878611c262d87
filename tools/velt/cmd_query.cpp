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
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "damage_report.h"
#include "json_out.h"
#include "koru/markup/velt_html_parse_highlight.h"
#include "koru/markup/velt_xml_section.h"
#include "koru/platform/codepage.h"
#include "koru/platform/paths.h"
#include "koru/platform/safe_file.h"
#include "koru/platform/settings.h"
#include "koru/search/query.h"
#include "query_parser.h"
#include "textbase_options.h"

namespace velt_tool {
namespace {

enum class Mode { kQuery, kReport, kOpen };

struct QueryArgs {
  koru::search::RequestMap request;
  TextbaseOptions options;  // --config, --settings, --json
  std::string output;       // open
  std::int32_t position = 0;
  // open: hit markup replacing the settings' [HIGHLIGHT] Start, End, Anchor.
  std::optional<std::string> start, end, anchor;
};

const char* mode_name(Mode mode) {
  return mode == Mode::kQuery ? "query" : mode == Mode::kReport ? "report" : "open";
}

const char* summary(Mode mode) {
  switch (mode) {
    case Mode::kQuery:
      return "Runs the request of the search form and prints its result list.";
    case Mode::kReport:
      return "Runs the request of the search form and prints its report.";
    case Mode::kOpen:
      return "Runs the request and writes the highlighted copy of the document at\n"
             "position P (from 0) of the result list to FILE.";
  }
  return "";
}

bool all_digits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Why KEY is not a request key velt takes, or nothing: "qtype" and the field
// keys "000" to "127" (three digits, as the search form writes them).
std::optional<std::string> bad_request_key(const std::string& key, const std::string& value) {
  if (key == "qtype") {
    if (all_digits(value) && std::strtol(value.c_str(), nullptr, 10) == 1) return std::nullopt;
    return "qtype=" + value + ": only 1 (search by fields) can be run; the other request types "
           "work on a list held from an earlier request";
  }
  if (key == "docNo")
    return "docNo selects a document of a list held from an earlier request; velt open "
           "--position does that";
  if (key.size() == 3 && all_digits(key) && std::strtol(key.c_str(), nullptr, 10) <= 127)
    return std::nullopt;
  return "unknown request key '" + key + "' (field keys are 000 to 127, besides qtype)";
}

// The KEY=VALUE arguments into the request map.
std::optional<std::string> take_requests(const std::vector<std::string>& arguments,
                                         koru::search::RequestMap& request) {
  for (const std::string& arg : arguments) {
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos || eq == 0) return "'" + arg + "' is not KEY=VALUE";
    const std::string key = arg.substr(0, eq);
    const std::string value = arg.substr(eq + 1);
    if (auto why = bad_request_key(key, value)) return why;
    if (request.count(key)) return "request key " + key + " is given twice";
    // Typed text is Unicode; the engine works in the textbase code page.
    request[key] = koru::platform::utf8_to_cp1252(value);
  }
  if (!request.count("qtype")) request["qtype"] = "001";
  return std::nullopt;
}

std::optional<int> parse(Mode mode, int argc, char** argv, QueryArgs& args) {
  CLI::App app;
  setup_command(app, mode_name(mode), summary(mode));
  std::vector<std::string> requests;
  app.add_option("requests", requests,
                 "KEY=VALUE: 000 the whole text, 002-006 the form's fields,\n"
                 "007 the category (competitive or working), any field 000-127")
      ->type_name("KEY=VALUE");
  add_config_options(app, args.options);
  if (mode == Mode::kOpen) {
    app.add_option("--position", args.position, "Position in the result list, from 0")
        ->required()
        ->type_name("P")
        ->check(CLI::Range(0, 0x7FFFFFFF));
    app.add_option("--output", args.output, "File the highlighted copy is written to")
        ->required()
        ->type_name("FILE")
        ->check(non_empty());
    app.add_option("--start", args.start, "Markup before each hit (default: [HIGHLIGHT] Start)");
    app.add_option("--end", args.end, "Markup after each hit (default: [HIGHLIGHT] End)");
    app.add_option("--anchor", args.anchor,
                   "Anchor before each hit, %d its number (default: [HIGHLIGHT] Anchor)");
  }
  if (std::optional<int> done = parse_command(app, argc, argv)) return done;
  if (auto why = take_requests(requests, args.request)) return usage_error(app, *why);
  return std::nullopt;
}

// The first field value that is not a well-formed query, reported; 0 if none.
int check_syntax(Mode mode, const koru::search::RequestMap& request) {
  for (const auto& [key, text] : request) {
    if (key == "qtype" || text.empty()) continue;
    const long field = std::strtol(key.c_str(), nullptr, 10);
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

// Why the document of TEXT cannot be read, or nothing. Checked before the
// copy is written, so that a document that cannot be read is a failure
// rather than an empty copy.
std::optional<std::string> unreadable_document(koru::search::CTextbaseConnection& connection,
                                               std::uint32_t text) {
  if (connection.configuration().index_dynamic() == 0) return std::nullopt;  // from the textbase
  std::string path;
  if (connection.document_path(text, path) == 0 || path.empty())
    return "the document list names no document for text " + std::to_string(text);
  const auto native = koru::platform::to_native(koru::platform::to_internal(path));
  if (!native) return "the document " + path + " lies on a drive that [Drives] does not map";
  std::ifstream probe(*native, std::ios::binary);
  if (!probe) return "the document " + *native + " cannot be read: " + std::strerror(errno);
  return std::nullopt;
}

// A highlighter made ahead of the search service's, with the markup given
// on the command line in place of the settings'. It stays the one in use
// until the command ends.
class MarkupOverride {
 public:
  MarkupOverride(koru::search::CTextbaseConnection& connection, const QueryArgs& args) {
    if (!args.start && !args.end && !args.anchor) return;
    highlighter_ = koru::markup::VeltHTMLParseHighlight::Create(&connection.field_definitions());
    koru::markup::SetHighlighter(highlighter_.get());
    if (args.start) koru::markup::VeltXMLSection::s_strStart = *args.start;
    if (args.end) koru::markup::VeltXMLSection::s_strEnd = *args.end;
    if (args.anchor) koru::markup::VeltXMLSection::s_strAnchor = *args.anchor;
  }
  ~MarkupOverride() {
    if (highlighter_) highlighter_->DeleteOutput();
  }
  MarkupOverride(const MarkupOverride&) = delete;
  MarkupOverride& operator=(const MarkupOverride&) = delete;

 private:
  std::unique_ptr<koru::markup::VeltHTMLParseHighlight> highlighter_;
};

void print_list(const QueryArgs& args, koru::search::CQuery& query) {
  std::vector<std::string> titles;
  query.GetTitles(titles);
  const std::int32_t count = query.GetCount();
  if (args.options.json) {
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
  if (std::optional<int> done = parse(mode, argc, argv, args)) return *done;

  // The configuration is found as velt info finds it, with the same words
  // for what is missing.
  std::string config = args.options.config;
  std::string error;
  if (config.empty() && !config_from_settings(args.options.settings, config, error)) {
    std::fprintf(stderr, "velt %s: cannot open the textbase: %s\n", mode_name(mode), error.c_str());
    return kExitNoTextbase;
  }
  koru::search::CTextbaseConnection& connection = koru::search::textbase_connection();
  const auto opened = [&] {
    const StartupExit fatal_exit;
    return connection.open_config(config);
  }();
  if (opened != 1) return kExitNoTextbase;  // the connection has said why
  if (int rc = check_syntax(mode, args.request); rc != kExitOk) return rc;

  koru::search::CQuery query(connection);
  koru::search::RequestMap request = args.request;
  if (!query.Request(request)) {
    std::fprintf(stderr, "velt %s: the request was not taken\n", mode_name(mode));
    return kExitUsage;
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
      return kExitNotFound;
    }
    if (auto why = unreadable_document(connection, query.GetTextNumber(args.position))) {
      std::fprintf(stderr, "velt open: %s\n", why->c_str());
      return kExitInput;
    }
    const MarkupOverride markup(connection, args);
    // Replaced whole under a fresh name: never written through a link or
    // into a file of someone else.
    koru::platform::ReplacingFile archive(args.output);
    if (archive.ok()) query.OpenDocument(archive.stream(), args.position);
    if (!archive.ok() || !archive.commit()) {
      std::fprintf(stderr, "velt open: %s\n", archive.error().c_str());
      return kExitOutput;
    }
    const std::uint32_t text = query.GetTextNumber(args.position);
    if (args.options.json) {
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
