/*
 * Shows either a fixed page of the publication or a search document in an embedded web view, and
 * walks that document's hits. OnUpdate picks ShowPage or ShowDocument. ShowDocument sets
 * m_bPending and loads the copy without an anchor; when loadFinished reaches OnDocumentComplete,
 * GoToHighlight loads the same address with the anchor HLN<n>. That anchor move comes back through
 * OnUrlChanged as a second OnDocumentComplete, and MarkCurrentHighlight then runs the page script.
 * Load failures and renderer ends reset the hit counters and the pending flag. Each change the
 * command state depends on is announced through commandStateChanged.
 */
#include "browser_view.h"

#include <QDateTime>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "command_ids.h"
#include "find_bar.h"
#include "hit_marker.h"
#include "koru/platform/codepage.h"
#include "koru/platform/fs.h"
#include "main_frame.h"
#include "pelo98_app.h"
#include "pelo98_doc.h"
#include "reader_messages.h"
#include "reader_page.h"
#include "zoom_steps.h"

namespace koru::app {
namespace {

// Lets addresses be compared whatever anchor they carry, so a move from #HLN1 to #HLN2 counts as
// the same page.
QUrl without_fragment(const QUrl& url) { return url.adjusted(QUrl::RemoveFragment); }

// A renderer that ends again this soon after the last time is not started
// once more: the page would only end it again.
constexpr qint64 kCrashRepeatMs = 10000;

// Chromium's codes for the failures a reader meets with local files.
QString load_error_text(const QWebEngineLoadingInfo& info) {
  // Only these two codes get wording of their own; any other failure keeps the engine's own error
  // string.
  switch (info.errorCode()) {
    case -6:  // ERR_FILE_NOT_FOUND
      return QStringLiteral("the file was not found");
    case -10:  // ERR_ACCESS_DENIED
      return QStringLiteral("access was denied");
    default:
      return info.errorString();
  }
}

// What the pane shows in place of a paper that cannot be opened.
QUrl failed_paper_page(const QString& title) {
  // The title is escaped once and fills both %1 markers, the window title and the heading, because
  // arg replaces every lowest-numbered marker.
  const QString html = QStringLiteral(
                           "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                           "<body style=\"font-family:sans-serif;margin:2em;color:#444\"><h2>%1</h2>"
                           "<p>This paper cannot be opened. Use Next Document or Previous Document to go on, "
                           "or go back to the result list.</p></body></html>")
                           .arg(title.toHtmlEscaped());
  // The whole HTML is percent-encoded into a data URL, so the failure page needs no file. The
  // encoded bytes are ASCII, so fromLatin1 loses nothing.
  return QUrl(QStringLiteral("data:text/html;charset=utf-8,") +
              QString::fromLatin1(QUrl::toPercentEncoding(html)));
}

}  // namespace

// Before any load, the page gets a script that installs the hit style at DocumentReady in the
// application world, main frame only. Every later MarkCurrentHighlight therefore finds the style
// and the anchor scroll margin already in place. The find bar sits under the web view and takes no
// stretch; the zoom starts at the frame's current factor.
CBrowserView::CBrowserView(CMainFrame* frame, CPELO98Doc* document, int id)
    : CView(frame, document, id), m_pBrowser(new QWebEngineView(this)) {
  auto* page = new CReaderPage(m_pBrowser);
  m_pBrowser->setPage(page);
  QWebEngineScript style;
  style.setName(QStringLiteral("koru-hit-style"));
  style.setSourceCode(HitStyleScript());
  style.setInjectionPoint(QWebEngineScript::DocumentReady);
  style.setWorldId(QWebEngineScript::ApplicationWorld);
  style.setRunsOnSubFrames(false);
  page->scripts().insert(style);

  m_pFindBar = new CFindBar(m_pBrowser, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_pBrowser, 1);
  layout->addWidget(m_pFindBar);
  setFocusProxy(m_pBrowser);
  SetZoom(frame->GetZoom());

  // m_bLoading is true only while a real load runs; OnUrlChanged uses it to tell an anchor move
  // apart from an address change inside a load.
  connect(m_pBrowser, &QWebEngineView::loadStarted, this, [this] { m_bLoading = true; });
  connect(m_pBrowser, &QWebEngineView::loadFinished, this, [this](bool) {
    m_bLoading = false;
    OnDocumentComplete();
  });
  connect(m_pBrowser, &QWebEngineView::urlChanged, this, &CBrowserView::OnUrlChanged);
  connect(m_pBrowser, &QWebEngineView::titleChanged, this, &CBrowserView::OnTitleChanged);
  connect(page, &QWebEnginePage::loadingChanged, this, &CBrowserView::OnLoadingChanged);
  connect(page, &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus status, int) { OnRendererTerminated(status); });
  // A failed PDF print is reported to the user here; pdfSaved is emitted in either case so callers
  // always learn the outcome.
  connect(page, &QWebEnginePage::pdfPrintingFinished, this, [this](const QString& path, bool ok) {
    if (!ok) ShowSaveFailed(path, QStringLiteral("the page could not be printed to the file"));
    emit pdfSaved(path, ok);
  });
}

