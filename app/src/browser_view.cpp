#include "browser_view.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QResizeEvent>
#include <QWebEngineView>

#include "command_ids.h"
#include "koru/platform/codepage.h"
#include "koru/platform/fs.h"
#include "main_frame.h"
#include "pelo98_app.h"
#include "pelo98_doc.h"

namespace koru::app {
namespace {

QUrl without_fragment(const QUrl& url) { return url.adjusted(QUrl::RemoveFragment); }

}  // namespace

CBrowserView::CBrowserView(CMainFrame* frame, CPELO98Doc* document, int id)
    : CView(frame, document, id), m_pBrowser(new QWebEngineView(this)) {
  m_pBrowser->setGeometry(0, 0, 100, 100);
  connect(m_pBrowser, &QWebEngineView::loadStarted, this, [this] { m_bLoading = true; });
  connect(m_pBrowser, &QWebEngineView::loadFinished, this, [this](bool) {
    m_bLoading = false;
    OnDocumentComplete();
  });
  connect(m_pBrowser, &QWebEngineView::urlChanged, this, &CBrowserView::OnUrlChanged);
}

void CBrowserView::resizeEvent(QResizeEvent* event) {
  m_pBrowser->setGeometry(QRect(QPoint(0, 0), event->size()));
  CView::resizeEvent(event);
}

NavigationState CBrowserView::GetNavigationState() const {
  return {m_nCurrentHighlight, m_nHighlightCount, GetDocument()->GetCurrentPosition(),
          GetDocument()->GetResultCount(), m_bPending, m_bShown};
}

std::optional<bool> CBrowserView::OnUpdateCommand(int id) const {
  switch (id) {
    case ID_NEXT_HIGHLIGHT:
    case ID_PREVIOUS_HIGHLIGHT:
    case ID_NEXT_DOCUMENT:
    case ID_PREVIOUS_DOCUMENT:
      return GetNavigationState().IsEnabled(id);
    case ID_FILE_PRINT:
      return true;
    default:
      return std::nullopt;
  }
}

bool CBrowserView::OnCommand(int id) {
  // The handlers check their own rules again: a command can arrive queued.
  switch (id) {
    case ID_NEXT_HIGHLIGHT:
    case ID_PREVIOUS_HIGHLIGHT:
      if (GetNavigationState().IsEnabled(id)) {
        m_nCurrentHighlight += id == ID_NEXT_HIGHLIGHT ? 1 : -1;
        GoToHighlight();
      }
      return true;
    case ID_NEXT_DOCUMENT:
    case ID_PREVIOUS_DOCUMENT:
      if (GetNavigationState().IsEnabled(id))
        OpenAt(GetDocument()->GetCurrentPosition() + (id == ID_NEXT_DOCUMENT ? 1 : -1));
      return true;
    case ID_FILE_PRINT:
      OnFilePrint();
      return true;
    default:
      return false;
  }
}

void CBrowserView::OnUpdate() {
  if (GetFrame()->IsPage())
    ShowPage();
  else
    ShowDocument();
}

void CBrowserView::ShowPage() {
  m_bShown = false;
  SetPending(false);
  const QString folder = QString::fromStdString(platform::executable_dir());
  Navigate(QUrl::fromLocalFile(folder + QLatin1Char('/') + GetDocument()->GetPageName()));
}

void CBrowserView::ShowDocument() {
  CPELO98Doc* doc = GetDocument();
  m_bShown = true;
  const std::string title = doc->GetQuery().GetTitle(doc->GetCurrentPosition());
  doc->SetTitle(QString::fromStdString(platform::cp1252_to_utf8_display(title)));
  m_nCurrentHighlight = 1;
  m_nHighlightCount = doc->GetQuery().GetHighlightCount();
  SetPending(true);
  Navigate(doc->GetDocumentURL());
}

void CBrowserView::OnDocumentComplete() {
  if (m_bPending) {
    SetPending(false);
    GoToHighlight();
  }
  GetFrame()->SetReady(true);
  CPELO98App::EndWaitCursor();
  emit commandStateChanged();
  emit documentComplete(m_urlRequested);
}

void CBrowserView::GoToHighlight() {
  QUrl url = GetDocument()->GetDocumentURL();
  if (m_nHighlightCount > 0) url.setFragment(QStringLiteral("HLN%1").arg(m_nCurrentHighlight));
  Navigate(url);
}

void CBrowserView::OpenAt(int position) {
  CMainFrame* frame = GetFrame();
  CPELO98Doc* doc = GetDocument();
  frame->SetReady(false);
  CPELO98App::BeginWaitCursor();
  if (!doc->WriteDocument(position)) {
    // Nothing will load: leave the pane usable on the document it shows.
    frame->SetReady(true);
    CPELO98App::EndWaitCursor();
    return;
  }
  doc->SetCurrentPosition(position);
  m_nHighlightCount = doc->GetQuery().GetHighlightCount();
  ShowDocument();
}

void CBrowserView::Navigate(const QUrl& url) {
  m_urlRequested = url;
  m_pBrowser->load(url);
}

void CBrowserView::OnUrlChanged(const QUrl& url) {
  // A move to an anchor of the page already shown completes without a load
  // of its own; any other change of address belongs to a load in progress.
  const QUrl previous = m_urlShown;
  m_urlShown = url;
  if (m_bLoading || url != m_urlRequested || !url.hasFragment()) return;
  if (without_fragment(url) == without_fragment(previous)) OnDocumentComplete();
}

void CBrowserView::OnFilePrint() {
  QPrinter& printer = GetFrame()->GetPrinter();
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  PrintTo(&printer);
}

void CBrowserView::PrintTo(QPrinter* printer) { m_pBrowser->print(printer); }

void CBrowserView::SetPending(bool pending) {
  if (m_bPending == pending) return;
  m_bPending = pending;
  emit commandStateChanged();
}

}  // namespace koru::app
