// Options shared by the subcommands that open a textbase, and the opening.
//
// The textbase comes from, in this order of precedence:
//   --definition FILE --textbase DIR   the definition file and textbase folder;
//   --config FILE                      an index configuration file;
//   --settings FILE, or the settings store found as usual, whose value
//                                      ConfigFile names the index configuration.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace velt_tool {

struct TextbaseOptions {
  std::string definition;
  std::string textbase;
  std::string config;
  std::string settings;
  bool json = false;
};

// Adds --definition, --textbase, --config, --settings and --json to APP;
// the parser refuses the combinations that make no sense.
void add_textbase_options(CLI::App& app, TextbaseOptions& options);
// The same without --definition and --textbase, for the commands that need
// an index configuration (query, report, open).
void add_config_options(CLI::App& app, TextbaseOptions& options);

// The index configuration named by ConfigFile in the settings store (SETTINGS,
// or the store found as usual). False with ERROR saying what is missing.
bool config_from_settings(const std::string& settings, std::string& config, std::string& error);

// While one lives, the engine's ending the process during start-up (on a
// fatal error in the definition file, reported on standard error) ends it
// with kExitNoTextbase: for velt that textbase cannot be opened.
class StartupExit {
 public:
  StartupExit();
  ~StartupExit();
  StartupExit(const StartupExit&) = delete;
  StartupExit& operator=(const StartupExit&) = delete;
};

// Starts the engine on the textbase the options name. Returns kExitOk, or
// kExitNoTextbase with ERROR saying why.
int open_textbase(const TextbaseOptions& options, std::string& error);
void close_textbase();

}  // namespace velt_tool
