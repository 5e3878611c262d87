// The document of the reader: owns the search service and the small state
// the views share (where opened documents are written and shown, which list
// position is open, how many lines the result list has, which fixed page to
// show next). It has no file contents of its own.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <string>
#include <vector>

#include "koru/search/query.h"

namespace koru::app {

class CView;

class CPELO98Doc : public QObject {
  Q_OBJECT

 public:
  explicit CPELO98Doc(search::CTextbaseConnection& connection = search::textbase_connection(),
                      QObject* parent = nullptr);

  search::CQuery& GetQuery() { return m_query; }

  // Native path of the highlighted copy, and the address the pane shows.
  const std::string& GetDocumentFile() const { return m_strDocumentFile; }
  const QUrl& GetDocumentURL() const { return m_urlDocument; }
  void SetDocumentFile(std::string path) { m_strDocumentFile = std::move(path); }
  void SetDocumentURL(QUrl url) { m_urlDocument = std::move(url); }

  int GetCurrentPosition() const { return m_nCurrentPosition; }
  void SetCurrentPosition(int position) { m_nCurrentPosition = position; }
  int GetResultCount() const { return m_nResultCount; }
  void SetResultCount(int count) { m_nResultCount = count; }
  const QString& GetPageName() const { return m_strPageName; }
  void SetPageName(const QString& name) { m_strPageName = name; }

  const QString& GetTitle() const { return m_strTitle; }
  void SetTitle(const QString& title);

  // Only the visible view belongs to the document.
  void AddView(CView* view);
  void RemoveView(CView* view);
  const std::vector<CView*>& GetViews() const { return m_views; }
  void UpdateAllViews();

  // Writes the highlighted copy of the document at POSITION of the result
  // list into the document file. False (after telling the user) when the
  // file cannot be written.
  bool WriteDocument(int position);

 signals:
  void titleChanged(const QString& title);

 private:
  search::CQuery m_query;
  std::string m_strDocumentFile;
  QUrl m_urlDocument;
  int m_nCurrentPosition = 0;
  int m_nResultCount = 0;
  QString m_strPageName;
  QString m_strTitle;
  std::vector<CView*> m_views;
};

}  // namespace koru::app
