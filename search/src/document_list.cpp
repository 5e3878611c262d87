#include "koru/search/document_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "koru/platform/paths.h"
#include "koru/platform/trace.h"
#include "engine_state.h"
#include "report.h"

namespace koru::search {

CDocumentList::~CDocumentList() { close(); }

void CDocumentList::set_path(std::string path) {
  close();
  m_strPath = std::move(path);
}

void CDocumentList::close() {
  if (m_nDescriptor >= 0) ::close(m_nDescriptor);
  m_nDescriptor = -1;
  m_nOpen = 0;
}

int CDocumentList::open_file() {
  const std::optional<std::string> native = platform::to_native(platform::to_internal(m_strPath));
  if (!native) {
    platform::trace("CDocumentList: the drive of %s is not mapped", m_strPath.c_str());
    return 0;
  }
  const int fd = ::open(native->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    platform::trace("CDocumentList: cannot open %s: %s", native->c_str(), std::strerror(errno));
    return 0;
  }
  m_nDescriptor = fd;
  m_nOpen = 1;
  return 1;
}

int CDocumentList::document_path(std::int64_t text_number, std::string& out) {
  if (m_nOpen == 0 && open_file() == 0) return 0;
  if (text_number < 1) return 0;
  const auto offset = static_cast<off_t>((text_number - 1) * static_cast<std::int64_t>(kRecordSize));
  // Cleared first so that a short last record never shows an earlier record's tail.
  m_record.fill('\0');
  std::size_t got = 0;
  while (got < kRecordSize) {
    const ssize_t n = ::pread(m_nDescriptor, m_record.data() + got, kRecordSize - got,
                              offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Every text of the textbase has its record, a path ended by a NUL: a
  // list that lacks one, or holds a damaged one, is reported.
  const bool text = static_cast<std::uint64_t>(text_number) <= velt::text_count();
  const std::size_t length = ::strnlen(m_record.data(), got);
  if (text && (got < kRecordSize || length == 0 || length == got)) {
    const std::optional<std::string> native = platform::to_native(platform::to_internal(m_strPath));
    velt::report_damage_in(got < kRecordSize ? velt::kDamageShort : velt::kDamageRecord,
                          native.value_or(m_strPath));
  }
  // Beyond the last record, or an empty record: no document.
  if (got == 0 || m_record[0] == '\0') return 0;
  // A record without a NUL is cut at the end of the buffer.
  out.assign(m_record.data(), length);
  return 1;
}

}  // namespace koru::search
