// velt text, velt title, velt entry: a text's raw pages (with the marked
// runs of a query), and the title and entry of a text number.
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "damage_report.h"
#include "engine_state.h"
#include "entries.h"
#include "json_out.h"
#include "report.h"
#include "textbase_options.h"
#include "titles.h"
#include "velt/velt.h"

namespace velt_tool {
namespace {

// Arguments shared by text, title and entry; title and entry use only the text number and the
// textbase options. page, query and field count only when has_page or has_query is set, and
// cmd_text sets those from whether the option was given, not from its value, so "--page 0" still
// selects page 0.
struct TextArgs {
  TextbaseOptions textbase;
  std::uint32_t text = 0;
  bool has_page = false;
  std::int32_t page = 0;
  bool has_query = false;
  std::string query;
  std::uint8_t field = 0;
};

// One page: its bytes as the engine stores them (textbase code page), and the highlighted runs as
// start-end byte positions within those bytes.
struct Page {
  std::string bytes;
  std::vector<std::pair<unsigned, unsigned>> runs;
};

// The page's bytes, copied at once (the next page may move them), and its
// marked runs.
Page read_page(VELT_TEXT text, std::int32_t n, bool marked) {
  Page page;
  page.bytes = VELT_text_getrawtext(text, n);
  if (!marked) return page;
  VELT_CONTEXT context = VELT_text_getcontext(text, n);
  std::uint16_t start = 0, end = 0;
  // Each call asks for the next highlight from position p, and the loop goes on from the run's
  // end, so the runs come out in order. For example, with runs 3-7 and 12-15: p=0 gives 3-7, p=7
  // gives 12-15, and p=15 finds none and ends the loop. p stays below 0xFFFF, the largest uint16
  // position.
  for (std::uint32_t p = 0; p < 0xFFFF && VELT_context_next_highlight(context, static_cast<std::uint16_t>(p), &start, &end); p = end)
    page.runs.emplace_back(start, end);
  // A fresh context is fetched for each marked page and freed here.
  VELT_context_free(context);
  return page;
}

// JSON gives, for each page, only its byte count and its runs, not the bytes. Text mode writes the
// bytes of all pages joined, as UTF-8, and then, with a query, one line of runs per page.
void print_pages(const TextArgs& args, const std::vector<std::pair<std::int32_t, Page>>& pages) {
  if (args.textbase.json) {
    std::string out = "{\"text\":" + std::to_string(args.text) + ",\"pages\":[";
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const Page& p = pages[i].second;
      // Example output: {"text":5,"pages":[{"bytes":120,"runs":[[3,7]]}]}. Page numbers are left
      // out; entry i is pages[i], which is page P alone under --page.
      out += (i > 0 ? ",{\"bytes\":" : "{\"bytes\":") + std::to_string(p.bytes.size()) + ",\"runs\":[";
      for (std::size_t r = 0; r < p.runs.size(); ++r)
        out += (r > 0 ? ",[" : "[") + std::to_string(p.runs[r].first) + "," +
               std::to_string(p.runs[r].second) + "]";
      out += "]}";
    }
    out += "]}\n";
    std::fputs(out.c_str(), stdout);
    return;
  }
  std::string all;
  // The pages are joined before conversion, so the text comes out as one continuous stream.
  for (const auto& [n, p] : pages) all += p.bytes;
  const std::string shown = to_display(all);
  std::fwrite(shown.data(), 1, shown.size(), stdout);
  if (!args.has_query) return;
  // Makes the run listing start on a line of its own when the text lacks a final newline.
  if (!shown.empty() && shown.back() != '\n') std::fputc('\n', stdout);
  // Positions are byte positions in the page as stored.
  for (const auto& [n, p] : pages) {
    // Each byte from 0x80 up becomes several UTF-8 bytes in the shown text, so run positions can
    // differ from offsets in the printed text.
    std::printf("page %d: %zu bytes; runs:", n, p.bytes.size());
    if (p.runs.empty()) std::fputs(" none", stdout);
    for (const auto& [s, e] : p.runs) std::printf(" %u-%u", s, e);
    std::fputc('\n', stdout);
  }
}

// The parser of COMMAND with the text number and the shared options.
void setup(CLI::App& app, const char* command, const char* summary, TextArgs& args) {
  setup_command(app, command, summary);
  // The range refuses 0 while parsing. A number past the last text is caught only after the
  // textbase is open.
  app.add_option("number", args.text, "Text number, from 1")
      ->required()
      ->check(CLI::Range(std::uint32_t{1}, std::uint32_t{0xFFFFFFFF}));
  add_textbase_options(app, args.textbase);
}

// A text number beyond the textbase names no text.
int no_such_text(const char* command, std::uint32_t text) {
  std::fprintf(stderr, "velt %s: there is no text %u; the textbase holds %u texts\n", command, text,
               velt::text_count());
  return kExitNotFound;
}

int open(const char* command, const TextArgs& args) {
  std::string error;
  // The engine's report is reset before opening; cmd_text later reads report_counts() to find a
  // query syntax error.
  velt::report_reset();
  const int rc = open_textbase(args.textbase, error);
  if (rc != kExitOk) std::fprintf(stderr, "velt %s: cannot open the textbase: %s\n", command, error.c_str());
  return rc;
}

// In JSON mode, prints the value, or null when nothing was found. In text mode a missing value
// prints nothing, and the exit code is still 0.
void print_string(const TextArgs& args, const char* key, bool found, const std::string& value) {
  if (args.textbase.json) {
    std::printf("{\"text\":%u,\"%s\":%s}\n", args.text, key,
                found ? json_string(to_display(value)).c_str() : "null");
  } else if (found) {
    std::printf("%s\n", to_display(value).c_str());
  }
}

}  // namespace

