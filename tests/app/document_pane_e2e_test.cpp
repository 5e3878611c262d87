// The reader on the indexed sample proceedings, in a real display: search,
// open the second result, walk its highlights, go to the next document and
// show a fixed page, waiting each time for the web view to complete; then,
// driven from the keyboard as a user would, the status bar, the marked
// current hit, the list found again as it was left, and what the user is
// told when a query, a paper, a page or the web view's renderer fails.
// KORU98_SETTINGS names the settings of the sample textbase.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "browser_view.h"
#include "command_ids.h"
#include "find_bar.h"
#include "hit_marker.h"
#include "koru/platform/fs.h"
#include "koru/platform/message.h"
#include "main_frame.h"
#include "pelo98_app.h"
#include "pelo98_doc.h"
#include "pelo98_view.h"
#include "results_view.h"
#include "temp_dir.h"

namespace koru::app {
namespace {

constexpr int kLoadLimitMs = 60000;

class DocumentPaneEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::set_message_hook([this](const std::string& text, const std::string&, platform::MessageIcon) {
      messages.push_back(text);
    });
    app = std::make_unique<CPELO98App>();
    ASSERT_TRUE(app->InitInstance()) << "the sample textbase does not open";
    frame = app->GetMainFrame();
    doc = app->GetDocument();
    frame->resize(1000, 800);
  }
  void TearDown() override {
    app.reset();
    platform::set_message_hook({});
  }

  // Waits until the pane reports the document or page complete and the
  // frame is ready again; the address it completed at.
  QUrl WaitForComplete() {
    CBrowserView* pane = frame->GetBrowserView();
    EXPECT_NE(pane, nullptr);
    if (pane == nullptr) return {};
    const bool done = QTest::qWaitFor([&] { return frame->IsReady() && !pane->IsPending(); }, kLoadLimitMs);
    EXPECT_TRUE(done) << "no completion for " << pane->GetRequestedUrl().toString().toStdString();
    // The anchor moves after the load complete as the urlChanged that ends them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane->GetBrowser()->url() == pane->GetRequestedUrl(); }, 5000));
    return pane->GetBrowser()->url();
  }

  // The window takes the keys, as the one the user works in.
  bool Activate() {
    frame->show();
    frame->activateWindow();
    frame->raise();
    return QTest::qWaitForWindowActive(frame);
  }

  // Presses KEY in the window as the user would: its commands' shortcuts
  // answer. (Without a window manager the window loses its activation
  // when the web view starts; it is given it back first.)
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    if (QApplication::activeWindow() != frame) {
      EXPECT_TRUE(Activate()) << "the window never became active";
    }
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target != nullptr ? target : frame, key, modifiers);
  }

  // Fills the form's first field from the keyboard and presses Return.
  void SearchByKeyboard(const QString& text) {
    frame->OnCommand(ID_SEARCH_SCREEN);
    CPELO98View* form = frame->GetSearchView();
    ASSERT_NE(form, nullptr);
    form->OnReset();
    form->GetCategory()->setCurrentIndex(2);
    QLineEdit* field = form->GetEdit(0);
    EXPECT_EQ(frame->focusWidget(), field) << "the form's first field has no focus";
    QTest::keyClicks(field, text);
    Press(Qt::Key_Return);
  }

  // Waits until the current hit is marked in the page.
  bool WaitMarked(CBrowserView* pane) {
    return QTest::qWaitFor([&] { return pane->GetMarkedHighlight() == pane->GetCurrentHighlight(); }, kLoadLimitMs);
  }

  // The value of SCRIPT run in the pane's page.
  QVariant RunScript(CBrowserView* pane, const QString& script) {
    QVariant result;
    bool done = false;
    pane->GetBrowser()->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
      result = v;
      done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000)) << "the script never ended";
    return result;
  }

  // Waits for the next message and gives it, or "" after a while.
  std::string NextMessage() {
    const std::size_t before = taken;
    if (!QTest::qWaitFor([&] { return messages.size() > before; }, 20000)) return {};
    return messages[taken++];
  }

  std::unique_ptr<CPELO98App> app;
  std::size_t taken = 0;
  CMainFrame* frame = nullptr;
  CPELO98Doc* doc = nullptr;
  std::vector<std::string> messages;
};