NavigationState CBrowserView::GetNavigationState() const {
  return {m_nCurrentHighlight, m_nHighlightCount, GetDocument()->GetCurrentPosition(),
          GetDocument()->GetResultCount(), m_bPending, m_bShown};
}

// Returns nullopt for commands this view does not handle, so the caller can decide them elsewhere.
// Print, find and zoom are always available.
std::optional<bool> CBrowserView::OnUpdateCommand(int id) const {
  switch (id) {
    case ID_NEXT_HIGHLIGHT:
    case ID_PREVIOUS_HIGHLIGHT:
    case ID_NEXT_DOCUMENT:
    case ID_PREVIOUS_DOCUMENT:
      return GetNavigationState().IsEnabled(id);
    case ID_FILE_SAVE:
      // Saving needs a search document that loaded, has no anchor move still pending, and a frame
      // that reports itself ready.
      return m_bShown && !m_bFailed && !m_bPending && GetFrame()->IsReady();
    case ID_FILE_PRINT:
    case ID_EDIT_FIND:
    case ID_ZOOM_IN:
    case ID_ZOOM_OUT:
    case ID_ZOOM_RESET:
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
        // Example: at hit 2 of 5, Next Highlight makes it 3 and loads the address with #HLN3;
        // IsEnabled has already kept the number inside the range.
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
    case ID_EDIT_FIND:
      m_pFindBar->Open();
      return true;
    case ID_ZOOM_IN:
    case ID_ZOOM_OUT:
    case ID_ZOOM_RESET:
      // NextZoom gets a step of +1 or -1, or 0 for reset, and the frame stores the result.
      GetFrame()->SetZoom(NextZoom(GetFrame()->GetZoom(), id == ID_ZOOM_IN ? 1 : id == ID_ZOOM_OUT ? -1 : 0));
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

// A fixed page is not a search document: no hits, nothing failed, nothing pending. Its file is
// looked up in the executable's folder.
void CBrowserView::ShowPage() {
  m_bShown = false;
  m_bFailed = false;
  SetPending(false);
  const QString folder = QString::fromStdString(platform::executable_dir());
  Navigate(QUrl::fromLocalFile(folder + QLatin1Char('/') + GetDocument()->GetPageName()));
}

// Every newly shown document starts at hit 1 with nothing marked or settled. Pending makes the
// first OnDocumentComplete jump to the anchor instead of marking.
void CBrowserView::ShowDocument() {
  CPELO98Doc* doc = GetDocument();
  m_bShown = true;
  m_bFailed = false;
  const std::string title = doc->GetQuery().GetTitle(doc->GetCurrentPosition());
  // Result titles are stored in code page 1252 and are converted for display.
  doc->SetTitle(QString::fromStdString(platform::cp1252_to_utf8_display(title)));
  m_nCurrentHighlight = 1;
  m_nHighlightCount = doc->GetQuery().GetHighlightCount();
  m_nMarkedHighlight = 0;
  m_nSettledHighlight = 0;
  SetPending(true);
  Navigate(doc->GetDocumentURL());
}

// Stands on a paper that could not be opened: it keeps its title but holds no hits, so only
// document navigation stays enabled. The explicit commandStateChanged covers the case where
// SetPending makes no change and so emits nothing.
void CBrowserView::ShowFailedPaper() {
  CPELO98Doc* doc = GetDocument();
  m_bShown = true;
  m_bFailed = true;
  const QString title =
      QString::fromStdString(platform::cp1252_to_utf8_display(doc->GetQuery().GetTitle(doc->GetCurrentPosition())));
  doc->SetTitle(title);
  m_nCurrentHighlight = 0;
  m_nHighlightCount = 0;
  m_nMarkedHighlight = 0;
  m_nSettledHighlight = 0;
  SetPending(false);
  emit commandStateChanged();
  Navigate(failed_paper_page(title));
}

void CBrowserView::OnDocumentComplete() {
  // Two stages. After the real load, the pending flag is cleared and the anchor is loaded. After
  // the anchor move, or any load with nothing pending, the current hit is marked.
  if (m_bPending) {
    SetPending(false);
    GoToHighlight();
  } else {
    MarkCurrentHighlight();
  }
  // Ends the not-ready state and wait cursor that OpenAt began; this also runs after a fixed page
  // loads.
  GetFrame()->SetReady(true);
  CPELO98App::EndWaitCursor();
  emit commandStateChanged();
  emit documentComplete(m_urlRequested);
}

void CBrowserView::GoToHighlight() {
  QUrl url = GetDocument()->GetDocumentURL();
  // A document without hits is loaded without an anchor, so no HLN0 is ever asked for.
  if (m_nHighlightCount > 0) url.setFragment(QStringLiteral("HLN%1").arg(m_nCurrentHighlight));
  Navigate(url);
}

void CBrowserView::MarkCurrentHighlight() {
  // Marking needs a shown, loaded document with hits and a current hit of at least 1.
  if (!m_bShown || m_bFailed || m_nHighlightCount <= 0 || m_nCurrentHighlight <= 0) return;
  const int n = m_nCurrentHighlight;
  // The script answers asynchronously; the QPointer drops the answer if the view is destroyed
  // before it comes.
  QPointer<CBrowserView> self(this);
  m_pBrowser->page()->runJavaScript(MarkCurrentHitScript(n), QWebEngineScript::ApplicationWorld,
                                    [self, n](const QVariant& value) {
                                      if (self.isNull()) return;
                                      const QVariantMap result = value.toMap();
                                      // Settled is recorded even when the anchor is missing, so
                                      // callers can tell "answered, nothing to mark" from "no
                                      // answer yet".
                                      self->m_nSettledHighlight = n;
                                      if (!result.value(QStringLiteral("found")).toBool()) return;
                                      self->m_nMarkedHighlight = n;
                                      emit self->highlightMarked(n, result.value(QStringLiteral("marked")).toBool(),
                                                                 result.value(QStringLiteral("top")).toDouble());
                                    });
}

// The frame is set not ready and the wait cursor shown before the paper is opened. For a paper
// that opened, both are undone by OnDocumentComplete once the load ends.
void CBrowserView::OpenAt(int position) {
  CMainFrame* frame = GetFrame();
  CPELO98Doc* doc = GetDocument();
  frame->SetReady(false);
  CPELO98App::BeginWaitCursor();
  switch (doc->OpenPaper(position)) {
    case CPELO98Doc::OpenOutcome::kCopyNotWritten:
      // Nothing will load: leave the pane usable on the document it shows.
      frame->SetReady(true);
      CPELO98App::EndWaitCursor();
      return;
    case CPELO98Doc::OpenOutcome::kPaperProblem:
      // The user has been told; the pane stands on that paper, without hits,
      // so that the next and previous documents stay in reach.
      doc->SetCurrentPosition(position);
      ShowFailedPaper();
      return;
    case CPELO98Doc::OpenOutcome::kOpened:
      doc->SetCurrentPosition(position);
      ShowDocument();
      return;
  }
}

// The requested address is stored before the load starts, so the URL and failure handlers can
// compare against it.
void CBrowserView::Navigate(const QUrl& url) {
  m_urlRequested = url;
  m_pBrowser->load(url);
}

void CBrowserView::OnUrlChanged(const QUrl& url) {
  // A move to an anchor of the page already shown completes without a load
  // of its own; any other change of address belongs to a load in progress.
  const QUrl previous = m_urlShown;
  m_urlShown = url;
  // Example: after ShowDocument, the view shows doc.html and GoToHighlight asks for doc.html#HLN1.
  // No load is running, the new address equals the requested one and has a fragment, and its base
  // matches the previous one, so the anchor move completes the document.
  if (m_bLoading || url != m_urlRequested || !url.hasFragment()) return;
  if (without_fragment(url) == without_fragment(previous)) OnDocumentComplete();
}

// Only outright failures matter here; progress reports return at once.
void CBrowserView::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
  if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus) return;
  // A load given up for the next one is no failure; nor is one that is no
  // longer what the pane asked for.
  if (info.errorCode() == -3 /* ERR_ABORTED */ || without_fragment(info.url()) != without_fragment(m_urlRequested))
    return;
  // Only a search document becomes failed; a fixed page that fails keeps its state apart from the
  // pending flag.
  if (m_bShown) {
    // The document is not there: no hits to walk in it.
    m_bFailed = true;
    m_nCurrentHighlight = 0;
    m_nHighlightCount = 0;
  }
  SetPending(false);
  const QUrl url = info.url();
  const QString why = load_error_text(info);
  // Told from the event loop: the web view is still inside its load.
  QMetaObject::invokeMethod(this, [url, why] { ShowPageLoadFailed(url, why); }, Qt::QueuedConnection);
  emit commandStateChanged();
}