int cmd_text(int argc, char** argv) {
  TextArgs args;
  CLI::App app;
  setup(app, "text",
        "The raw text of text N, every page in order or page P (from 0); with --query,\n"
        "also the runs its hits mark in each page (start-end, byte positions in the page).",
        args);
  // The Option pointer is kept so that has_page can tell a missing --page from "--page 0".
  CLI::Option* page = app.add_option("--page", args.page, "Only page P")
                          ->type_name("P")
                          ->check(CLI::Range(0, 0x7FFFFFFF));
  CLI::Option* query = app.add_option("--query", args.query, "Mark the hits of this query")->type_name("Q");
  int field = 0;
  // needs(query) makes --field without --query a usage error.
  app.add_option("--field", field, "Search the query in field F")
      ->type_name("F")
      ->check(CLI::Range(0, 127))
      ->needs(query);
  if (std::optional<int> done = parse_command(app, argc, argv)) return *done;
  args.has_page = page->count() > 0;
  args.has_query = query->count() > 0;
  args.field = static_cast<std::uint8_t>(field);
  if (int rc = open("text", args); rc != kExitOk) return rc;

  // Stays the neutral list when no --query is given; VELT_text_load takes a list either way.
  VELT_RESULTLIST list = VELT_RESULTLIST_NEUTRAL;
  if (args.has_query) {
    list = VELT_search(1, args.query.c_str(), args.field);
    // A syntax error is detected through the engine's report counts, not through VELT_search's
    // result. The list and the textbase are released before exit 4.
    if (velt::report_counts().query_errors > 0) {
      std::fprintf(stderr, "velt text: query syntax error %d\n", velt::report_counts().last_query_error);
      VELT_resultlist_destroy(list);
      close_textbase();
      return kExitQuerySyntax;
    }
  }
  std::vector<std::pair<std::int32_t, Page>> pages;
  VELT_TEXT text = VELT_text_load(1, args.text, list);
  int rc = kExitOk;
  // A null text is reported as no such text (exit 7).
  if (text == nullptr) {
    rc = no_such_text("text", args.text);
  } else if (args.has_page) {
    if (VELT_text_page_exists(text, args.page)) {
      pages.emplace_back(args.page, read_page(text, args.page, args.has_query));
    } else {
      std::fprintf(stderr, "velt text: text %u has no page %d\n", args.text, args.page);
      rc = kExitNotFound;
    }
  } else {
    // Reads pages 0, 1, 2 and so on up to the first missing page. If page 0 is missing, the output
    // is empty.
    for (std::int32_t n = 0; VELT_text_page_exists(text, n); ++n)
      pages.emplace_back(n, read_page(text, n, args.has_query));
  }
  // Nothing is printed after an error, but the cleanup below still runs.
  if (rc == kExitOk) print_pages(args, pages);
  VELT_text_discard(text);
  VELT_resultlist_destroy(list);
  close_textbase();
  // This can turn a success into exit 3 when the engine logged errors.
  return finish_with_damage("velt text", rc);
}

int cmd_title(int argc, char** argv) {
  TextArgs args;
  CLI::App app;
  setup(app, "title", "The title of text N.", args);
  if (std::optional<int> done = parse_command(app, argc, argv)) return *done;
  if (int rc = open("title", args); rc != kExitOk) return rc;
  // Unlike text, title and entry check the number against text_count() before the lookup.
  if (args.text > velt::text_count()) {
    const int rc = no_such_text("title", args.text);
    close_textbase();
    return rc;
  }
  char title[128];
  // An empty title is reported the same way as no title.
  const bool found = velt::title_lookup(args.text, title) && title[0] != '\0';
  print_string(args, "title", found, title);
  close_textbase();
  return finish_with_damage("velt title", kExitOk);
}

int cmd_entry(int argc, char** argv) {
  TextArgs args;
  CLI::App app;
  setup(app, "entry", "The entry of text N.", args);
  if (std::optional<int> done = parse_command(app, argc, argv)) return *done;
  if (int rc = open("entry", args); rc != kExitOk) return rc;
  if (args.text > velt::text_count()) {
    const int rc = no_such_text("entry", args.text);
    close_textbase();
    return rc;
  }
  std::string entry;
  const bool found = velt::entry_lookup(args.text, entry);
  print_string(args, "entry", found, entry);
  close_textbase();
  return finish_with_damage("velt entry", kExitOk);
}

}  // namespace velt_tool