TEST_F(DocumentPaneEndToEnd, SearchOpenWalkHighlightsNextDocumentAndFixedPage) {
  frame->OnCommand(ID_SEARCH_SCREEN);
  CPELO98View* form = frame->GetSearchView();
  ASSERT_NE(form, nullptr);
  form->GetEdit(0)->setText(QStringLiteral("management"));
  form->GetCategory()->setCurrentIndex(2);
  frame->OnCommand(ID_SEARCH);
  ASSERT_EQ(frame->GetActiveView(), frame->GetResultsView()) << "the sample has no paper with the word";
  QListWidget* list = frame->GetResultsView()->GetListBox();
  ASSERT_GE(list->count(), 3);

  list->setCurrentRow(1);
  frame->GetResultsView()->OnOpen();
  ASSERT_TRUE(messages.empty()) << "opening the second result: " << messages.front();
  EXPECT_FALSE(frame->IsReady());
  EXPECT_TRUE(frame->GetAction(ID_SEARCH_SCREEN) && !frame->GetAction(ID_SEARCH_SCREEN)->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame->GetBrowserView() != nullptr; }, 5000));
  CBrowserView* pane = frame->GetBrowserView();
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(doc->GetCurrentPosition(), 1);

  const std::string written = koru::testing::read_file(doc->GetDocumentFile());
  EXPECT_NE(written.find("HLN1"), std::string::npos) << "the highlighted copy has no anchors";
  ASSERT_GE(pane->GetHighlightCount(), 2) << "the second paper should hold the word twice";

  EXPECT_EQ(WaitForComplete().fragment(), QStringLiteral("HLN1"));
  EXPECT_TRUE(pane->IsShown());
  EXPECT_EQ(pane->GetCurrentHighlight(), 1);
  EXPECT_FALSE(frame->IsCommandEnabled(ID_PREVIOUS_HIGHLIGHT));
  EXPECT_EQ(doc->GetTitle().toStdString(), list->item(1)->text().section(QStringLiteral(". "), 1).toStdString());

  // Printing the paper shown with the frame's printer, sent to a PDF file in
  // place of a printer.
  {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QPrinter& printer = frame->GetPrinter();
    EXPECT_EQ(printer.resolution(), CMainFrame::kPrintResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath(QStringLiteral("paper.pdf")));
    bool printed = false, finished = false;
    QObject::connect(pane->GetBrowser(), &QWebEngineView::printFinished, pane, [&](bool ok) {
      printed = ok;
      finished = true;
    });
    pane->PrintTo(&printer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, kLoadLimitMs)) << "printing never ended";
    EXPECT_TRUE(printed);
    const std::string pdf = koru::testing::read_file(printer.outputFileName().toStdString());
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("/Type /Page"), std::string::npos) << "the PDF has no page";
    printer.setOutputFileName({});
  }

  frame->OnCommand(ID_NEXT_HIGHLIGHT);
  EXPECT_EQ(WaitForComplete().fragment(), QStringLiteral("HLN2"));
  EXPECT_EQ(pane->GetCurrentHighlight(), 2);
  EXPECT_TRUE(frame->IsCommandEnabled(ID_PREVIOUS_HIGHLIGHT));

  frame->OnCommand(ID_PREVIOUS_HIGHLIGHT);
  EXPECT_EQ(WaitForComplete().fragment(), QStringLiteral("HLN1"));
  EXPECT_EQ(pane->GetCurrentHighlight(), 1);

  ASSERT_TRUE(frame->IsCommandEnabled(ID_NEXT_DOCUMENT));
  frame->OnCommand(ID_NEXT_DOCUMENT);
  EXPECT_FALSE(frame->IsCommandEnabled(ID_NEXT_DOCUMENT));  // while it loads
  const QUrl third = WaitForComplete();
  EXPECT_EQ(doc->GetCurrentPosition(), 2);
  EXPECT_EQ(pane->GetCurrentHighlight(), 1);
  if (pane->GetHighlightCount() > 0) {
    EXPECT_EQ(third.fragment(), QStringLiteral("HLN1"));
  }
  EXPECT_EQ(doc->GetTitle().toStdString(), list->item(2)->text().section(QStringLiteral(". "), 1).toStdString());
  EXPECT_NE(koru::testing::read_file(doc->GetDocumentFile()), written);

  frame->OnCommand(ID_HELP_PREFACE);
  const QUrl page = WaitForComplete();
  EXPECT_EQ(page, QUrl::fromLocalFile(QString::fromStdString(platform::executable_dir()) + "/preface.html"));
  EXPECT_FALSE(pane->IsShown());
  for (int id : {ID_NEXT_HIGHLIGHT, ID_PREVIOUS_HIGHLIGHT, ID_NEXT_DOCUMENT, ID_PREVIOUS_DOCUMENT})
    EXPECT_FALSE(frame->IsCommandEnabled(id)) << id;
  EXPECT_TRUE(frame->IsCommandEnabled(ID_RESULT_LIST));
  EXPECT_TRUE(messages.empty());
}

