// The command line of each subcommand, parsed with CLI11: every subcommand
// takes --help and --version, "--" ends its options (so that a query may
// begin with '-'), and every mistake in the options is a usage error.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

namespace velt_tool {

// "velt <version>", as --version prints it.
std::string version_text();

// The parser of subcommand NAME ("search"), described by SUMMARY, with
// --help and --version.
void setup_command(CLI::App& app, const char* name, const char* summary);

// Parses ARGV (ARGV[0] is the subcommand's name). Nothing when the command
// is to run; otherwise its exit code: 0 after --help or --version, kExitUsage
// after a usage error, reported on standard error.
std::optional<int> parse_command(CLI::App& app, int argc, char** argv);

// Reports a usage error found after parsing and gives kExitUsage.
int usage_error(const CLI::App& app, const std::string& message);

// A validator that refuses an empty value ("--config ''").
const CLI::Validator& non_empty();

}  // namespace velt_tool
