// Component writers for the texts side of a textbase and its start-up
// tables; complete_textbase_writers lists them with the dictionary's:
//   make_text_files_writer()        TEXT0000..        texts with location directories
//   make_titles_writer()            HEADER            titles; PRELOAD section D
//   make_entries_writer()           ENTRY000.., ENTRYKEY
//   make_positional_index_writer()  ADDRESS, LOCATION, SNTCHEAD, SENTENCE, PARGHEAD, PARAG
//   make_textbase_files_writer(o)   definition file, index configuration,
//                                   TEXT/Dict.qrn, FTD and special-tags copies
//   make_preload_writer()           PRELOAD, from the sections the others left;
//                                   runs last
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "koru/indexer/definition_writer.h"
#include "koru/indexer/textbase_writer.h"

namespace koru::indexer {

struct TextbaseFilesOptions {
  DefinitionOptions definition;
  std::string www_address;
  std::string www_root_folder;
  int index_dynamic = 1;
  std::string code_page = "windows-1252";
  struct FileType {
    std::string name;
    std::string format;
    std::filesystem::path ftd;  // copied into the textbase folder under its own name
  };
  std::vector<FileType> file_types;
  std::filesystem::path special_tags;  // copied as kSpecialTagsFile when given
  // The folder the index configuration names: where the textbase is read
  // from once moved or installed. Empty: the folder it is written to.
  std::string index_folder;
};

// Names in the textbase folder: NAME.ini, NAME.cfg, TEXT/Dict.qrn.
constexpr const char* kSpecialTagsFile = "special-tags.ini";
std::string definition_file_name(const Corpus& corpus);
std::string index_config_file_name(const Corpus& corpus);
constexpr const char* kDocumentListFile = "TEXT/Dict.qrn";

// What describes textbase CORPUS.name (only its name and fields are read):
// the definition file, the index configuration, the FTD and special-tags
// copies; every file of make_textbase_files_writer but the document list.
void write_textbase_description(const Corpus& corpus, const TextbaseFilesOptions& options,
                                TextbaseOutput& out);

std::unique_ptr<ComponentWriter> make_text_files_writer();
std::unique_ptr<ComponentWriter> make_titles_writer();
std::unique_ptr<ComponentWriter> make_entries_writer();
std::unique_ptr<ComponentWriter> make_positional_index_writer();
std::unique_ptr<ComponentWriter> make_textbase_files_writer(TextbaseFilesOptions options = {});
std::unique_ptr<ComponentWriter> make_preload_writer();

// Every writer of a complete textbase, the dictionary's and the text side's.
std::vector<std::unique_ptr<ComponentWriter>> complete_textbase_writers(TextbaseFilesOptions options = {});

}  // namespace koru::indexer
