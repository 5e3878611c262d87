// The reader on the indexed sample proceedings, in a real display: search,
// open the second result, walk its highlights, go to the next document and
// show a fixed page, waiting each time for the web view to complete.
// KORU98_SETTINGS names the settings of the sample textbase.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>
#include <fstream>
#include <sstream>

#include "browser_view.h"
#include "command_ids.h"
#include "koru/platform/fs.h"
#include "koru/platform/message.h"
#include "main_frame.h"
#include "pelo98_app.h"
#include "pelo98_doc.h"
#include "pelo98_view.h"
#include "results_view.h"

namespace koru::app {
namespace {

constexpr int kLoadLimitMs = 60000;

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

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

  std::unique_ptr<CPELO98App> app;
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

  const std::string written = read_all(doc->GetDocumentFile());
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
    const std::string pdf = read_all(printer.outputFileName().toStdString());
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
  EXPECT_NE(read_all(doc->GetDocumentFile()), written);

  frame->OnCommand(ID_HELP_PREFACE);
  const QUrl page = WaitForComplete();
  EXPECT_EQ(page, QUrl::fromLocalFile(QString::fromStdString(platform::executable_dir()) + "/preface.html"));
  EXPECT_FALSE(pane->IsShown());
  for (int id : {ID_NEXT_HIGHLIGHT, ID_PREVIOUS_HIGHLIGHT, ID_NEXT_DOCUMENT, ID_PREVIOUS_DOCUMENT})
    EXPECT_FALSE(frame->IsCommandEnabled(id)) << id;
  EXPECT_TRUE(frame->IsCommandEnabled(ID_RESULT_LIST));
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace koru::app
