// Opening the paper at a position of the result list, with the reasons a
// paper cannot be shown told to the user, and the papers already opened in
// the current search.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "koru/platform/paths.h"
#include "koru/search/engine_diagnostics.h"
#include "pelo98_doc.h"
#include "reader_messages.h"

namespace koru::app {

std::optional<PaperProblem> CPELO98Doc::CheckPaper(int position, QString& file) {
  file.clear();
  const std::uint32_t text = m_query.GetTextNumber(position);
  if (position < 0 || text == 0) return PaperProblem::kNotInList;
  std::string path;
  const bool named = m_connection.document_path(text, path) != 0 && !path.empty();
  file = QString::fromStdString(path);
  // A textbase that keeps its texts serves the paper itself; only the
  // outcome of writing the copy tells about it.
  if (m_connection.configuration().index_dynamic() == 0) return std::nullopt;
  if (!named) return PaperProblem::kNoFile;
  const std::optional<std::string> native = platform::to_native(platform::to_internal(path));
  if (!native) return PaperProblem::kNotFound;
  file = QString::fromStdString(*native);
  struct stat st {};
  if (::stat(native->c_str(), &st) != 0)
    return errno == EACCES ? PaperProblem::kUnreadable : PaperProblem::kNotFound;
  if (!S_ISREG(st.st_mode)) return PaperProblem::kNotAFile;
  const int fd = ::open(native->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return PaperProblem::kUnreadable;
  ::close(fd);
  return std::nullopt;
}

CPELO98Doc::OpenOutcome CPELO98Doc::OpenPaper(int position) {
  QString file;
  if (const std::optional<PaperProblem> problem = CheckPaper(position, file)) {
    ShowPaperProblem(file, *problem);
    return OpenOutcome::kPaperProblem;
  }
  const search::EngineDamageWatch damage;
  if (!WriteDocument(position)) return OpenOutcome::kCopyNotWritten;  // it has told the user
  // A paper that could not be read or parsed leaves the copy empty; a
  // damaged textbase file on the way is told first, and is reason enough.
  struct stat st {};
  const bool empty = ::stat(m_strDocumentFile.c_str(), &st) == 0 && st.st_size == 0;
  if (const std::optional<search::EngineDamage> found = damage.Damage()) {
    ShowEngineDamage(found->code, found->file, found->meaning);
    if (empty) return OpenOutcome::kPaperProblem;
  } else if (empty) {
    ShowPaperProblem(file, PaperProblem::kNotParsed);
    return OpenOutcome::kPaperProblem;
  }
  m_opened.insert(position);
  return OpenOutcome::kOpened;
}

void CPELO98Doc::BeginSearch() {
  ++m_nSearchSerial;
  m_opened.clear();
}

bool CPELO98Doc::IsOpened(int position) const { return m_opened.count(position) != 0; }

}  // namespace koru::app
