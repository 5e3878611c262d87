// The document list of a textbase (Text\Dict.qrn under the textbase folder):
// fixed records of 261 bytes, record n - 1 holding the NUL-terminated path of
// the document of text number n. The file is opened on first use and stays
// open until the list is closed or given another path.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace koru::search {

class CDocumentList {
 public:
  static constexpr std::size_t kRecordSize = 261;

  CDocumentList() = default;
  ~CDocumentList();
  CDocumentList(const CDocumentList&) = delete;
  CDocumentList& operator=(const CDocumentList&) = delete;

  // PATH is an internal or POSIX path; any open descriptor is closed.
  void set_path(std::string path);
  const std::string& path() const { return m_strPath; }
  bool is_open() const { return m_nOpen != 0; }
  void close();

  // The document path of TEXT_NUMBER into OUT. Returns 1, or 0 when the file
  // cannot be opened, the number is below 1, or the list holds no record for
  // it or an empty one (OUT is then left unchanged).
  int document_path(std::int64_t text_number, std::string& out);

 private:
  int open_file();

  std::string m_strPath;
  std::int32_t m_nOpen = 0;
  std::int32_t m_nDescriptor = -1;
  std::array<char, kRecordSize> m_record{};
};

}  // namespace koru::search
