#include "screenshot_tour.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

#include "browser_view.h"
#include "command_ids.h"
#include "koru/platform/message.h"
#include "main_frame.h"
#include "pelo98_view.h"
#include "results_view.h"

namespace koru::app {
namespace {

constexpr int kTickMs = 100;
constexpr int kSettleMs = 1500;     // let the pictures and the web view paint
constexpr int kLoadLimitMs = 60000;

}  // namespace

CScreenshotTour::CScreenshotTour(CMainFrame* frame, const QString& folder, const QString& query)
    : QObject(frame), m_pFrame(frame), m_folder(folder), m_strQuery(query) {
  m_timer.setInterval(kTickMs);
  connect(&m_timer, &QTimer::timeout, this, &CScreenshotTour::Step);
}

void CScreenshotTour::Start() {
  if (!m_folder.exists() && !QDir().mkpath(m_folder.path())) {
    Fail(QStringLiteral("cannot create %1").arg(m_folder.path()));
    return;
  }
  m_clock.start();
  m_timer.start();
}

bool CScreenshotTour::Save(const QString& file, bool withDialogs) {
  // The web view draws through its own surface; on a window system the screen
  // holds what the user sees, elsewhere the widgets render themselves.
  QPixmap picture;
  QScreen* screen = m_pFrame->screen();
  if (screen != nullptr && QGuiApplication::platformName() == QLatin1String("xcb")) {
    if (withDialogs) {
      const QRect area = m_pFrame->frameGeometry();
      picture = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    } else {
      picture = screen->grabWindow(m_pFrame->winId());
    }
  }
  if (picture.isNull() && withDialogs && m_pMessage != nullptr) {
    // Without a screen: the frame, with the message drawn over its middle.
    picture = m_pFrame->grab();
    QPainter painter(&picture);
    const QPixmap box = m_pMessage->grab();
    painter.drawPixmap((picture.width() - box.width()) / 2, (picture.height() - box.height()) / 2, box);
  }
  if (picture.isNull()) picture = m_pFrame->grab();
  return picture.save(m_folder.filePath(file), "PNG");
}

void CScreenshotTour::Fail(const QString& why) {
  m_timer.stop();
  std::fprintf(stderr, "screenshot tour: %s\n", qPrintable(why));
  emit finished(1);
}

void CScreenshotTour::Step() {
  const qint64 elapsed = m_clock.elapsed();
  switch (m_nStep) {
    case 0:  // opening view
      if (elapsed < kSettleMs) return;
      if (!Save(QStringLiteral("opening.png"))) return Fail(QStringLiteral("cannot save opening.png"));
      m_pFrame->OnCommand(ID_SEARCH_SCREEN);
      if (m_pFrame->GetSearchView() == nullptr) return Fail(QStringLiteral("no search form"));
      m_pFrame->GetSearchView()->GetEdit(0)->setText(m_strQuery);
      break;
    case 1:  // search form
      if (elapsed < kSettleMs) return;
      if (!Save(QStringLiteral("search.png"))) return Fail(QStringLiteral("cannot save search.png"));
      m_pFrame->OnCommand(ID_SEARCH);
      if (m_pFrame->GetActiveView() != m_pFrame->GetResultsView())
        return Fail(QStringLiteral("the search found nothing"));
      break;
    case 2: {  // result list, then the first document
      if (elapsed < kSettleMs) return;
      if (!Save(QStringLiteral("results.png"))) return Fail(QStringLiteral("cannot save results.png"));
      QListWidget* list = m_pFrame->GetResultsView()->GetListBox();
      list->setCurrentRow(0);
      m_pFrame->GetResultsView()->OnOpen();
      // A document on its way keeps the frame busy until the pane completes it.
      if (m_pFrame->IsReady()) return Fail(QStringLiteral("the document could not be written"));
      break;
    }
    case 3:    // document pane, once the document and its first anchor are in;
    case 5: {  // then once more at the second hit, marked as the current one
      const CBrowserView* pane = m_pFrame->GetBrowserView();
      const bool done = pane != nullptr && pane->IsShown() && !pane->IsPending() && m_pFrame->IsReady() &&
                        (pane->GetHighlightCount() == 0 || pane->GetSettledHighlight() == pane->GetCurrentHighlight());
      if (!done) {
        if (elapsed > kLoadLimitMs) Fail(QStringLiteral("the document did not load"));
        return;
      }
      break;
    }
    case 4:
      if (elapsed < kSettleMs) return;
      m_pFrame->OnCommand(ID_NEXT_HIGHLIGHT);
      break;
    case 6: {
      if (elapsed < kSettleMs) return;
      if (!Save(QStringLiteral("document.png"))) return Fail(QStringLiteral("cannot save document.png"));
      // A query with an unclosed group: the message stays on the screen for
      // its picture.
      m_pFrame->OnCommand(ID_SEARCH_SCREEN);
      if (m_pFrame->GetActiveView() != m_pFrame->GetSearchView()) return Fail(QStringLiteral("no search form"));
      m_pFrame->GetSearchView()->OnReset();
      m_pFrame->GetSearchView()->GetEdit(0)->setText(QStringLiteral("(") + m_strQuery);
      QPointer<CScreenshotTour> self(this);
      platform::set_message_hook([self](const std::string& text, const std::string& caption, platform::MessageIcon) {
        if (self.isNull()) return;
        auto* box = new QMessageBox(QMessageBox::Warning, QString::fromStdString(caption),
                                    QString::fromStdString(text), QMessageBox::Ok, self->m_pFrame);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
        self->m_pMessage = box;
      });
      m_pFrame->OnCommand(ID_SEARCH);
      platform::set_message_hook({});
      if (m_pMessage == nullptr) return Fail(QStringLiteral("no message for a query with a syntax error"));
      break;
    }
    case 7:
      if (elapsed < kSettleMs) return;
      if (!Save(QStringLiteral("error.png"), true)) return Fail(QStringLiteral("cannot save error.png"));
      if (m_pMessage != nullptr) m_pMessage->close();
      m_timer.stop();
      emit finished(0);
      return;
    default:
      return;
  }
  ++m_nStep;
  m_clock.restart();
}

}  // namespace koru::app