// What the page says of its current hit: how many are marked, whether the
// mark is on the run before anchor HLN<n>, its colour next to that of the
// run before HLN<other>, and where it stands in the view.
QString DescribeMarks(int n, int other) {
  return QStringLiteral(R"JS(
(function (n, other) {
  function run(k) { var a = document.getElementsByName('HLN' + k)[0]; return a ? a.previousSibling : null; }
  var marked = document.querySelectorAll('[%3]');
  var cur = run(n), alt = run(other);
  var r = cur.getBoundingClientRect();
  return {count: marked.length, onHit: marked.length === 1 && marked[0] === cur,
          colour: getComputedStyle(cur).backgroundColor, otherColour: alt ? getComputedStyle(alt).backgroundColor : '',
          top: r.top, bottom: r.bottom, height: window.innerHeight, scrollY: window.scrollY};
})(%1, %2))JS")
      .arg(n)
      .arg(other)
      .arg(QLatin1String(kCurrentHitAttribute));
}

TEST_F(DocumentPaneEndToEnd, KeyboardWalkWithStatusBarMarkedHitAndTheListFoundAgain) {
  ASSERT_TRUE(Activate()) << "the window never became active";
  SearchByKeyboard(QStringLiteral("management"));
  ASSERT_EQ(frame->GetActiveView(), frame->GetResultsView()) << "Return in the form did not search";
  QListWidget* list = frame->GetResultsView()->GetListBox();
  EXPECT_EQ(frame->focusWidget(), list);
  ASSERT_GE(list->count(), 6);
  frame->resize(1000, 360);  // a list longer than its window
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->verticalScrollBar()->maximum() > 0; }, 5000));

  QTest::keyClick(list, Qt::Key_End);
  QTest::keyClick(list, Qt::Key_Up);
  const int row = list->currentRow();
  ASSERT_EQ(row, list->count() - 2);
  const int scroll = list->verticalScrollBar()->value();
  EXPECT_GT(scroll, 0);

  QTest::keyClick(list, Qt::Key_Return);
  ASSERT_TRUE(messages.empty()) << messages.front();
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame->GetBrowserView() != nullptr; }, 5000));
  CBrowserView* pane = frame->GetBrowserView();
  frame->resize(1000, 800);
  WaitForComplete();
  EXPECT_EQ(doc->GetCurrentPosition(), row);
  const int hits = pane->GetHighlightCount();
  ASSERT_GE(hits, 2) << "the paper should hold the word more than once";
  ASSERT_TRUE(WaitMarked(pane));
  EXPECT_TRUE(frame->GetHitIndicator()->isVisible());
  EXPECT_EQ(frame->GetHitIndicator()->text(), QStringLiteral("Hit 1 of %1").arg(hits));
  EXPECT_EQ(frame->GetDocumentIndicator()->text(), QStringLiteral("Document %1 of %2").arg(row + 1).arg(list->count()));

  // F3: the next hit, drawn in its own colour, with text above it in view.
  Press(Qt::Key_F3);
  EXPECT_EQ(WaitForComplete().fragment(), QStringLiteral("HLN2"));
  EXPECT_EQ(frame->GetHitIndicator()->text(), QStringLiteral("Hit 2 of %1").arg(hits));
  ASSERT_TRUE(WaitMarked(pane));
  QVariantMap marks = RunScript(pane, DescribeMarks(2, 1)).toMap();
  EXPECT_EQ(marks.value("count").toInt(), 1);
  EXPECT_TRUE(marks.value("onHit").toBool()) << "the mark is not on the second hit";
  EXPECT_NE(marks.value("colour").toString(), marks.value("otherColour").toString())
      << "the current hit looks like the others: " << marks.value("colour").toString().toStdString();
  const double height = marks.value("height").toDouble();
  EXPECT_LT(marks.value("bottom").toDouble(), height) << "the hit is below the view";
  if (marks.value("scrollY").toDouble() > 0) {
    EXPECT_GE(marks.value("top").toDouble(), 0.15 * height) << "the hit is flush with the top edge";
  } else {
    EXPECT_GE(marks.value("top").toDouble(), 0.0);
  }

  // Shift+F3: back to the first, and only that one marked.
  Press(Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(WaitForComplete().fragment(), QStringLiteral("HLN1"));
  ASSERT_TRUE(WaitMarked(pane));
  marks = RunScript(pane, DescribeMarks(1, 2)).toMap();
  EXPECT_TRUE(marks.value("onHit").toBool());
  EXPECT_EQ(frame->GetHitIndicator()->text(), QStringLiteral("Hit 1 of %1").arg(hits));

  // Alt+Left: the paper before it in the list.
  Press(Qt::Key_Left, Qt::AltModifier);
  WaitForComplete();
  EXPECT_EQ(doc->GetCurrentPosition(), row - 1);
  EXPECT_EQ(frame->GetDocumentIndicator()->text(), QStringLiteral("Document %1 of %2").arg(row).arg(list->count()));

  // Back to the list: as it was left, with both papers marked as opened.
  frame->resize(1000, 360);
  frame->OnCommand(ID_RESULT_LIST);
  ASSERT_EQ(frame->GetActiveView(), frame->GetResultsView());
  EXPECT_FALSE(frame->GetHitIndicator()->isVisible());
  EXPECT_EQ(list->currentRow(), row);
  EXPECT_EQ(list->verticalScrollBar()->value(), scroll);
  EXPECT_EQ(frame->focusWidget(), list);
  for (int i = 0; i < list->count(); ++i)
    EXPECT_EQ(list->item(i)->data(CResultsView::kOpenedRole).toBool(), i == row || i == row - 1) << i;
  EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(DocumentPaneEndToEnd, SyntaxErrorAndMissingPaperAreTold) {
  ASSERT_TRUE(Activate());
  SearchByKeyboard(QStringLiteral("(management"));
  std::string m = NextMessage();
  EXPECT_NE(m.find("“Full text”"), std::string::npos) << m;
  EXPECT_NE(m.find("Query error 2030: unclosed \"(\""), std::string::npos) << m;
  EXPECT_EQ(frame->GetActiveView(), frame->GetSearchView());
  EXPECT_EQ(frame->GetSearchView()->GetEdit(0)->text(), QStringLiteral("(management"));

  SearchByKeyboard(QStringLiteral("management"));
  ASSERT_EQ(frame->GetActiveView(), frame->GetResultsView());
  QListWidget* list = frame->GetResultsView()->GetListBox();
  ASSERT_GE(list->count(), 3);

  // The second paper's file goes away for the rest of the test.
  std::string path;
  ASSERT_TRUE(doc->GetConnection().document_path(doc->GetQuery().GetTextNumber(1), path));
  const QString paper = QString::fromStdString(path), away = paper + QStringLiteral(".away");
  ASSERT_TRUE(QFile::rename(paper, away));
  struct Restore {
    QString from, to;
    ~Restore() { QFile::rename(from, to); }
  } restore{away, paper};

  list->setCurrentRow(1);
  QTest::keyClick(list, Qt::Key_Return);
  m = NextMessage();
  EXPECT_NE(m.find("cannot be opened: " + path + " was not found"), std::string::npos) << m;
  EXPECT_EQ(frame->GetActiveView(), frame->GetResultsView()) << "nothing to show: the list stays";
  EXPECT_TRUE(frame->IsReady());
  EXPECT_FALSE(doc->IsOpened(1));

  // Walked to from the paper before it: the pane stands on it without hits.
  list->setCurrentRow(0);
  QTest::keyClick(list, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame->GetActiveView() == frame->GetBrowserView(); }, 5000));
  CBrowserView* pane = frame->GetBrowserView();
  WaitForComplete();
  ASSERT_GE(pane->GetHighlightCount(), 1);
  Press(Qt::Key_Right, Qt::AltModifier);
  m = NextMessage();
  EXPECT_NE(m.find(path + " was not found"), std::string::npos) << m;
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame->IsReady() && !pane->IsPending(); }, kLoadLimitMs));
  EXPECT_TRUE(pane->IsFailed());
  EXPECT_EQ(doc->GetCurrentPosition(), 1);
  EXPECT_EQ(pane->GetHighlightCount(), 0);
  EXPECT_EQ(frame->GetHitIndicator()->text(), QStringLiteral("Hit 0 of 0"));
  EXPECT_EQ(frame->GetDocumentIndicator()->text(), QStringLiteral("Document 2 of %1").arg(list->count()));
  EXPECT_FALSE(frame->IsCommandEnabled(ID_NEXT_HIGHLIGHT));
  EXPECT_FALSE(frame->IsCommandEnabled(ID_FILE_SAVE));
  Press(Qt::Key_F3);
  EXPECT_EQ(pane->GetCurrentHighlight(), 0);

  // The papers around it still open.
  ASSERT_TRUE(frame->IsCommandEnabled(ID_NEXT_DOCUMENT));
  Press(Qt::Key_Right, Qt::AltModifier);
  WaitForComplete();
  EXPECT_FALSE(pane->IsFailed());
  EXPECT_EQ(doc->GetCurrentPosition(), 2);
  EXPECT_EQ(frame->GetHitIndicator()->text(), QStringLiteral("Hit 1 of %1").arg(pane->GetHighlightCount()));
  EXPECT_EQ(taken, messages.size()) << messages.back();
}