// A normal end of the renderer is ignored. For any other end the user is told, then the page is
// reloaded in a new renderer unless the renderer ended twice in quick succession or no address was
// ever asked for.
void CBrowserView::OnRendererTerminated(QWebEnginePage::RenderProcessTerminationStatus status) {
  if (status == QWebEnginePage::NormalTerminationStatus) return;
  const QUrl url = m_urlRequested;
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // m_nLastCrashMs starts at -1, so the first end never counts as a repeat. Example: ends at t and
  // t+4000 ms give again = true; t and t+12000 ms give false.
  const bool again = m_nLastCrashMs >= 0 && now - m_nLastCrashMs < kCrashRepeatMs;
  m_nLastCrashMs = now;
  // The reload gives a fresh page with no mark in it, and the interrupted load will not finish by
  // itself.
  m_nMarkedHighlight = 0;
  m_nSettledHighlight = 0;
  m_bLoading = false;
  QPointer<CBrowserView> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, url, again, crashed = status == QWebEnginePage::CrashedTerminationStatus] {
        // The notice is shown even when the view is already gone; only the steps after it need the
        // view.
        ShowRendererStopped(url, crashed);
        if (self.isNull()) return;
        if (again || url.isEmpty()) {
          // Nothing more is shown: the reader stays usable for other pages.
          self->SetPending(false);
          self->GetFrame()->SetReady(true);
          CPELO98App::EndWaitCursor();
          emit self->commandStateChanged();
          return;
        }
        // Load the page again in a new renderer; a document returns to the
        // hit it stood at.
        self->GetFrame()->SetReady(false);
        // A document with hits is reloaded without its anchor and set pending, so
        // OnDocumentComplete returns to m_nCurrentHighlight, which the crash left unchanged.
        if (self->m_bShown && !self->m_bFailed && self->m_nHighlightCount > 0) {
          self->SetPending(true);
          self->Navigate(without_fragment(url));
        } else {
          self->Navigate(url);
        }
      },
      Qt::QueuedConnection);
}

void CBrowserView::OnTitleChanged(const QString& title) {
  // A search document keeps its result title; pages name themselves.
  if (!m_bShown && !title.isEmpty() && GetFrame()->GetActiveView() == this) GetDocument()->SetTitle(title);
}

// Uses the frame's shared printer, so settings chosen in the dialog carry over; a cancelled dialog
// prints nothing.
void CBrowserView::OnFilePrint() {
  QPrinter& printer = GetFrame()->GetPrinter();
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  PrintTo(&printer);
}

void CBrowserView::PrintTo(QPrinter* printer) { m_pBrowser->print(printer); }

void CBrowserView::SaveAsPdf(const QString& path) { m_pBrowser->page()->printToPdf(path); }

// The factor is clamped, so a stored zoom outside the allowed range cannot reach the view.
void CBrowserView::SetZoom(double factor) { m_pBrowser->setZoomFactor(ClampZoom(factor)); }

// Emits only on a real change, so callers may set the same value repeatedly without extra state
// updates.
void CBrowserView::SetPending(bool pending) {
  if (m_bPending == pending) return;
  m_bPending = pending;
  emit commandStateChanged();
}

}  // namespace koru::app
