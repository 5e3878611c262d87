// An index configuration file: the index's name and textbase folder, the
// textbase definition file, the file types with their FTD files, the mapping
// of document paths to web addresses, and the indexing schedule.
//
// Folder and file values may be internal paths (D:\BOOKS\) or POSIX paths
// (/srv/koru/base/); both are kept in internal form, so the derived paths
// read like "D:\BOOKS\BOOKS.ini" or "\srv\koru\base\BOOKS.ini".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "koru/config/index_schedule.h"
#include "koru/config/velt_file_idx.h"

namespace koru::config {

class ProfileFile;

class FileCFG {
 public:
  // More file types than this in "File Types" is damage, not configuration.
  static constexpr std::int32_t kMaxFileTypes = 1024;

  FileCFG() = default;
  FileCFG(const FileCFG&) = delete;
  FileCFG& operator=(const FileCFG&) = delete;

  // Gives the object that load fills with the file types; with OWNS set this
  // object deletes it.
  void set_file_types(CVeltFileIDX* file_types, bool owns);
  void set_file_types(std::unique_ptr<CVeltFileIDX> file_types) { set_file_types(file_types.release(), true); }

  // Reads the file. Missing keys read as empty or 0; a missing IndexName or
  // IndexFolder sets the error flag and leaves a trace line. Returns 1, or 0
  // when the file itself is missing, a folder or unreadable (every value then
  // reads as missing, and error_message says why).
  int load(const std::string& path);

  const std::string& path() const { return m_strPath; }
  const std::string& folder() const { return m_strFolder; }
  const std::string& index_name() const { return m_strIndexName; }
  const std::string& index_folder() const { return m_strIndexFolder; }
  const std::string& www_address() const { return m_strWWWAddress; }
  const std::string& www_root_folder() const { return m_strWWWRootFolder; }
  std::int32_t index_dynamic() const { return m_nIndexDynamic; }
  // Code page of the textbase's texts ([General Definitions] CodePage), as
  // written; "windows-1252" when the key is missing or empty.
  const std::string& code_page() const { return m_strCodePage; }

  // Values of [File Names] as read.
  const std::string& ini_file() const { return m_strINIFile; }
  const std::string& idx_file() const { return m_strIDXFile; }
  const std::string& fin_file() const { return m_strFINFile; }
  const std::string& log_file() const { return m_strLOGFile; }
  const std::string& sfm_file() const { return m_strSFMFile; }
  const std::string& status_file() const { return m_strStatusFile; }
  const std::string& temp_folder() const { return m_strTempFolder; }

  // Full paths, internal form.
  const std::string& definition_path() const { return m_strDefinitionPath; }
  const std::string& file_list_path() const { return m_strFileListPath; }
  const std::string& fin_path() const { return m_strFINPath; }
  const std::string& log_path() const { return m_strLogPath; }

  bool has_error() const { return m_nError != 0; }
  // What was wrong first, for a message; empty without error.
  const std::string& error_message() const { return m_strError; }

  const IndexSchedule& schedule() const { return m_schedule; }

  const CVeltFileIDX* file_types() const { return m_pFileTypes; }
  int file_type_count() const;
  const CVeltFileType* file_type(int i) const;
  // FTD file of file type I joined to IndexFolder; empty when I is out of range.
  std::string ftd_path(int i) const;

  // The address a browser opens for a document file: under WWWRootFolder it
  // is WWWAddress followed by the rest of the path; otherwise a file address.
  std::string document_url(const std::string& document_path) const;

 private:
  void clear_values();
  void set_error(const std::string& key);
  void read_file_types(const ProfileFile& profile);
  void derive_paths();

  std::string m_strPath;
  std::string m_strFolder;
  std::string m_strIndexName;
  std::string m_strIndexFolder;
  std::string m_strWWWAddress;
  std::string m_strWWWRootFolder;
  std::int32_t m_nIndexDynamic = 0;
  std::string m_strCodePage;
  std::string m_strINIFile;
  std::string m_strIDXFile;
  std::string m_strFINFile;
  std::string m_strLOGFile;
  std::string m_strStatusFile;
  std::string m_strTempFolder;
  std::string m_strSFMFile;
  std::string m_strDefinitionPath;
  std::string m_strFileListPath;
  std::string m_strFINPath;
  std::string m_strLogPath;
  std::int32_t m_nError = 0;
  std::string m_strError;
  IndexSchedule m_schedule;
  CVeltFileIDX* m_pFileTypes = nullptr;
  std::unique_ptr<CVeltFileIDX> m_pOwnedFileTypes;
};

}  // namespace koru::config
