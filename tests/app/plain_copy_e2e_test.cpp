// The reader with settings that have no hit markup ([HIGHLIGHT] missing):
// the copy of a paper holds neither marks nor anchors. The paper must still
// load to completion, its hits counted as the highlighter counts them, the
// walk from hit to hit must end each time, and the reader must stay usable
// for the next paper. KORU98_SETTINGS names such settings.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QWebEngineView>

#include "browser_view.h"
#include "command_ids.h"
#include "koru/platform/message.h"
#include "main_frame.h"
#include "pelo98_app.h"
#include "pelo98_doc.h"
#include "pelo98_view.h"
#include "results_view.h"
#include "temp_dir.h"

namespace koru::app {
namespace {

constexpr int kLoadLimitMs = 30000;

class WithoutHitMarkup : public ::testing::Test {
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
    frame->show();
  }
  void TearDown() override {
    app.reset();
    platform::set_message_hook({});
  }

  // Waits until the pane has completed what it was asked for and the page
  // has answered for the current hit, as the screenshot tour waits.
  bool WaitSettled(CBrowserView* pane) {
    return QTest::qWaitFor(
        [&] {
          return frame->IsReady() && !pane->IsPending() && pane->GetBrowser()->url() == pane->GetRequestedUrl() &&
                 (pane->GetHighlightCount() == 0 || pane->GetSettledHighlight() == pane->GetCurrentHighlight());
        },
        kLoadLimitMs);
  }

  std::unique_ptr<CPELO98App> app;
  CMainFrame* frame = nullptr;
  CPELO98Doc* doc = nullptr;
  std::vector<std::string> messages;
};

TEST_F(WithoutHitMarkup, PaperLoadsHitsAreWalkedAndTheNextPaperOpens) {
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
  ASSERT_TRUE(messages.empty()) << messages.front();
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame->GetBrowserView() != nullptr; }, 5000));
  CBrowserView* pane = frame->GetBrowserView();
  const std::string copy = koru::testing::read_file(doc->GetDocumentFile());
  EXPECT_NE(copy.find("<"), std::string::npos) << "no copy was written";
  EXPECT_EQ(copy.find("HLN"), std::string::npos) << "the copy has anchors the settings do not ask for";
  const int hits = pane->GetHighlightCount();
  ASSERT_GE(hits, 2) << "the second paper should hold the word twice";

  ASSERT_TRUE(WaitSettled(pane)) << "the paper never completed at "
                                 << pane->GetRequestedUrl().toString().toStdString();
  EXPECT_TRUE(pane->IsShown());
  EXPECT_FALSE(pane->IsFailed());
  EXPECT_EQ(pane->GetMarkedHighlight(), 0) << "a hit was marked in a page without anchors";
  EXPECT_EQ(frame->GetHitIndicator()->text(), QStringLiteral("Hit 1 of %1").arg(hits));

  // The next hit: the walk ends though the page has nothing to go to.
  ASSERT_TRUE(frame->IsCommandEnabled(ID_NEXT_HIGHLIGHT));
  frame->OnCommand(ID_NEXT_HIGHLIGHT);
  ASSERT_TRUE(WaitSettled(pane));
  EXPECT_EQ(pane->GetCurrentHighlight(), 2);
  EXPECT_EQ(frame->GetHitIndicator()->text(), QStringLiteral("Hit 2 of %1").arg(hits));

  // Back to the list and another paper.
  ASSERT_TRUE(frame->IsCommandEnabled(ID_RESULT_LIST));
  frame->OnCommand(ID_RESULT_LIST);
  ASSERT_EQ(frame->GetActiveView(), frame->GetResultsView());
  list->setCurrentRow(2);
  frame->GetResultsView()->OnOpen();
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame->GetActiveView() == pane; }, 5000));
  ASSERT_TRUE(WaitSettled(pane));
  EXPECT_EQ(doc->GetCurrentPosition(), 2);
  EXPECT_EQ(pane->GetCurrentHighlight(), pane->GetHighlightCount() > 0 ? 1 : 0);
  EXPECT_NE(koru::testing::read_file(doc->GetDocumentFile()), copy);
  EXPECT_TRUE(frame->IsCommandEnabled(ID_SEARCH_SCREEN));
  EXPECT_TRUE(messages.empty()) << messages.front();
}

}  // namespace
}  // namespace koru::app
