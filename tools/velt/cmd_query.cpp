// velt query / velt report: a request map from KEY=VALUE arguments ("qtype"
// 001 unless given), handed to the search service on a textbase opened the
// way the desktop program opens it.
#include "cmd_query.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "json_out.h"
#include "koru/platform/codepage.h"
#include "koru/platform/settings.h"
#include "koru/search/query.h"
#include "koru/search/textbase_connection.h"
#include "report.h"
#include "textbase_options.h"

namespace velt_tool {
namespace {

enum class Mode { kQuery, kReport };

const char* name_of(Mode mode) { return mode == Mode::kQuery ? "query" : "report"; }

void usage(Mode mode, std::FILE* out) {
  std::fprintf(out,
               "usage: velt %s [options] [KEY=VALUE ...]\n"
               "  KEY is a field key (\"000\" whole text, \"002\"...\"006\", \"007\" category),\n"
               "  \"qtype\" (001 search, the default) or \"docNo\"; VALUE is UTF-8.\n"
               "  --config FILE                      index configuration of the textbase\n"
               "  --settings FILE                    settings file whose ConfigFile names it\n"
               "                                     (default: the usual settings store)\n"
               "  --json                             one JSON object instead of text\n",
               name_of(mode));
}

int usage_error(Mode mode, const std::string& error) {
  std::fprintf(stderr, "velt %s: %s\n", name_of(mode), error.c_str());
  usage(mode, stderr);
  return kExitUsage;
}

std::string json_array(const std::vector<std::string>& items, bool quote) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i)
    out += (i > 0 ? "," : "") + (quote ? json_string(items[i]) : items[i]);
  return out + "]";
}

void print_query(koru::search::CQuery& query, bool json) {
  const std::int32_t count = query.GetCount();
  std::vector<std::string> titles;
  if (count > 0) query.GetTitles(titles);  // otherwise it holds only "Not Found"
  if (json) {
    std::vector<std::string> texts;
    for (std::int32_t i = 0; i < count; ++i) texts.push_back(std::to_string(query.GetTextNumber(i)));
    std::vector<std::string> shown;
    for (const std::string& t : titles) shown.push_back(to_display(t));
    std::printf("{\"count\":%d,\"texts\":%s,\"titles\":%s}\n", static_cast<int>(count),
                json_array(texts, false).c_str(), json_array(shown, true).c_str());
    return;
  }
  std::printf("Found %d results\n", static_cast<int>(count));
  for (std::size_t i = 0; i < titles.size(); ++i)
    std::printf("%zu. %s\n", i + 1, to_display(titles[i]).c_str());
}

void print_report(koru::search::CQuery& query, bool json) {
  std::ostringstream report;
  const int written = query.WriteReport(report);
  const std::string text = to_display(report.str());
  if (json) std::printf("{\"written\":%s,\"report\":%s}\n", written ? "true" : "false", json_string(text).c_str());
  else std::fputs(text.c_str(), stdout);
}

int run(Mode mode, int argc, char** argv) {
  TextbaseOptions options;
  koru::search::RequestMap request;
  std::string error;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      usage(mode, stdout);
      return kExitOk;
    }
    switch (take_textbase_option(options, argc, argv, i, error)) {
      case OptionResult::kConsumed:
        continue;
      case OptionResult::kError:
        return usage_error(mode, error);
      case OptionResult::kNotMine:
        break;
    }
    const char* eq = std::strchr(argv[i], '=');
    if (argv[i][0] == '-' || eq == nullptr || eq == argv[i])
      return usage_error(mode, std::string("expected KEY=VALUE, not ") + argv[i]);
    // Typed text crosses into the textbase code page here.
    request[std::string(argv[i], static_cast<std::size_t>(eq - argv[i]))] = koru::platform::utf8_to_cp1252(eq + 1);
  }
  if (!check_textbase_options(options, error)) return usage_error(mode, error);
  if (!options.definition.empty())
    return usage_error(mode, "the search service needs an index configuration: --config or the settings");
  request.emplace("qtype", "001");

  koru::search::CTextbaseConnection& connection = koru::search::textbase_connection();
  int opened = 0;
  if (!options.config.empty()) {
    opened = connection.open_config(options.config);
  } else {
    if (!options.settings.empty()) koru::platform::settings_set_override(options.settings);
    opened = connection.open();
  }
  if (opened != 1) {
    std::fprintf(stderr, "velt %s: the textbase could not be opened\n", name_of(mode));
    return kExitNoTextbase;
  }

  int rc = kExitOk;
  {
    koru::search::CQuery query(connection);
    velt::report_reset();
    const int taken = query.Request(request);
    if (velt::report_counts().query_errors > 0) {
      std::fprintf(stderr, "velt %s: syntax error in the query (code %d)\n", name_of(mode),
                   velt::report_counts().last_query_error);
      rc = kExitQuerySyntax;
    } else if (taken == 0) {
      // Types 3 and 4 work on the list of an earlier request, which a single
      // run of velt never has.
      const std::string why = query.GetDescription().empty() ? "it needs a result list" : query.GetDescription();
      rc = usage_error(mode, "the request was not taken: " + why);
    } else if (mode == Mode::kQuery) {
      print_query(query, options.json);
    } else {
      print_report(query, options.json);
    }
  }
  connection.close();
  return rc;
}

}  // namespace

int cmd_query(int argc, char** argv) { return run(Mode::kQuery, argc, argv); }
int cmd_report(int argc, char** argv) { return run(Mode::kReport, argc, argv); }

}  // namespace velt_tool
