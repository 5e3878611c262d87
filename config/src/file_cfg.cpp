/*
 * Reads an index configuration file into paths and settings: general definitions, file names, the
 * file types and the schedule. File types are read only into a container attached beforehand with
 * set_file_types, which may or may not own it. After reading, trailing backslashes are removed,
 * the definition, file list, FIN and log paths are derived from the folders and the index name,
 * and missing values get defaults. document_url turns a document path into a web address under the
 * WWW root, or into a file address.
 */
#include "koru/config/file_cfg.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "koru/config/path_join.h"
#include "koru/config/profile_file.h"
#include "koru/config/url_path.h"
#include "koru/platform/paths.h"
#include "koru/platform/trace.h"

namespace koru::config {
namespace {

// Empty when the current folder cannot be determined.
std::string current_folder() {
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  return ec ? std::string() : platform::to_internal(cwd.string());
}

// The configuration file's folder, with its trailing backslash.
std::string folder_of(const std::string& internal_path) {
  std::size_t slash = internal_path.rfind('\\');
  if (slash == std::string::npos) return current_folder();
  return internal_path.substr(0, slash + 1);
}

// Byte-by-byte comparison through tolower; strings of different length never match.
bool equal_no_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string slashes(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// With INIFile empty and IndexName "books", ".ini" gives "books.ini".
std::string or_default(const std::string& value, const std::string& name, const char* ext) {
  return value.empty() ? name + ext : value;
}

}  // namespace

// Passing the pointer already owned with OWNS false hands ownership back without deleting it. A
// different pointer deletes the one owned before, and it is owned only when OWNS is set.
void FileCFG::set_file_types(CVeltFileIDX* file_types, bool owns) {
  if (m_pOwnedFileTypes.get() == file_types) {
    if (!owns) (void)m_pOwnedFileTypes.release();
  } else {
    m_pOwnedFileTypes.reset(owns ? file_types : nullptr);
  }
  m_pFileTypes = file_types;
}

// The attached file type container is left as it is; read_file_types empties it at the next load.
void FileCFG::clear_values() {
  for (std::string* s : {&m_strPath, &m_strFolder, &m_strIndexName, &m_strIndexFolder, &m_strWWWAddress,
                         &m_strWWWRootFolder, &m_strCodePage, &m_strINIFile, &m_strIDXFile, &m_strFINFile, &m_strLOGFile,
                         &m_strStatusFile, &m_strTempFolder, &m_strSFMFile, &m_strDefinitionPath,
                         &m_strFileListPath, &m_strFINPath, &m_strLogPath, &m_strError})
    s->clear();
  m_nIndexDynamic = 0;
  m_nError = 0;
  m_schedule.clear();
}

// Only the first message is kept for the caller, while every call goes to the trace.
void FileCFG::set_error(const std::string& key) {
  m_nError = 1;
  if (m_strError.empty()) m_strError = "config file " + m_strPath + ": <" + key + "> is not defined";
  platform::trace("FileCFG::SetError: config file %s:  <%s> is not defined", m_strPath.c_str(), key.c_str());
}

// A file that cannot be reached still runs through every read below, so all values get their
// defaults and derived paths, but 0 is returned. That first message also stays in m_strError,
// because set_error does not overwrite it.
int FileCFG::load(const std::string& path) {
  clear_values();
  m_strPath = path;
  m_strFolder = folder_of(platform::to_internal(path));

  ProfileFile profile(path, 0);
  // An empty default makes a missing key read as an empty string, which the checks below rely on.
  profile.set_default("");
  int result = 1;
  if (ProfileFile::Access access = profile.access(); access != ProfileFile::Access::kReadable) {
    const char* why = access == ProfileFile::Access::kMissing  ? "does not exist"
                      : access == ProfileFile::Access::kFolder ? "is a folder, not a file"
                                                               : "cannot be read";
    m_nError = 1;
    m_strError = "config file " + path + " " + why;
    platform::trace("FileCFG: %s", m_strError.c_str());
    result = 0;
  }

  auto text = [&](const char* section, const char* key) {
    std::string value;
    profile.read_string_in(section, key, value);
    return value;
  };
  const char* general = "General Definitions";
  m_strIndexName = text(general, "IndexName");
  m_strIndexFolder = platform::to_internal(text(general, "IndexFolder"));
  m_strWWWAddress = text(general, "WWWAddress");
  m_strWWWRootFolder = platform::to_internal(text(general, "WWWRootFolder"));
  m_nIndexDynamic = profile.read_int_in(general, "IndexDynamic");
  m_strCodePage = text(general, "CodePage");
  if (m_strCodePage.empty()) m_strCodePage = "windows-1252";
  if (m_pFileTypes != nullptr) read_file_types(profile);

  const char* names = "File Names";
  m_strINIFile = text(names, "INIFile");
  m_strIDXFile = text(names, "IDXFile");
  m_strFINFile = text(names, "FINFile");
  m_strLOGFile = text(names, "LOGFile");
  m_strSFMFile = text(names, "SFMFile");
  m_strStatusFile = text(names, "StatusFile");
  m_strTempFolder = platform::to_internal(text(names, "TempFolder"));
  m_schedule.load(profile, path);

  // Folders lose a trailing backslash so that join_path, which adds one, does not double it.
  m_strIndexFolder = without_trailing_backslash(m_strIndexFolder);
  m_strFolder = without_trailing_backslash(m_strFolder);
  m_strTempFolder = without_trailing_backslash(m_strTempFolder);
  m_strWWWRootFolder = without_trailing_backslash(m_strWWWRootFolder);

  if (m_strIndexName.empty()) set_error("IndexName");
  if (m_strIndexFolder.empty()) set_error("IndexFolder");
  // An empty IndexName gives ".ind" here; it was already reported as an error just above.
  if (m_strStatusFile.empty()) m_strStatusFile = m_strIndexName + ".ind";
  // Must follow the backslash removal and the status file default, since the derived paths are
  // built from those values.
  derive_paths();
  if (m_strTempFolder.empty()) {
    std::error_code ec;
    auto tmp = std::filesystem::temp_directory_path(ec);
    m_strTempFolder = without_trailing_backslash(platform::to_internal(ec ? "/tmp" : tmp.string()));
  }
  return result;
}

// A count of zero, a negative count or a missing count gives no file types. [FileType1] is stored
// at index 0, so file_type(i) reads section i+1.
void FileCFG::read_file_types(const ProfileFile& profile) {
  m_pFileTypes->clear();
  std::int32_t n = profile.read_int_in("General Definitions", "File Types");
  // Too large a count leaves the list empty and sets the error, but keeps any message already
  // recorded.
  if (n > kMaxFileTypes) {
    m_nError = 1;
    if (m_strError.empty())
      m_strError = "config file " + m_strPath + ": File Types=" + std::to_string(n) + " is out of range";
    platform::trace("FileCFG: config file %s: File Types=%d is out of range", m_strPath.c_str(), n);
    return;
  }
  for (std::int32_t i = 1; i <= n; ++i) {
    const std::string section = "FileType" + std::to_string(i);
    CVeltFileType type;
    profile.read_string_in(section, "Name", type.m_strName);
    profile.read_string_in(section, "FTD", type.m_strFTD);
    profile.read_string_in(section, "Format", type.m_strFormat);
    m_pFileTypes->add(std::move(type));
  }
}

// The definition file is found relative to IndexFolder, the others relative to the configuration
// file's own folder; IndexFolder D:\IDX and IndexName books give D:\IDX\books.ini.
void FileCFG::derive_paths() {
  m_strDefinitionPath = join_path(m_strIndexFolder, or_default(m_strINIFile, m_strIndexName, ".ini"));
  m_strFileListPath = join_path(m_strFolder, or_default(m_strIDXFile, m_strIndexName, ".idx"));
  m_strFINPath = join_path(m_strFolder, or_default(m_strFINFile, m_strIndexName, ".fin"));
  m_strLogPath = join_path(m_strFolder, or_default(m_strLOGFile, m_strIndexName, ".log"));
}

int FileCFG::file_type_count() const {
  return m_pFileTypes != nullptr ? static_cast<int>(m_pFileTypes->size()) : 0;
}

const CVeltFileType* FileCFG::file_type(int i) const {
  return m_pFileTypes != nullptr ? m_pFileTypes->at(i) : nullptr;
}

// Empty for an index with no file type; an absolute FTD name is kept as it is.
std::string FileCFG::ftd_path(int i) const {
  const CVeltFileType* type = file_type(i);
  return type != nullptr ? join_path(m_strIndexFolder, type->m_strFTD) : std::string();
}

// Under the WWW root, D:\WEB\a#1.htm with root D:\WEB becomes the address without its trailing
// slash, followed by "/a%231.htm".
std::string FileCFG::document_url(const std::string& document_path) const {
  const std::string path = platform::to_internal(document_path);
  const std::size_t n = m_strWWWRootFolder.size();
  // Without an address there is no web mapping to make.
  if (!m_strWWWAddress.empty() && path.size() > n &&
      equal_no_case(std::string_view(path).substr(0, n), m_strWWWRootFolder) && path[n] == '\\') {
    std::string address = m_strWWWAddress;
    if (!address.empty() && address.back() == '/') address.pop_back();
    return address + url_encode_path(slashes(path.substr(n)));
  }
  // The browser runs here, so a file address names the file as this system
  // sees it: through the drive map, or rooted at "/".
  if (std::optional<std::string> native = platform::to_native(path); native && !native->empty()) {
    std::error_code ec;
    // When absolute() fails, the native path is used as it stands.
    std::string absolute = std::filesystem::absolute(*native, ec).string();
    return "file://" + url_encode_path(ec ? *native : absolute);
  }
  // A drive that is not mapped keeps the drive form, "file://D|/DIR/NAME".
  if (path.size() >= 2 && path[1] == ':')
    return "file://" + path.substr(0, 1) + "|" + url_encode_path(slashes(path.substr(2)));
  return "file://" + url_encode_path(slashes(path));
}

}  // namespace koru::config
