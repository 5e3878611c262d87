// The index configuration file of a new textbase: [General Definitions]
// (name, folder, web mapping, document source, code page, file types),
// [FileType n] per file type, [File Names] with the definition file, and an
// empty [Schedule] (no indexing runs planned).
#pragma once

#include <string>
#include <vector>

namespace koru::indexer {

struct ConfigFileType {
  std::string name;
  std::string ftd;     // FTD file, relative to the index folder unless absolute
  std::string format;
};

struct IndexConfig {
  std::string index_name;
  std::string index_folder;     // the textbase folder
  std::string www_address;
  std::string www_root_folder;
  int index_dynamic = 1;        // 1: documents are read from their own files
  std::string code_page = "windows-1252";
  std::string definition_file;  // relative to the index folder unless absolute
  std::vector<ConfigFileType> file_types;
};

// Throws IndexError for a value with a line break or NUL.
std::string build_index_config(const IndexConfig& config);

}  // namespace koru::indexer
