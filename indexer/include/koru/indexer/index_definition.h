// The index definition: the small profile file that says how a folder of
// documents becomes a textbase. It names the textbase and the files that
// describe its documents; everything else about the textbase follows from
// them.
//
//   [Index]
//   Name=KORU98                   textbase name, 1 to 8 characters
//   Title=KORU 98 Proceedings     textbase title (kept to 16 characters)
//   Fields=koru98-fields.ini      field definitions, textbase-definition syntax
//   SpecialTags=special-tags.ini  elements that are empty, break on newlines, or do not break
//   CodePage=windows-1252         code page of the stored texts
//   IndexDynamic=1                1: the reader shows documents from their own files
//   WWWAddress=, WWWRootFolder=   web mapping of the document folder
//   File Types=1
//   [FileType1]
//   Name=Papers
//   Format=HTML
//   FTD=papers.ftd                tag paths and attributes of each field
//   Extensions=html htm           documents of this type, by file name ending
//
// Relative file names are taken from the definition file's folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "koru/indexer/field_set.h"

namespace koru::indexer {

struct DocumentType {
  std::string name;
  std::string format;
  std::filesystem::path ftd;
  std::vector<std::string> extensions;  // lower case, without the dot
};

struct IndexDefinition {
  std::filesystem::path path;  // the definition file itself
  std::string name;
  std::string title;
  std::filesystem::path fields;
  std::filesystem::path special_tags;  // empty: no special tags
  std::string code_page = "windows-1252";
  int index_dynamic = 1;
  std::string www_address;
  std::string www_root_folder;
  std::vector<DocumentType> types;

  // The type a document belongs to by its file name, or -1.
  int type_of(const std::filesystem::path& document) const;
};

// Reads and checks the definition: the name fits the textbase, every named
// file exists, the code page is one the textbase can hold. nullopt with
// ERROR saying what is wrong.
std::optional<IndexDefinition> load_index_definition(const std::filesystem::path& path,
                                                     std::string& error);

// The fields of a textbase-definition file ([FIELD1] .. [FIELD127]) as the
// engine reads them: rules, search name, INDEX list and special role, plus
// the NAME, and the indexer's own rule KEYWORDS:
//
//   [FIELD5]
//   NAME=Keywords
//   FIELDRULES=PROXIMITY,WILDCARD,KEYWORDS
//
// The text of such a field is a list of keywords separated by commas or
// semicolons ("neural networks, decision support"). Its words are indexed as
// in any field, and each keyword also whole, as one dictionary entry with
// byte 160 for each run of blanks, which a quoted query term ("neural
// networks") looks up; the stored text marks where each keyword stands.
// nullopt with ERROR for an unknown role or a role given twice.
std::optional<FieldSet> load_field_set(const std::filesystem::path& path, std::string& error);

}  // namespace koru::indexer
