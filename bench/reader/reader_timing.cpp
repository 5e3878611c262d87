// Times what the reader's user waits for, on the textbase that the settings
// (KORU98_SETTINGS or --settings) name:
//   start        process start (exec) to the opening view painted
//   search       the Search command to the result list painted
//   open         a double click on a result to the document complete at HLN1
//   open marked  the same double click to HLN1 drawn as the current hit
//   next hit     the Next Highlight command to the pane at HLN2
//   marked       the same command to that hit drawn as the current one
//   back         the Result List command, from the document, to the list painted
// Prints one line per measurement and a summary; asserts nothing.
//
//   reader_timing [--settings FILE] [--query WORDS] [--opens N] [--searches N]
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "browser_view.h"
#include "command_ids.h"
#include "first_view.h"
#include "koru/platform/settings.h"
#include "main_frame.h"
#include "pelo98_app.h"
#include "pelo98_view.h"
#include "results_view.h"
#include "web_engine_warmup.h"

namespace {

using koru::app::CMainFrame;
using namespace koru::app;  // the command identifiers

constexpr int kLimitMs = 60000;

// Milliseconds since the kernel started this process (10 ms resolution: the
// start time is kept in clock ticks).
double MsSinceExec() {
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  // Field 22 (starttime) is the 20th after the command name.
  const char* p = stat.c_str() + close + 2;
  unsigned long long startTicks = 0;
  for (int field = 3; field <= 22 && *p != '\0'; ++field) {
    if (field == 22) startTicks = std::strtoull(p, nullptr, 10);
    p = std::strchr(p, ' ');
    if (p == nullptr) return -1;
    ++p;
  }
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double nowMs = now.tv_sec * 1e3 + now.tv_nsec / 1e6;
  return nowMs - 1e3 * static_cast<double>(startTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Notes when WIDGET has finished its next paint.
class PaintProbe : public QObject {
 public:
  explicit PaintProbe(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
  ~PaintProbe() override {
    if (m_widget != nullptr) m_widget->removeEventFilter(this);
  }
  bool Painted() const { return m_painted; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != m_widget || event->type() != QEvent::Paint || m_painted) return false;
    // Let the widget paint, then take the time: the paint is part of the wait.
    m_widget->removeEventFilter(this);
    const bool handled = static_cast<QObject*>(m_widget)->event(event);  // QObject::event is public
    m_painted = true;
    m_widget = nullptr;
    return handled;
  }

 private:
  QWidget* m_widget;
  bool m_painted = false;
};

// Runs the event loop until DONE holds, as the program's own loop would:
// QTest::qWaitFor sleeps between its rounds of events, which holds back the
// web engine (it posts its work through the loop) by seconds over a page load.
template <typename Done>
bool WaitUntil(Done done, int limitMs = kLimitMs) {
  if (done()) return true;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(1);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
  poll.start();
  loop.exec();
  return done();
}

// Lets the loop run for MS milliseconds.
void Idle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

bool WaitPainted(QWidget* widget) {
  PaintProbe probe(widget);
  widget->update();
  return WaitUntil([&] { return probe.Painted(); });
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void Summary(const char* what, const std::vector<double>& ms) {
  if (ms.empty()) return;
  std::printf("%-11s first %8.1f ms   median %8.1f ms   max %8.1f ms   (%zu)\n", what, ms.front(), Median(ms),
              *std::max_element(ms.begin(), ms.end()), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
  QString query = QStringLiteral("management");
  int opens = 5, searches = 5;
  int out = 1;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--settings") == 0 && hasValue) {
      koru::platform::settings_set_override(argv[++i]);
    } else if (std::strcmp(argv[i], "--query") == 0 && hasValue) {
      query = QString::fromLocal8Bit(argv[++i]);
    } else if (std::strcmp(argv[i], "--opens") == 0 && hasValue) {
      opens = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--searches") == 0 && hasValue) {
      searches = std::max(1, std::atoi(argv[++i]));
    } else {
      argv[out++] = argv[i];
    }
  }
  argc = out;

  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  koru::app::CPELO98App app;  // the user's window settings left alone
  if (!app.InitInstance()) {
    std::fprintf(stderr, "the textbase does not open\n");
    return 1;
  }
  CMainFrame* frame = app.GetMainFrame();
  if (!std::getenv("KORU98_NO_WARMUP")) WarmUpWebEngine(frame);  // as the program does
  if (!WaitPainted(frame->GetFirstView())) {
    std::fprintf(stderr, "the opening view was never painted\n");
    return 1;
  }
  std::printf("start    %8.1f ms   (exec to the opening view painted)\n", MsSinceExec());

  // Search: the form is filled first; the clock runs from the command.
  std::vector<double> searchMs;
  int found = 0;
  for (int i = 0; i < searches; ++i) {
    frame->OnCommand(ID_SEARCH_SCREEN);
    frame->GetSearchView()->GetEdit(0)->setText(query);
    frame->GetSearchView()->GetCategory()->setCurrentIndex(2);  // either category: no category field asked for
    Idle(50);
    QElapsedTimer clock;
    clock.start();
    frame->OnCommand(ID_SEARCH);
    if (frame->GetActiveView() != frame->GetResultsView()) {
      std::fprintf(stderr, "the search for %s found nothing\n", qPrintable(query));
      return 1;
    }
    QListWidget* list = frame->GetResultsView()->GetListBox();
    if (!WaitPainted(list->viewport())) {
      std::fprintf(stderr, "the result list was never painted\n");
      return 1;
    }
    searchMs.push_back(clock.nsecsElapsed() / 1e6);
    found = list->count();
  }
  std::printf("search   %d texts found for \"%s\"\n", found, qPrintable(query));

  // Open: a real double click on a different result each time, so that no
  // page comes from the web view's memory of the last one.
  std::vector<double> openMs, openMarkMs, hitMs, markMs, backMs;
  int highlights = 0;
  for (int i = 0; i < opens && i < found; ++i) {
    if (frame->GetActiveView() != frame->GetResultsView()) {
      // Back to the list from the document just shown: the clock runs to the
      // list painted again.
      QElapsedTimer back;
      back.start();
      frame->OnCommand(ID_RESULT_LIST);
      if (frame->GetActiveView() == frame->GetResultsView() &&
          WaitPainted(frame->GetResultsView()->GetListBox()->viewport()))
        backMs.push_back(back.nsecsElapsed() / 1e6);
    }
    QListWidget* list = frame->GetResultsView()->GetListBox();
    list->scrollToItem(list->item(i));
    Idle(50);
    const QPoint at = list->visualItemRect(list->item(i)).center();
    QElapsedTimer clock;
    clock.start();
    // A double click is a press and release, then a second press that the
    // window system reports as a double click.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    const double handledMs = clock.nsecsElapsed() / 1e6;  // the copy is written, the load asked for
    // The page load's own end, before the pane moves to the first hit.
    double loadedMs = -1;
    QObject watch;
    bool watching = false;
    const bool done = WaitUntil(
        [&] {
          koru::app::CBrowserView* pane = frame->GetBrowserView();
          if (pane != nullptr && !watching) {
            watching = true;
            QObject::connect(pane->GetBrowser(), &QWebEngineView::loadFinished, &watch,
                             [&] { loadedMs = clock.nsecsElapsed() / 1e6; });
          }
          return pane != nullptr && frame->IsReady() && !pane->IsPending() &&
                 pane->GetBrowser()->url() == pane->GetRequestedUrl();
        });
    if (!done) {
      koru::app::CBrowserView* pane = frame->GetBrowserView();
      std::fprintf(stderr, "result %d never completed (pane %s, ready %d, pending %d, at %s, asked %s)\n", i + 1,
                   pane ? "shown" : "none", frame->IsReady(), pane ? pane->IsPending() : -1,
                   pane ? qPrintable(pane->GetBrowser()->url().toString()) : "",
                   pane ? qPrintable(pane->GetRequestedUrl().toString()) : "");
      return 1;
    }
    openMs.push_back(clock.nsecsElapsed() / 1e6);
    koru::app::CBrowserView* pane = frame->GetBrowserView();
    highlights = pane->GetHighlightCount();
    // The next hit is asked for once the page is idle, as a reader would.
    if (highlights > 0 && WaitUntil([&] { return pane->GetMarkedHighlight() == 1; }))
      openMarkMs.push_back(clock.nsecsElapsed() / 1e6);
    // Next hit: the pane moves within the page it shows.
    double nextMs = -1;
    if (highlights >= 2) {
      QElapsedTimer step;
      step.start();
      frame->OnCommand(ID_NEXT_HIGHLIGHT);
      if (WaitUntil([&] { return pane->GetBrowser()->url() == pane->GetRequestedUrl(); })) {
        nextMs = step.nsecsElapsed() / 1e6;
        hitMs.push_back(nextMs);
      }
      if (WaitUntil([&] { return pane->GetMarkedHighlight() == 2; })) markMs.push_back(step.nsecsElapsed() / 1e6);
    }
    std::printf("open     result %d: %8.1f ms (copy written %.1f, page loaded %.1f), %d highlights, at #%s\n", i + 1,
                openMs.back(), handledMs, loadedMs, highlights, qPrintable(pane->GetBrowser()->url().fragment()));
  }

  Summary("search", searchMs);
  Summary("open", openMs);
  Summary("open marked", openMarkMs);
  Summary("next hit", hitMs);
  Summary("marked", markMs);
  Summary("back", backMs);
  return 0;
}
