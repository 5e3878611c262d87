// What every subcommand does after its operations: the errors the engine
// met on the way (a missing or damaged component file makes searches find
// fewer texts, titles come back empty, and so on) go to standard error,
// one line each with the code, its meaning and the file, and the command
// then exits with kExitNoTextbase, since its output may be incomplete.
#pragma once

namespace velt_tool {

// Prints the engine's errors, if any, for COMMAND ("velt search"); returns
// kExitNoTextbase when there were any and RC was success, else RC.
int finish_with_damage(const char* command, int rc);

// Prints the engine's errors to standard error; the number printed.
int print_engine_errors(const char* command);

}  // namespace velt_tool
