// velt: the engine from the command line. `velt <command> [options]`.
#include <cstdio>
#include <cstring>
#include <span>

#include "commands.h"

namespace velt_tool {
namespace {

// Add a subcommand here and in commands.h.
constexpr Command kCommands[] = {
    {"info", "textbase name, texts, date and field table", cmd_info},
    {"search", "the texts a query finds, with their titles", cmd_search},
    {"save", "write a query's result list to a saved-list file", cmd_save},
    {"load", "read a saved result list and list its texts", cmd_load},
    {"query", "run a search-form request and list its titles", cmd_query},
    {"report", "run a search-form request and print its report", cmd_report},
    {"open", "write the highlighted copy of a found document", cmd_open},
    {"text", "raw text of a text, by page, with the runs a query marks", cmd_text},
    {"title", "title of a text", cmd_title},
    {"entry", "entry of a text", cmd_entry},
    {"index", "build a textbase from an index definition and documents", cmd_index},
};

void print_usage(std::FILE* out) {
  std::fputs("usage: velt <command> [options]\n\ncommands:\n", out);
  for (const Command& c : kCommands) std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
  std::fputs("\n'velt <command> --help' describes a command's options.\n", out);
}

}  // namespace
}  // namespace velt_tool

int main(int argc, char** argv) {
  using namespace velt_tool;
  if (argc < 2) {
    print_usage(stderr);
    return kExitUsage;
  }
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    print_usage(stdout);
    return kExitOk;
  }
  for (const Command& c : kCommands)
    if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 1, argv + 1);
  std::fprintf(stderr, "velt: unknown command '%s'\n\n", argv[1]);
  print_usage(stderr);
  return kExitUsage;
}
