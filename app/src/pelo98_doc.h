// The document of the reader: owns the search service and the small state
// the views share (where opened documents are written and shown, which list
// position is open, how many lines the result list has, which fixed page to
// show next). It has no file contents of its own.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "koru/search/query.h"
#include "reader_messages.h"

namespace koru::app {

class CView;

class CPELO98Doc : public QObject {
  Q_OBJECT

 public:
  explicit CPELO98Doc(search::CTextbaseConnection& connection = search::textbase_connection(),
                      QObject* parent = nullptr);

  search::CQuery& GetQuery() { return m_query; }
  search::CTextbaseConnection& GetConnection() { return m_connection; }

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

  // Writes the highlighted copy of the paper at POSITION, as WriteDocument
  // does, after making sure the paper can be read; afterwards the copy must
  // hold something. Every outcome but kOpened has been told to the user.
  enum class OpenOutcome { kOpened, kPaperProblem, kCopyNotWritten };
  OpenOutcome OpenPaper(int position);
  // Why the paper at POSITION cannot be opened, or nothing when it can as
  // far as can be told before parsing it; FILE gets the paper's file.
  std::optional<PaperProblem> CheckPaper(int position, QString& file);

  // A new search replaces the result list: its serial number changes and no
  // paper of it has been opened yet.
  void BeginSearch();
  int GetSearchSerial() const { return m_nSearchSerial; }
  bool IsOpened(int position) const;

 signals:
  void titleChanged(const QString& title);

 private:
  search::CTextbaseConnection& m_connection;
  search::CQuery m_query;
  std::string m_strDocumentFile;
  QUrl m_urlDocument;
  int m_nCurrentPosition = 0;
  int m_nResultCount = 0;
  QString m_strPageName;
  QString m_strTitle;
  std::vector<CView*> m_views;
  int m_nSearchSerial = 0;
  std::set<int> m_opened;  // positions opened in the current search
};

}  // namespace koru::app
