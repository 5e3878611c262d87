/*
 * Builds and runs the CLI11 parsers for velt and its subcommands. setup_command names a parser
 * "velt NAME" and adds --version and the exit-code footer. parse_command then parses and turns
 * help, version and parse errors into exit codes. usage_error is the common way usage errors are
 * printed. non_empty is one validator shared by every option that uses it.
 */
#include "command_line.h"

#include <cstdio>

#include "commands.h"

#ifndef KORU_VERSION
// Fallback used when the build defines no version.
#define KORU_VERSION "unknown"
#endif

namespace velt_tool {

std::string version_text() { return std::string("velt ") + KORU_VERSION; }

void setup_command(CLI::App& app, const char* name, const char* summary) {
  app.name(std::string("velt ") + name);
  app.description(summary);
  app.set_version_flag("--version", version_text(), "Print the version and exit");
  app.footer("Exit codes: 0 success, 2 usage error, 3 textbase not opened, 4 query syntax\n"
             "error, 5 input not readable, 6 output not written completely, 7 no such\n"
             "text, page, title, entry or list position. See velt(1).");
}

// The three specific catches must come before CLI::ParseError, from which CLI11 derives them;
// otherwise help would be reported as a usage error.
std::optional<int> parse_command(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return kExitOk;
  } catch (const CLI::CallForAllHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return kExitOk;
  } catch (const CLI::CallForVersion& e) {
    // what() holds the version text given to set_version_flag.
    std::printf("%s\n", e.what());
    return kExitOk;
  } catch (const CLI::ParseError& e) {
    return usage_error(app, e.what());
  }
  return std::nullopt;
}

int usage_error(const CLI::App& app, const std::string& message) {
  std::fprintf(stderr, "%s: %s\nRun '%s --help' for its options.\n", app.get_name().c_str(),
               message.c_str(), app.get_name().c_str());
  return kExitUsage;
}

// Built once and shared. CLI11 treats an empty returned string as acceptance and any other string
// as the error message.
const CLI::Validator& non_empty() {
  static const CLI::Validator validator(
      [](std::string& value) { return value.empty() ? std::string("an empty value") : std::string(); },
      "", "NON_EMPTY");
  return validator;
}

}  // namespace velt_tool
