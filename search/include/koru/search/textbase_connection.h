// The application's one connection to the engine. open finds the index
// configuration through the settings store (value ConfigFile), starts the
// engine on the textbase it names, and loads the document list and the field
// definitions. The search service then does all its engine work through the
// thin operations below, each one call of the engine's C interface.
//
// Failures the user must see go through koru::platform::show_message; the
// caller ends the program after a failed open.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "koru/config/file_cfg.h"
#include "koru/config/file_ini.h"
#include "koru/search/document_list.h"
#include "velt/velt.h"

namespace koru::search {

class CTextbaseConnection {
 public:
  // Messages of a failed open, shown with an OK button and no icon.
  static constexpr const char* kNoConfigFileValue =
      "Cannot find \"ConfigFile\" string in ZamriLocalDaemon registry";
  static constexpr const char* kBadTextbase = ".INI file not found,\nor bad textbase";

  CTextbaseConnection() = default;
  ~CTextbaseConnection();
  CTextbaseConnection(const CTextbaseConnection&) = delete;
  CTextbaseConnection& operator=(const CTextbaseConnection&) = delete;

  // Opens the textbase named by the settings store. 1 when open, 0 after a
  // failure that the user has been told about.
  int open();
  // The steps of open after the settings: CONFIG_PATH names the index
  // configuration (internal or POSIX path). 1 or 0 as open.
  int open_config(const std::string& config_path);
  // Stops the engine and releases the highlighter; open may follow again.
  void close();
  bool is_open() const { return m_hTextbase >= 1; }

  // Called once at close (and destruction) after the engine has stopped: the
  // search service registers how to release its highlighter here.
  void set_highlighter_release(std::function<void()> release) { m_fnReleaseHighlighter = std::move(release); }

  // Thin operations over the engine; "byte" results are the engine's truth values.
  VELT_RESULTLIST search(const std::string& query, std::uint8_t field);
  std::uint32_t text_number(VELT_RESULTLIST list, std::int32_t index);
  std::int32_t count(VELT_RESULTLIST list);
  std::uint8_t title(VELT_RESULTLIST list, std::int32_t index, char* buffer, std::int32_t size);
  VELT_RESULTLIST list_copy(VELT_RESULTLIST list);
  VELT_RESULTLIST list_and(VELT_RESULTLIST p, VELT_RESULTLIST q);  // both consumed
  VELT_RESULTLIST list_or(VELT_RESULTLIST p, VELT_RESULTLIST q);   // both consumed
  VELT_RESULTLIST list_not(VELT_RESULTLIST p, VELT_RESULTLIST q);  // both consumed
  std::uint8_t list_destroy(VELT_RESULTLIST list);
  std::uint8_t list_save(const std::string& path, VELT_RESULTLIST list);
  VELT_RESULTLIST list_load(const std::string& path, std::uint32_t& total_length);
  VELT_TEXT text_load(VELT_TEXTBASE textbase, std::uint32_t text_number, VELT_RESULTLIST list);
  void text_discard(VELT_TEXT text);
  std::int32_t page_count(VELT_TEXT text);
  const char* page_text(VELT_TEXT text, std::int32_t page);
  const VELT_CONTENTS_LIST* contents_list(VELT_RESULTLIST list);
  void* handle_lock(VELT_HANDLE handle);
  void handle_unlock(VELT_HANDLE handle);

  // The document file of TEXT_NUMBER from the document list; 1 when found.
  int document_path(std::int64_t text_number, std::string& out) { return m_documents.document_path(text_number, out); }

  VELT_TEXTBASE textbase_handle() const { return m_hTextbase; }
  const config::FileCFG& configuration() const { return m_configuration; }
  const config::FileINI& field_definitions() const { return m_fields; }
  // The highlighter selects the file type of the definitions it reads.
  config::FileINI& field_definitions() { return m_fields; }
  const CDocumentList& document_list() const { return m_documents; }

 private:
  int fail(const std::string& text);
  int load_file_type_descriptions();

  VELT_TEXTBASE m_hTextbase = 0;
  config::FileCFG m_configuration;
  CDocumentList m_documents;
  config::FileINI m_fields;
  std::function<void()> m_fnReleaseHighlighter;
};

// The connection of the running program: made on first use, closed at exit.
CTextbaseConnection& textbase_connection();

}  // namespace koru::search
