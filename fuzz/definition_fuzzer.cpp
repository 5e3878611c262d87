// Textbase definition files from arbitrary bytes, through the engine's
// definition reader and the configuration's field table (and the FTD
// records, which share the profile format). A definition error the engine
// treats as fatal ends a real process; here its message hook throws, so
// that the run goes on with the next input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "definition.h"
#include "fuzz_support.h"
#include "koru/config/file_ini.h"
#include "koru/indexer/index_definition.h"

namespace {

struct FatalDefinition {};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  koru::fuzz::quiet_environment();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = (koru::fuzz::run_folder() / "definition.ini").string();
  koru::fuzz::write_file(path, koru::fuzz::as_text(data, size));

  koru::platform::set_message_hook([](const std::string&, const std::string&, koru::platform::MessageIcon icon) {
    if (icon == koru::platform::MessageIcon::kError) throw FatalDefinition{};
  });
  bool fatal = false;
  try {
    velt::definition_read(path);
  } catch (const FatalDefinition&) {
    fatal = true;
  }
  koru::fuzz::quiet_environment();
  if (!fatal) {
    for (int f = -1; f <= velt::kFieldCount; ++f) {
      velt::field_defined(f);
      velt::rule_names(velt::field_rules(f));
      if (const char* name = velt::field_search_name(f)) (void)std::string(name);
      velt::field_index_set(f);
    }
    for (int role = -1; role <= velt::kRoleCount; ++role) velt::special_field(role);
    velt::textbase_name();
    velt::highest_defined_field();
  }

  // The indexer reads the same fields and must refuse exactly what the
  // engine refuses.
  std::string error;
  const auto set = koru::indexer::load_field_set(path, error);
  // The engine reads no field without a complete [VELT] section.
  if ((fatal || velt::definition_complete()) && fatal == set.has_value()) {
    std::fprintf(stderr, "engine fatal: %d, indexer error: %s\n", fatal, error.c_str());
    std::abort();
  }

  koru::config::FileINI defs;
  defs.load(path);
  defs.load_ftd(0, path, 0);
  defs.fields_for_tag("html>body>h1");
  defs.fields_for_attribute("html>body", "data-page");

  std::error_code ec;
  std::filesystem::remove(path, ec);
  return 0;
}
