// The subcommands of `velt`. Each takes its own arguments (argv[0] is the
// subcommand's name) and returns the process exit code.
#pragma once

namespace velt_tool {

// Exit codes shared by every subcommand (the README and velt(1) list them).
constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
constexpr int kExitNoTextbase = 3;
constexpr int kExitQuerySyntax = 4;
constexpr int kExitInput = 5;     // a document, saved list or definition cannot be read
constexpr int kExitOutput = 6;    // an output cannot be written completely
constexpr int kExitNotFound = 7;  // no such text, page, title, entry or list position

using CommandFn = int (*)(int argc, char** argv);

struct Command {
  const char* name;
  const char* summary;
  CommandFn run;
};

int cmd_info(int argc, char** argv);
int cmd_text(int argc, char** argv);
int cmd_title(int argc, char** argv);
int cmd_entry(int argc, char** argv);
int cmd_index(int argc, char** argv);
int cmd_search(int argc, char** argv);
int cmd_save(int argc, char** argv);
int cmd_load(int argc, char** argv);
int cmd_query(int argc, char** argv);
int cmd_report(int argc, char** argv);
int cmd_open(int argc, char** argv);

}  // namespace velt_tool
