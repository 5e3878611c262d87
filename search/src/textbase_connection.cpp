#include "koru/search/textbase_connection.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "koru/config/profile_file.h"
#include "koru/config/velt_file_idx.h"
#include "koru/config/velt_ini_exception.h"
#include "koru/platform/message.h"
#include "koru/platform/profile.h"
#include "koru/platform/settings.h"
#include "koru/platform/trace.h"

namespace koru::search {
namespace {

bool same_name(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// Why the settings store cannot give the ConfigFile value, or nullopt when
// the file and its registry section are there.
std::optional<std::string> settings_problem() {
  const std::string path = platform::settings_path();
  switch (config::ProfileFile(path, 0).access()) {
    case config::ProfileFile::Access::kReadable:
      break;
    case config::ProfileFile::Access::kMissing:
      return "Cannot find the settings file " + path;
    case config::ProfileFile::Access::kFolder:
      return "The settings file " + path + " is a folder, not a file";
    case config::ProfileFile::Access::kUnreadable:
      return "Cannot read the settings file " + path;
  }
  const std::vector<std::string> sections = platform::profile_sections(path);
  const bool found = std::any_of(sections.begin(), sections.end(), [](const std::string& s) {
    return same_name(s, platform::kRegistrySection);
  });
  if (!found)
    return "The settings file " + path + " has no [" + std::string(platform::kRegistrySection) +
           "] section";
  return std::nullopt;
}

}  // namespace

CTextbaseConnection::~CTextbaseConnection() { close(); }

int CTextbaseConnection::fail(const std::string& text) {
  platform::trace("CTextbaseConnection::open: %s", text.c_str());
  platform::show_message(text, "KORU98", platform::MessageIcon::kNone);
  return 0;
}

int CTextbaseConnection::open() {
  // The registry key of the original layout is a section of the settings
  // file; a missing file or section is told apart so that the user learns
  // which one to fix.
  if (std::optional<std::string> problem = settings_problem()) return fail(*problem);
  const std::optional<std::string> config_path = platform::registry_value("ConfigFile");
  if (!config_path || config_path->empty()) return fail(kNoConfigFileValue);
  return open_config(*config_path);
}

int CTextbaseConnection::open_config(const std::string& config_path) {
  close();  // a second open starts the engine afresh on the same files
  m_configuration.set_file_types(std::make_unique<config::CVeltFileIDX>());
  // A missing configuration would otherwise surface only as the engine's
  // refusal of an empty definition path; naming the file helps the user more.
  if (m_configuration.load(config_path) != 1)
    return fail("Cannot read the index configuration: " + m_configuration.error_message());

  const std::string& definition = m_configuration.definition_path();
  const std::string textbase_path = m_configuration.index_folder() + "\\";
  const VELT_TEXTBASE handle = VELT_init_no_callbacks(definition.c_str(), textbase_path.c_str());
  if (handle < 1) {
    platform::trace("CTextbaseConnection::open: engine start on %s, %s gave %d", definition.c_str(),
                    textbase_path.c_str(), static_cast<int>(handle));
    return fail(kBadTextbase);
  }
  m_hTextbase = handle;

  m_documents.set_path(m_configuration.index_folder() + "\\Text\\Dict.qrn");
  m_fields.load(definition);
  if (load_file_type_descriptions() == 0) {
    close();
    return 0;
  }
  return 1;
}

int CTextbaseConnection::load_file_type_descriptions() {
  for (int i = 0; i < m_configuration.file_type_count(); ++i) {
    const std::string ftd = m_configuration.ftd_path(i);
    try {
      m_fields.load_ftd(i, ftd, 1);
    } catch (const config::VeltINIException& e) {
      // Highlighting without the tag lists of a file type would mark the
      // wrong fields, so the open fails as a bad textbase does.
      return fail("Cannot read the file-type description " + ftd + ":\n" + e.what());
    }
  }
  return 1;
}

void CTextbaseConnection::close() {
  if (m_hTextbase != 0) VELT_uninit(m_hTextbase);
  m_hTextbase = 0;
  if (m_fnReleaseHighlighter) {
    std::function<void()> release = std::move(m_fnReleaseHighlighter);
    m_fnReleaseHighlighter = nullptr;
    release();
  }
  m_documents.close();
}

CTextbaseConnection& textbase_connection() {
  static CTextbaseConnection connection;
  return connection;
}

}  // namespace koru::search
