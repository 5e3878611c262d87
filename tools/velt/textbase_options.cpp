/*
 * Finds and opens the textbase for a command. Either --definition and --textbase name it directly,
 * or an index configuration does, given with --config or found through the settings file's
 * ConfigFile value; add_textbase_options makes the two routes exclusive. open_textbase follows
 * that chain and starts the engine while a StartupExit is alive, so a process exit during start-up
 * ends with exit code 3. close_textbase releases handle 1, the handle the commands also pass to
 * the engine.
 */
#include "textbase_options.h"

#include <cstdlib>
#include <optional>

#include "command_line.h"
#include "commands.h"
#include "koru/config/file_cfg.h"
#include "koru/config/profile_file.h"
#include "koru/platform/paths.h"
#include "koru/platform/settings.h"
#include "velt/velt.h"

namespace velt_tool {
namespace {

// Maps an init failure (a handle below 1) to a message. The definition path is used only for the
// missing-definition case.
std::string describe_init_failure(VELT_TEXTBASE code, const std::string& definition) {
  switch (code) {
    case VELT_INIT_NO_DEFINITION:
      return "no textbase definition file at " + definition;
    case VELT_INIT_NO_PRELOAD:
      return "the PRELOAD component is missing, unreadable or shorter than its header";
    case VELT_INIT_BAD_VERSION:
      return "the engine refused the callback record";
    default:
      return "the engine refused the textbase (code " + std::to_string(code) + ")";
  }
}

// The definition file and textbase folder named by an index configuration.
bool from_config(const std::string& config_path, std::string& definition, std::string& textbase,
                 std::string& error) {
  koru::config::FileCFG cfg;
  // load returns 1 on success; any other value is a failure, described by cfg.
  if (cfg.load(config_path) != 1) {
    error = cfg.error_message();
    return false;
  }
  if (cfg.index_folder().empty()) {
    error = "the index configuration " + config_path + " names no IndexFolder";
    return false;
  }
  definition = cfg.definition_path();
  // Adds a separator so the folder works as a path prefix, as open_textbase does for --textbase.
  textbase = cfg.index_folder() + "\\";
  return true;
}

// True only while a StartupExit object is alive.
bool g_starting = false;

void exit_while_starting() {
  // _Exit ends the process at once with exit code 3. It runs no further atexit handlers and does
  // not flush stdio buffers.
  if (g_starting) std::_Exit(kExitNoTextbase);
}

}  // namespace

StartupExit::StartupExit() {
  // The static registers the handler only once, however many guards are made. Because an atexit
  // handler cannot be removed, the flag decides whether it acts.
  static const bool registered = std::atexit(exit_while_starting) == 0;
  (void)registered;
  g_starting = true;
}

// Once the guard is gone, a later exit keeps its own code.
StartupExit::~StartupExit() { g_starting = false; }

void add_config_options(CLI::App& app, TextbaseOptions& options) {
  CLI::Option* config = app.add_option("--config", options.config,
                                       "Index configuration file naming the textbase")
                            ->type_name("FILE")
                            ->check(non_empty());
  app.add_option("--settings", options.settings,
                 "Settings file whose ConfigFile names the index configuration\n"
                 "(default: the settings store found as usual)")
      ->type_name("FILE")
      ->check(non_empty())
      ->excludes(config);
  app.add_flag("--json", options.json, "One JSON object instead of text");
}

void add_textbase_options(CLI::App& app, TextbaseOptions& options) {
  CLI::Option* definition =
      app.add_option("--definition", options.definition, "Textbase definition file (with --textbase)")
          ->type_name("FILE")
          ->check(non_empty());
  CLI::Option* textbase =
      app.add_option("--textbase", options.textbase, "Textbase folder (with --definition)")
          ->type_name("DIR")
          ->check(non_empty());
  // Each of the two options needs the other, and together they skip the configuration lookup.
  definition->needs(textbase);
  textbase->needs(definition);
  add_config_options(app, options);
  // At most one route can be given. With none, the settings store is searched as usual.
  for (const char* name : {"--config", "--settings"})
    app.get_option(name)->excludes(definition)->excludes(textbase);
}

bool config_from_settings(const std::string& settings, std::string& config, std::string& error) {
  // The override is set before settings_path(), so that the path reflects --settings.
  if (!settings.empty()) koru::platform::settings_set_override(settings);
  const std::string path = koru::platform::settings_path();
  switch (koru::config::ProfileFile(path, 0).access()) {
    case koru::config::ProfileFile::Access::kReadable:
      break;
    case koru::config::ProfileFile::Access::kMissing:
      error = "there is no settings file " + path + " (give --config FILE or --settings FILE)";
      return false;
    case koru::config::ProfileFile::Access::kFolder:
      error = "the settings file " + path + " is a folder";
      return false;
    case koru::config::ProfileFile::Access::kUnreadable:
      error = "the settings file " + path + " cannot be read";
      return false;
  }
  // An absent or empty ConfigFile value is an error.
  const auto value = koru::platform::registry_value("ConfigFile");
  if (!value || value->empty()) {
    error = "the settings file " + path + " has no ConfigFile value in [" +
            std::string(koru::platform::kRegistrySection) + "]";
    return false;
  }
  config = *value;
  return true;
}

int open_textbase(const TextbaseOptions& options, std::string& error) {
  std::string definition = options.definition;
  std::string textbase = options.textbase;
  // The engine takes the folder as the start of every component's path: a
  // folder named without its closing separator is still that folder.
  if (!textbase.empty() && textbase.back() != '/' && textbase.back() != '\\') textbase += '/';
  // An empty definition means --definition was not given, since non_empty refuses an empty value.
  // The configuration then supplies both the definition and the folder, replacing the folder.
  if (definition.empty()) {
    std::string config = options.config;
    if (config.empty() && !config_from_settings(options.settings, config, error))
      return kExitNoTextbase;
    // A configuration named in internal form (drive letter) is found through
    // the drive map.
    auto native = koru::platform::to_native(koru::platform::to_internal(config));
    // Uses the configuration path as given when to_native yields nothing.
    if (!from_config(native.value_or(config), definition, textbase, error))
      return kExitNoTextbase;
  }
  // The guard lasts until this function returns, so it covers VELT_init_no_callbacks.
  const StartupExit fatal_exit;
  const VELT_TEXTBASE handle = VELT_init_no_callbacks(definition.c_str(), textbase.c_str());
  if (handle < 1) {
    error = describe_init_failure(handle, definition);
    return kExitNoTextbase;
  }
  return kExitOk;
}

// Releases handle 1, the handle the commands pass to VELT_search and VELT_text_load.
void close_textbase() { VELT_uninit(1); }

}  // namespace velt_tool
