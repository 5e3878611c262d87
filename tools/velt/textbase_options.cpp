#include "textbase_options.h"

#include <cstring>
#include <optional>

#include "commands.h"
#include "koru/config/file_cfg.h"
#include "koru/platform/paths.h"
#include "koru/platform/settings.h"
#include "velt/velt.h"

namespace velt_tool {
namespace {

bool is_option(const char* arg, const char* name) { return std::strcmp(arg, name) == 0; }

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
  if (cfg.load(config_path) != 1) {
    error = cfg.error_message();
    return false;
  }
  if (cfg.index_folder().empty()) {
    error = "the index configuration " + config_path + " names no IndexFolder";
    return false;
  }
  definition = cfg.definition_path();
  textbase = cfg.index_folder() + "\\";
  return true;
}

}  // namespace

const char* const kTextbaseOptionsHelp =
    "  --definition FILE --textbase DIR   textbase definition file and textbase folder\n"
    "  --config FILE                      index configuration naming both\n"
    "  --settings FILE                    settings file whose ConfigFile names the\n"
    "                                     index configuration (default: the usual store)\n"
    "  --json                             one JSON object instead of text\n";

OptionResult take_textbase_option(TextbaseOptions& options, int argc, char** argv, int& i,
                                  std::string& error) {
  const char* arg = argv[i];
  if (is_option(arg, "--json")) {
    options.json = true;
    return OptionResult::kConsumed;
  }
  std::string* dest = is_option(arg, "--definition") ? &options.definition
                      : is_option(arg, "--textbase") ? &options.textbase
                      : is_option(arg, "--config")   ? &options.config
                      : is_option(arg, "--settings") ? &options.settings
                                                     : nullptr;
  if (dest == nullptr) return OptionResult::kNotMine;
  if (i + 1 >= argc || argv[i + 1][0] == '\0') {
    error = std::string(arg) + " needs a value";
    return OptionResult::kError;
  }
  *dest = argv[++i];
  return OptionResult::kConsumed;
}

bool check_textbase_options(const TextbaseOptions& options, std::string& error) {
  if (options.definition.empty() != options.textbase.empty()) {
    error = "--definition and --textbase go together";
    return false;
  }
  int sources = (options.definition.empty() ? 0 : 1) + (options.config.empty() ? 0 : 1) +
                (options.settings.empty() ? 0 : 1);
  if (sources > 1) {
    error = "give one of --definition/--textbase, --config or --settings";
    return false;
  }
  return true;
}

int open_textbase(const TextbaseOptions& options, std::string& error) {
  std::string definition = options.definition;
  std::string textbase = options.textbase;
  // The engine takes the folder as the start of every component's path: a
  // folder named without its closing separator is still that folder.
  if (!textbase.empty() && textbase.back() != '/' && textbase.back() != '\\') textbase += '/';
  if (definition.empty()) {
    std::string config = options.config;
    if (config.empty()) {
      if (!options.settings.empty()) koru::platform::settings_set_override(options.settings);
      auto value = koru::platform::registry_value("ConfigFile");
      if (!value || value->empty()) {
        error = "no ConfigFile value in the settings " + koru::platform::settings_path();
        return kExitNoTextbase;
      }
      config = *value;
    }
    // A configuration named in internal form (drive letter) is found through
    // the drive map.
    auto native = koru::platform::to_native(koru::platform::to_internal(config));
    if (!from_config(native.value_or(config), definition, textbase, error))
      return kExitNoTextbase;
  }
  const VELT_TEXTBASE handle = VELT_init_no_callbacks(definition.c_str(), textbase.c_str());
  if (handle < 1) {
    error = describe_init_failure(handle, definition);
    return kExitNoTextbase;
  }
  return kExitOk;
}

void close_textbase() { VELT_uninit(1); }

}  // namespace velt_tool
