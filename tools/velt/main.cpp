// velt: the engine from the command line. `velt <command> [options]`.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "command_line.h"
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

std::string command_list() {
  std::string out = "Commands:\n";
  for (const Command& c : kCommands) {
    char line[128];
    std::snprintf(line, sizeof line, "  %-10s %s\n", c.name, c.summary);
    out += line;
  }
  return out + "\n'velt COMMAND --help' describes a command's options; velt(1) all of them.";
}

// What is printed must reach its destination: a full disk or a closed pipe
// is a failure even when the command itself went well.
int check_standard_output(int rc) {
  std::cout.flush();
  const bool failed = !std::cout || std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (!failed) return rc;
  std::fprintf(stderr, "velt: the output could not be written completely: %s\n",
               std::strerror(errno != 0 ? errno : EIO));
  return rc == kExitOk ? kExitOutput : rc;
}

}  // namespace
}  // namespace velt_tool

int main(int argc, char** argv) {
  using namespace velt_tool;
  // The options before the command are velt's own; the rest is the command's.
  int command_at = 1;
  while (command_at < argc && argv[command_at][0] == '-') ++command_at;

  CLI::App app{"velt COMMAND [options] [arguments]: search, read and build textbases.", "velt"};
  app.set_version_flag("--version", version_text(), "Print the version and exit");
  app.footer(command_list());
  if (std::optional<int> done = parse_command(app, command_at, argv)) return *done;
  if (command_at >= argc) return usage_error(app, "a command is required");

  const char* name = argv[command_at];
  for (const Command& c : kCommands)
    if (std::strcmp(name, c.name) == 0)
      return check_standard_output(c.run(argc - command_at, argv + command_at));
  return usage_error(app, std::string("unknown command '") + name + "'");
}
