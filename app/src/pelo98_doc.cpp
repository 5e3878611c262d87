#include "pelo98_doc.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "koru/platform/fs.h"
#include "koru/platform/message.h"
#include "koru/platform/paths.h"
#include "koru/platform/safe_file.h"
#include "koru/platform/settings.h"
#include "view.h"

namespace koru::app {
namespace {

// Settings values may be POSIX or internal paths; the file layer decides.
std::string native_document_file(const std::string& value) {
  if (value.empty()) return {};
  return platform::to_native(platform::to_internal(value)).value_or(std::string());
}

QUrl document_url(const std::string& value) {
  const QString text = QString::fromStdString(value);
  const QUrl url(text);
  return url.scheme().isEmpty() ? QUrl::fromLocalFile(text) : url;
}

QString file_error_text(const QString& path, int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return QStringLiteral("%1 was not found.").arg(path);
    case EACCES:
    case EPERM:
    case EROFS:
      return QStringLiteral("Access to %1 was denied.").arg(path);
    case ENOSPC:
      return QStringLiteral("The disk is full while accessing %1.").arg(path);
    default:
      return QStringLiteral("An unexpected error occurred while accessing %1.").arg(path);
  }
}

}  // namespace

CPELO98Doc::CPELO98Doc(search::CTextbaseConnection& connection, QObject* parent)
    : QObject(parent), m_connection(connection), m_query(connection) {
  m_strDocumentFile = native_document_file(platform::registry_value("documentfile").value_or(""));
  const std::string url = platform::registry_value("documentURL").value_or("");
  // Without settings the copy goes to the private per-user folder rather than
  // nowhere: an empty path would make every document fail to open.
  if (m_strDocumentFile.empty()) {
    if (auto dir = platform::private_runtime_dir()) m_strDocumentFile = *dir + "/document.html";
  }
  if (!url.empty())
    m_urlDocument = document_url(url);
  else if (!m_strDocumentFile.empty())
    m_urlDocument = QUrl::fromLocalFile(QString::fromStdString(m_strDocumentFile));
}

void CPELO98Doc::SetTitle(const QString& title) {
  m_strTitle = title;
  emit titleChanged(title);
}

void CPELO98Doc::AddView(CView* view) {
  if (std::find(m_views.begin(), m_views.end(), view) == m_views.end()) m_views.push_back(view);
}

void CPELO98Doc::RemoveView(CView* view) { std::erase(m_views, view); }

void CPELO98Doc::UpdateAllViews() {
  // A copy: an update may switch views and so change the list.
  const std::vector<CView*> views = m_views;
  for (CView* view : views) view->OnUpdate();
}

bool CPELO98Doc::WriteDocument(int position) {
  const QString shown = QString::fromStdString(m_strDocumentFile);
  if (m_strDocumentFile.empty()) {
    platform::show_message(file_error_text(shown, ENOENT).toStdString(), "KORU98",
                           platform::MessageIcon::kWarning);
    return false;
  }
  // Replaced whole under a fresh name: a link or a file of someone else at
  // the path is refused, never written through, and the message says why.
  platform::ReplacingFile out(m_strDocumentFile);
  if (out.ok()) m_query.OpenDocument(out.stream(), position);
  if (!out.ok() || !out.commit()) {
    platform::show_message(
        (file_error_text(shown, out.error_code()) + "\n" + QString::fromStdString(out.error()))
            .toStdString(),
        "KORU98", platform::MessageIcon::kWarning);
    return false;
  }
  return true;
}

}  // namespace koru::app