TEST_F(DocumentPaneEndToEnd, FailedPageAndEndedRendererLeaveTheReaderUsable) {
  ASSERT_TRUE(Activate());
  frame->ShowPage(QStringLiteral("no-such-page.html"));
  CBrowserView* pane = frame->GetBrowserView();
  ASSERT_NE(pane, nullptr);
  std::string m = NextMessage();
  EXPECT_NE(m.find("no-such-page.html could not be loaded"), std::string::npos) << m;
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame->IsReady(); }, kLoadLimitMs));
  EXPECT_TRUE(frame->IsCommandEnabled(ID_SEARCH_SCREEN));

  SearchByKeyboard(QStringLiteral("management"));
  ASSERT_EQ(frame->GetActiveView(), frame->GetResultsView());
  QTest::keyClick(frame->GetResultsView()->GetListBox(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame->GetActiveView() == pane; }, 5000));
  WaitForComplete();
  ASSERT_TRUE(WaitMarked(pane));

  const qint64 pid = pane->GetBrowser()->page()->renderProcessPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
  m = NextMessage();
  EXPECT_NE(m.find("The web view was stopped"), std::string::npos) << m;
  // The paper comes back, at its hit, in a new renderer.
  ASSERT_TRUE(QTest::qWaitFor([&] { return pane->GetBrowser()->page()->renderProcessPid() != pid; }, kLoadLimitMs));
  EXPECT_EQ(WaitForComplete().fragment(), QStringLiteral("HLN1"));
  ASSERT_TRUE(WaitMarked(pane));
  if (pane->GetHighlightCount() >= 2) {
    Press(Qt::Key_F3);
    EXPECT_EQ(WaitForComplete().fragment(), QStringLiteral("HLN2"));
  }
  EXPECT_EQ(taken, messages.size()) << messages.back();
}

