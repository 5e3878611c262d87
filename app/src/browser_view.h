// The document pane: shows the highlighted copy of an opened document, or a
// fixed page of the publication, in an embedded web view, and walks the
// highlight anchors (HLN1, HLN2, ...) and the documents of the result list.
// The current hit is marked in the page; a find bar searches the page.
#pragma once

#include <QUrl>
#include <QWebEnginePage>

#include "navigation_state.h"
#include "view.h"

class QWebEngineLoadingInfo;
class QWebEngineView;

class QPrinter;

namespace koru::app {

class CFindBar;

class CBrowserView : public CView {
  Q_OBJECT

 public:
  CBrowserView(CMainFrame* frame, CPELO98Doc* document, int id);

  bool OnCommand(int id) override;
  std::optional<bool> OnUpdateCommand(int id) const override;
  void OnUpdate() override;

  QWebEngineView* GetBrowser() const { return m_pBrowser; }
  CFindBar* GetFindBar() const { return m_pFindBar; }
  int GetCurrentHighlight() const { return m_nCurrentHighlight; }
  int GetHighlightCount() const { return m_nHighlightCount; }
  bool IsPending() const { return m_bPending; }
  bool IsShown() const { return m_bShown; }
  // A search document is shown whose paper could not be opened.
  bool IsFailed() const { return m_bFailed; }
  // The hit last marked as the current one in the page (0: none yet).
  int GetMarkedHighlight() const { return m_nMarkedHighlight; }
  // The hit the page last answered for, marked or not: a copy written
  // without hit markup holds no anchors, and its hits are never marked.
  int GetSettledHighlight() const { return m_nSettledHighlight; }
  // The address asked for last (the anchor included).
  const QUrl& GetRequestedUrl() const { return m_urlRequested; }
  NavigationState GetNavigationState() const;

  // The page or document has finished loading.
  void OnDocumentComplete();
  // Prints what the pane shows on PRINTER, set up already; the web view
  // reports the end through its printFinished signal.
  void PrintTo(QPrinter* printer);
  // Saves the page shown as a PDF file; pdfSaved tells the outcome.
  void SaveAsPdf(const QString& path);
  void SetZoom(double factor);

 signals:
  // Emitted at the end of OnDocumentComplete.
  void documentComplete(const QUrl& url);
  // The current hit N has been marked in the page (MARKED false when the
  // anchor was found but no element before it could carry the mark) and
  // TOP pixels of the view lie above it.
  void highlightMarked(int n, bool marked, double top);
  void pdfSaved(const QString& path, bool ok);

 private:
  void ShowPage();
  void ShowDocument();
  void ShowFailedPaper();
  void GoToHighlight();
  void MarkCurrentHighlight();
  void OpenAt(int position);
  void Navigate(const QUrl& url);
  void OnUrlChanged(const QUrl& url);
  void OnLoadingChanged(const QWebEngineLoadingInfo& info);
  void OnRendererTerminated(QWebEnginePage::RenderProcessTerminationStatus status);
  void OnTitleChanged(const QString& title);
  void OnFilePrint();
  void SetPending(bool pending);

  QWebEngineView* m_pBrowser;
  CFindBar* m_pFindBar;
  int m_nCurrentHighlight = 0;
  int m_nHighlightCount = 0;
  int m_nMarkedHighlight = 0;
  int m_nSettledHighlight = 0;
  bool m_bPending = false;
  bool m_bShown = false;
  bool m_bFailed = false;
  bool m_bLoading = false;
  qint64 m_nLastCrashMs = -1;
  QUrl m_urlRequested;
  QUrl m_urlShown;
};

}  // namespace koru::app
