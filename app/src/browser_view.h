// The document pane: shows the highlighted copy of an opened document, or a
// fixed page of the publication, in an embedded web view, and walks the
// highlight anchors (HLN1, HLN2, ...) and the documents of the result list.
#pragma once

#include <QUrl>

#include "navigation_state.h"
#include "view.h"

class QWebEngineView;

class QPrinter;

namespace koru::app {

class CBrowserView : public CView {
  Q_OBJECT

 public:
  CBrowserView(CMainFrame* frame, CPELO98Doc* document, int id);

  bool OnCommand(int id) override;
  std::optional<bool> OnUpdateCommand(int id) const override;
  void OnUpdate() override;

  QWebEngineView* GetBrowser() const { return m_pBrowser; }
  int GetCurrentHighlight() const { return m_nCurrentHighlight; }
  int GetHighlightCount() const { return m_nHighlightCount; }
  bool IsPending() const { return m_bPending; }
  bool IsShown() const { return m_bShown; }
  // The address asked for last (the anchor included).
  const QUrl& GetRequestedUrl() const { return m_urlRequested; }
  NavigationState GetNavigationState() const;

  // The page or document has finished loading.
  void OnDocumentComplete();
  // Prints what the pane shows on PRINTER, set up already; the web view
  // reports the end through its printFinished signal.
  void PrintTo(QPrinter* printer);

 signals:
  // Emitted at the end of OnDocumentComplete.
  void documentComplete(const QUrl& url);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowPage();
  void ShowDocument();
  void GoToHighlight();
  void OpenAt(int position);
  void Navigate(const QUrl& url);
  void OnUrlChanged(const QUrl& url);
  void OnFilePrint();
  void SetPending(bool pending);

  QWebEngineView* m_pBrowser;
  int m_nCurrentHighlight = 0;
  int m_nHighlightCount = 0;
  bool m_bPending = false;
  bool m_bShown = false;
  bool m_bLoading = false;
  QUrl m_urlRequested;
  QUrl m_urlShown;
};

}  // namespace koru::app
