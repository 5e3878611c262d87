// Profile (INI) files as the settings store, the configuration classes and
// the index configuration read them, from arbitrary bytes. Beyond not
// crashing, a key written into the file must read back as written, and a
// write must leave every other key's value as it was.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "fuzz_support.h"
#include "koru/config/file_cfg.h"
#include "koru/config/profile_file.h"
#include "koru/platform/profile.h"
#include "koru/platform/settings.h"

namespace {

using koru::fuzz::run_folder;
namespace platform = koru::platform;

// Every (section, key) with the value the readers give for it.
std::map<std::pair<std::string, std::string>, std::string> values_of(const std::string& path) {
  std::map<std::pair<std::string, std::string>, std::string> out;
  for (const std::string& section : platform::profile_sections(path))
    for (const std::string& key : platform::profile_keys(path, section))
      if (auto v = platform::profile_find(path, section, key)) out.emplace(std::make_pair(section, key), *v);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  koru::fuzz::quiet_environment();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = (run_folder() / "profile.ini").string();
  koru::fuzz::write_file(path, koru::fuzz::as_text(data, size));

  const platform::ProfileSnapshot snapshot(path);
  const auto before = values_of(path);
  for (const auto& [name, value] : before) {
    if (snapshot.find(name.first, name.second) != value) std::abort();  // the snapshot reads as the file does
    platform::profile_int(path, name.first, name.second, -1);
  }

  koru::config::ProfileFile profile(path, 0);
  std::string out;
  profile.read_string_in("General Definitions", "IndexName", out);
  profile.read_int_in("General Definitions", "IndexDynamic");

  koru::config::FileCFG cfg;
  cfg.load(path);
  for (int i = 0; i < cfg.file_type_count(); ++i) cfg.ftd_path(i);
  cfg.document_url("/srv/papers/a.html");

  platform::settings_set_override(path);
  platform::app_profile_string("HIGHLIGHT", "Start", "");
  platform::registry_value("ConfigFile");
  platform::settings_set_override("");

  // A write keeps the rest of the file as it was.
  const std::string value = "fuzz value";
  if (platform::profile_write(path, "Fuzz Section", "FuzzKey", value)) {
    if (platform::profile_find(path, "Fuzz Section", "FuzzKey") != value) std::abort();
    const auto after = values_of(path);
    for (const auto& [name, v] : before) {
      if (name == std::make_pair(std::string("Fuzz Section"), std::string("FuzzKey"))) continue;
      auto it = after.find(name);
      if (it == after.end() || it->second != v) std::abort();
    }
  }
  std::error_code ec;
  std::filesystem::remove(path, ec);
  return 0;
}