TEST_F(DocumentPaneEndToEnd, FindZoomSaveAndPageCaptions) {
  ASSERT_TRUE(Activate());
  SearchByKeyboard(QStringLiteral("management"));
  ASSERT_EQ(frame->GetActiveView(), frame->GetResultsView());
  QTest::keyClick(frame->GetResultsView()->GetListBox(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame->GetBrowserView() != nullptr; }, 5000));
  CBrowserView* pane = frame->GetBrowserView();
  WaitForComplete();

  // Ctrl+F: the find bar, its field taking the keys; Escape closes it.
  Press(Qt::Key_F, Qt::ControlModifier);
  CFindBar* find = pane->GetFindBar();
  ASSERT_TRUE(find->isVisible());
  EXPECT_EQ(frame->focusWidget(), find->GetEdit());
  QTest::keyClicks(find->GetEdit(), QStringLiteral("management"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return find->GetResultText().startsWith(QStringLiteral("1 of ")); }, 10000))
      << find->GetResultText().toStdString();
  QTest::keyClick(find->GetEdit(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return find->GetResultText().startsWith(QStringLiteral("2 of ")); }, 10000))
      << find->GetResultText().toStdString();
  QTest::keyClick(find->GetEdit(), Qt::Key_Escape);
  EXPECT_FALSE(find->isVisible());

  // Ctrl+= (Ctrl++ without Shift) and Ctrl+0.
  Press(Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(frame->GetZoom(), 1.1);
  EXPECT_NEAR(pane->GetBrowser()->zoomFactor(), 1.1, 1e-6);
  Press(Qt::Key_Minus, Qt::ControlModifier);
  Press(Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(frame->GetZoom(), 0.9);
  Press(Qt::Key_0, Qt::ControlModifier);
  EXPECT_NEAR(pane->GetBrowser()->zoomFactor(), 1.0, 1e-6);

  // Saved as PDF by the web view.
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString pdf = folder.filePath(QStringLiteral("paper.pdf"));
  bool saved = false, finished = false;
  QObject::connect(pane, &CBrowserView::pdfSaved, pane, [&](const QString&, bool ok) {
    saved = ok;
    finished = true;
  });
  frame->SavePaperAs(pdf, SaveFormat::kPdf);
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, kLoadLimitMs));
  EXPECT_TRUE(saved);
  EXPECT_EQ(koru::testing::read_file(pdf.toStdString()).substr(0, 5), "%PDF-");

  // A fixed page names itself in the caption.
  frame->OnCommand(ID_TABLE_OF_CONTENTS);
  WaitForComplete();
  EXPECT_TRUE(QTest::qWaitFor([&] { return frame->windowTitle() == QStringLiteral("Table of Contents - KORU98"); },
                              5000))
      << frame->windowTitle().toStdString();
  EXPECT_TRUE(messages.empty()) << messages.front();
}

}  // namespace
}  // namespace koru::app
