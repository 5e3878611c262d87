// velt text, velt title, velt entry: a text's raw pages (with the marked
// runs of a query), and the title and entry of a text number.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "commands.h"
#include "damage_report.h"
#include "entries.h"
#include "json_out.h"
#include "report.h"
#include "textbase_options.h"
#include "titles.h"
#include "velt/velt.h"

namespace velt_tool {
namespace {

struct TextArgs {
  TextbaseOptions textbase;
  std::uint32_t text = 0;
  bool has_page = false;
  std::int32_t page = 0;
  bool has_query = false;
  std::string query;
  std::uint8_t field = 0;
};

bool parse_number(const char* s, unsigned long max, unsigned long& out) {
  if (s == nullptr || *s < '0' || *s > '9') return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtoul(s, &end, 10);
  return errno == 0 && *end == '\0' && out <= max;
}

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
  for (std::uint32_t p = 0; p < 0xFFFF && VELT_context_next_highlight(context, static_cast<std::uint16_t>(p), &start, &end); p = end)
    page.runs.emplace_back(start, end);
  VELT_context_free(context);
  return page;
}

void print_pages(const TextArgs& args, const std::vector<std::pair<std::int32_t, Page>>& pages) {
  if (args.textbase.json) {
    std::string out = "{\"text\":" + std::to_string(args.text) + ",\"pages\":[";
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const Page& p = pages[i].second;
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
  for (const auto& [n, p] : pages) all += p.bytes;
  const std::string shown = to_display(all);
  std::fwrite(shown.data(), 1, shown.size(), stdout);
  if (!args.has_query) return;
  if (!shown.empty() && shown.back() != '\n') std::fputc('\n', stdout);
  // Positions are byte positions in the page as stored.
  for (const auto& [n, p] : pages) {
    std::printf("page %d: %zu bytes; runs:", n, p.bytes.size());
    if (p.runs.empty()) std::fputs(" none", stdout);
    for (const auto& [s, e] : p.runs) std::printf(" %u-%u", s, e);
    std::fputc('\n', stdout);
  }
}

int fail_usage(const char* command, const std::string& error, void (*usage)(std::FILE*)) {
  std::fprintf(stderr, "velt %s: %s\n", command, error.c_str());
  usage(stderr);
  return kExitUsage;
}

void text_usage(std::FILE* out) {
  std::fprintf(out,
               "usage: velt text N [--page P] [--query Q [--field F]] [options]\n"
               "  the raw text of text N, every page in order or page P (from 0);\n"
               "  with --query, also the runs its hits mark in each page (start-end,\n"
               "  byte positions in the page; --field searches field F)\n%s",
               kTextbaseOptionsHelp);
}

void lookup_usage(std::FILE* out, const char* command) {
  std::fprintf(out, "usage: velt %s N [options]\n  the %s of text N\n%s", command, command,
               kTextbaseOptionsHelp);
}
void title_usage(std::FILE* out) { lookup_usage(out, "title"); }
void entry_usage(std::FILE* out) { lookup_usage(out, "entry"); }

// Parses the text number and the shared options, and what EXTRA takes.
template <typename Extra>
int parse(const char* command, int argc, char** argv, TextArgs& args, void (*usage)(std::FILE*),
          Extra extra) {
  bool have_text = false;
  std::string error;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      usage(stdout);
      return -1;
    }
    switch (take_textbase_option(args.textbase, argc, argv, i, error)) {
      case OptionResult::kConsumed:
        continue;
      case OptionResult::kError:
        return fail_usage(command, error, usage);
      case OptionResult::kNotMine:
        break;
    }
    if (int taken = extra(argc, argv, i, error); taken != 0) {
      if (taken < 0) return fail_usage(command, error, usage);
      continue;
    }
    unsigned long n = 0;
    if (!have_text && parse_number(argv[i], 0xFFFFFFFFul, n) && n > 0) {
      args.text = static_cast<std::uint32_t>(n);
      have_text = true;
      continue;
    }
    return fail_usage(command, std::string("unexpected argument ") + argv[i], usage);
  }
  if (!have_text) return fail_usage(command, "a text number (from 1) is required", usage);
  if (!check_textbase_options(args.textbase, error)) return fail_usage(command, error, usage);
  return kExitOk;
}

