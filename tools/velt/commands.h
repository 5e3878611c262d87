// The subcommands of `velt`. Each takes its own arguments (argv[0] is the
// subcommand's name) and returns the process exit code.
#pragma once

namespace velt_tool {

// Exit codes shared by every subcommand.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
constexpr int kExitNoTextbase = 3;
constexpr int kExitQuerySyntax = 4;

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
