/*
 * Turns an IndexConfig into profile text. It writes a General Definitions section with the index
 * settings and the number of document types, one numbered FileType section per type, a File Names
 * section naming the definition file, and a Schedule section whose Unit and Number are zero.
 */
#include "koru/indexer/index_config_writer.h"

#include "profile_text.h"

namespace koru::indexer {

std::string build_index_config(const IndexConfig& config) {
  ProfileText ini;
  ini.section("General Definitions");
  ini.value("IndexName", config.index_name);
  ini.value("IndexFolder", config.index_folder);
  ini.value("WWWAddress", config.www_address);
  ini.value("WWWRootFolder", config.www_root_folder);
  ini.value("IndexDynamic", config.index_dynamic);
  ini.value("CodePage", config.code_page);
  ini.value("File Types", static_cast<long long>(config.file_types.size()));
  for (std::size_t i = 0; i < config.file_types.size(); ++i) {
    // Sections are numbered from 1, so the first type lands in FileType1, matching the count
    // written under File Types.
    ini.section("FileType" + std::to_string(i + 1));
    ini.value("Name", config.file_types[i].name);
    ini.value("FTD", config.file_types[i].ftd);
    ini.value("Format", config.file_types[i].format);
  }
  ini.section("File Names");
  // An empty definition_file falls back to the index name, so an index named news gives news.ini.
  ini.value("INIFile", config.definition_file.empty() ? config.index_name + ".ini" : config.definition_file);
  ini.section("Schedule");
  ini.value("Unit", 0);
  ini.value("Number", 0);
  return ini.text();
}

}  // namespace koru::indexer