int no_extra(int, char**, int&, std::string&) { return 0; }

int open(const char* command, const TextArgs& args) {
  std::string error;
  velt::report_reset();
  const int rc = open_textbase(args.textbase, error);
  if (rc != kExitOk) std::fprintf(stderr, "velt %s: cannot open the textbase: %s\n", command, error.c_str());
  return rc;
}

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
  const int parsed = parse("text", argc, argv, args, text_usage,
                           [&](int n, char** v, int& i, std::string& error) {
    const bool page = std::strcmp(v[i], "--page") == 0;
    const bool query = std::strcmp(v[i], "--query") == 0;
    const bool field = std::strcmp(v[i], "--field") == 0;
    if (!page && !query && !field) return 0;
    if (i + 1 >= n) {
      error = std::string(v[i]) + " needs a value";
      return -1;
    }
    const char* value = v[++i];
    unsigned long number = 0;
    if (query) {
      args.has_query = true;
      args.query = value;
    } else if (!parse_number(value, page ? 0x7FFFFFFFul : 127ul, number)) {
      error = std::string(page ? "--page" : "--field") + " takes a number" +
              (page ? "" : " from 0 to 127");
      return -1;
    } else if (page) {
      args.has_page = true;
      args.page = static_cast<std::int32_t>(number);
    } else {
      args.field = static_cast<std::uint8_t>(number);
    }
    return 1;
  });
  if (parsed != kExitOk) return parsed < 0 ? kExitOk : parsed;
  if (int rc = open("text", args); rc != kExitOk) return rc;

  VELT_RESULTLIST list = VELT_RESULTLIST_NEUTRAL;
  if (args.has_query) {
    list = VELT_search(1, args.query.c_str(), args.field);
    if (velt::report_counts().query_errors > 0) {
      std::fprintf(stderr, "velt text: query syntax error %d\n", velt::report_counts().last_query_error);
      VELT_resultlist_destroy(list);
      close_textbase();
      return kExitQuerySyntax;
    }
  }
  std::vector<std::pair<std::int32_t, Page>> pages;
  VELT_TEXT text = VELT_text_load(1, args.text, list);
  if (text == nullptr) {
    std::fprintf(stderr, "velt text: no text %u\n", args.text);
  } else if (args.has_page) {
    if (VELT_text_page_exists(text, args.page))
      pages.emplace_back(args.page, read_page(text, args.page, args.has_query));
    else
      std::fprintf(stderr, "velt text: text %u has no page %d\n", args.text, args.page);
  } else {
    for (std::int32_t n = 0; VELT_text_page_exists(text, n); ++n)
      pages.emplace_back(n, read_page(text, n, args.has_query));
  }
  print_pages(args, pages);
  VELT_text_discard(text);
  VELT_resultlist_destroy(list);
  close_textbase();
  return finish_with_damage("velt text", kExitOk);
}

int cmd_title(int argc, char** argv) {
  TextArgs args;
  const int parsed = parse("title", argc, argv, args, title_usage, no_extra);
  if (parsed != kExitOk) return parsed < 0 ? kExitOk : parsed;
  if (int rc = open("title", args); rc != kExitOk) return rc;
  char title[128];
  const bool found = velt::title_lookup(args.text, title) && title[0] != '\0';
  print_string(args, "title", found, title);
  close_textbase();
  return finish_with_damage("velt title", kExitOk);
}

int cmd_entry(int argc, char** argv) {
  TextArgs args;
  const int parsed = parse("entry", argc, argv, args, entry_usage, no_extra);
  if (parsed != kExitOk) return parsed < 0 ? kExitOk : parsed;
  if (int rc = open("entry", args); rc != kExitOk) return rc;
  std::string entry;
  const bool found = velt::entry_lookup(args.text, entry);
  print_string(args, "entry", found, entry);
  close_textbase();
  return finish_with_damage("velt entry", kExitOk);
}

}  // namespace velt_tool
