// Options shared by the subcommands that open a textbase, and the opening.
//
// The textbase comes from, in this order of precedence:
//   --definition FILE --textbase DIR   the definition file and textbase folder;
//   --config FILE                      an index configuration file;
//   --settings FILE, or the settings store found as usual, whose value
//                                      ConfigFile names the index configuration.
#pragma once

#include <string>

namespace velt_tool {

struct TextbaseOptions {
  std::string definition;
  std::string textbase;
  std::string config;
  std::string settings;
  bool json = false;
};

extern const char* const kTextbaseOptionsHelp;

enum class OptionResult { kConsumed, kNotMine, kError };

// Takes ARGV[I] (and its value, advancing I) when it is a shared option.
OptionResult take_textbase_option(TextbaseOptions& options, int argc, char** argv, int& i,
                                  std::string& error);

// Usage errors in the combination of options (e.g. --definition alone).
bool check_textbase_options(const TextbaseOptions& options, std::string& error);

// Starts the engine on the textbase the options name. Returns kExitOk, or
// kExitNoTextbase with ERROR saying why.
int open_textbase(const TextbaseOptions& options, std::string& error);
void close_textbase();

}  // namespace velt_tool
