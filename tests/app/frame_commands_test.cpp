// The frame's commands through a session: the enable rule of every command
// in each view state, view switching with its identifiers, and fixed pages.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QWebEngineView>
#include <set>

#include "app_textbase.h"
#include "browser_view.h"
#include "command_ids.h"
#include "first_view.h"
#include "koru/platform/fs.h"
#include "main_frame.h"
#include "pelo98_doc.h"
#include "pelo98_view.h"
#include "results_view.h"

namespace koru::app {
namespace {

// Each state check walks this list, so a command left out here is never checked; every id listed
// must also have an action in the frame, or ExpectEnabled stops at its assertion.
const int kAllCommands[] = {
    ID_FILE_PRINT,        ID_FILE_PRINT_SETUP,  ID_APP_EXIT,           ID_EDIT_UNDO,
    ID_EDIT_CUT,          ID_EDIT_COPY,         ID_EDIT_PASTE,         ID_SEARCH,
    ID_RESET,             ID_NEXT_DOCUMENT,     ID_PREVIOUS_DOCUMENT,  ID_NEXT_HIGHLIGHT,
    ID_PREVIOUS_HIGHLIGHT, ID_SEARCH_SCREEN,    ID_RESULT_LIST,        ID_TABLE_OF_CONTENTS,
    ID_HELP_CONTENTS,     ID_HELP_PREFACE,      ID_HELP_REVIEWERS,     ID_APP_ABOUT,
    ID_HELP_CREDITS,      ID_FILE_NEW,          ID_FILE_OPEN,          ID_FILE_SAVE,
    ID_NEXT_PANE,         ID_PREV_PANE,         ID_EDIT_FIND,          ID_ZOOM_IN,
    ID_ZOOM_OUT,          ID_ZOOM_RESET};

// Enabled in every state (no edit control has the focus in these tests).
const std::set<int> kAlways = {ID_FILE_PRINT_SETUP, ID_APP_EXIT,     ID_TABLE_OF_CONTENTS,
                               ID_HELP_CONTENTS,    ID_HELP_PREFACE, ID_HELP_REVIEWERS,
                               ID_APP_ABOUT,        ID_HELP_CREDITS};

// Takes the set by value so it can be filled and returned; the result is the union with kAlways,
// and ids already in kAlways collapse. For example, with({ID_SEARCH_SCREEN}) holds nine ids.
std::set<int> with(std::set<int> extra) {
  extra.insert(kAlways.begin(), kAlways.end());
  return extra;
}

// Each test gets a new document and frame on the shared textbase connection, so view state never
// carries over between tests.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The textbase is shared and not owned here, so TearDown never releases it; the assertion
    // stops the test before a null connection is used.
    tb = testing::AppTextbase::Get();
    ASSERT_NE(tb, nullptr);
    doc = std::make_unique<CPELO98Doc>(tb->connection);
    frame = std::make_unique<CMainFrame>(doc.get());
  }
  void TearDown() override {
    // The frame is released before the document because it was given a raw pointer to it, so the
    // frame never outlives that document.
    frame.reset();
    doc.reset();
  }

  // Every command's rule and its action's state against EXPECTED.
  void ExpectEnabled(const std::set<int>& expected, const char* state) {
    // Refreshes the actions from the rules first; the loop checks both the rule and the action's
    // flag, and they must agree in every state.
    frame->UpdateCommandUI();
    for (int id : kAllCommands) {
      const bool want = expected.count(id) != 0;
      EXPECT_EQ(frame->IsCommandEnabled(id), want) << state << ": command " << id;
      // Stops at the first command without an action, before the pointer is dereferenced on the
      // next line.
      ASSERT_NE(frame->GetAction(id), nullptr) << id;
      EXPECT_EQ(frame->GetAction(id)->isEnabled(), want) << state << ": action " << id;
    }
  }

  void Search(const QString& text) {
    // Clears the form so only field 0 carries the text. The form must already exist, because
    // GetSearchView is used unchecked; the callers open it with ID_SEARCH_SCREEN first.
    frame->GetSearchView()->OnReset();
    frame->GetSearchView()->GetEdit(0)->setText(text);
    frame->OnCommand(ID_SEARCH);
  }

  testing::AppTextbase* tb = nullptr;
  std::unique_ptr<CPELO98Doc> doc;
  std::unique_ptr<CMainFrame> frame;
};

TEST_F(FrameTest, EnableRulesOfEveryCommandThroughASession) {
  ExpectEnabled(with({ID_SEARCH_SCREEN}), "opening view");

  frame->OnCommand(ID_SEARCH_SCREEN);
  // An empty form allows Print and Search but not Reset.
  ExpectEnabled(with({ID_FILE_PRINT, ID_SEARCH}), "empty search form");

  // Text in any field, here field 2, is enough to enable Reset.
  frame->GetSearchView()->GetEdit(2)->setText(QStringLiteral("nothingatall"));
  ExpectEnabled(with({ID_FILE_PRINT, ID_SEARCH, ID_RESET}), "search form with text");

  // A search that found nothing leaves Result List disabled.
  frame->OnCommand(ID_SEARCH);
  ExpectEnabled(with({ID_FILE_PRINT, ID_SEARCH, ID_RESET}), "after an empty search");

  // This word has matches, so the search switches the pane to the result list and leaves the form.
  Search(QStringLiteral("harbour"));
  ASSERT_EQ(frame->GetActiveView(), frame->GetResultsView());
  ExpectEnabled(with({ID_SEARCH_SCREEN}), "result list");

  // While the frame is not ready, only kAlways stays enabled, Search Screen included; ready is
  // restored before the next step relies on it.
  frame->SetReady(false);
  ExpectEnabled(kAlways, "result list while loading");
  frame->SetReady(true);

  frame->OnCommand(ID_SEARCH_SCREEN);
  // Result List is enabled on the form only once a search has produced results.
  ExpectEnabled(with({ID_FILE_PRINT, ID_SEARCH, ID_RESET, ID_RESULT_LIST}),
                "search form after a search");

  frame->OnCommand(ID_HELP_PREFACE);
  ASSERT_EQ(frame->GetActiveView(), frame->GetBrowserView());
  // Find and zoom act on whatever the pane shows; Save only on a paper.
  ExpectEnabled(with({ID_FILE_PRINT, ID_EDIT_FIND, ID_ZOOM_IN, ID_ZOOM_OUT, ID_ZOOM_RESET}), "fixed page loading");
  // Search Screen and Result List come back only when the page reports it has finished loading.
  frame->GetBrowserView()->OnDocumentComplete();
  ExpectEnabled(with({ID_FILE_PRINT, ID_EDIT_FIND, ID_ZOOM_IN, ID_ZOOM_OUT, ID_ZOOM_RESET, ID_SEARCH_SCREEN,
                      ID_RESULT_LIST}),
                "fixed page shown");
}

// Not ready, so Search Screen is ignored: the form is never created and the first view stays
// active.
TEST_F(FrameTest, DisabledCommandsDoNothing) {
  frame->SetReady(false);
  frame->OnCommand(ID_SEARCH_SCREEN);
  EXPECT_EQ(frame->GetSearchView(), nullptr);
  EXPECT_EQ(frame->GetActiveView(), frame->GetFirstView());
}

TEST_F(FrameTest, SwitchingGivesTheActiveViewThePaneIdentifier) {
  CView* first = frame->GetActiveView();
  ASSERT_EQ(first, frame->GetFirstView());
  EXPECT_EQ(first->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);

  frame->OnCommand(ID_SEARCH_SCREEN);
  CPELO98View* form = frame->GetSearchView();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(frame->GetActiveView(), form);
  EXPECT_EQ(form->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
  // Once the form takes the pane, the first view is set aside under IDW_SEARCH_FORM.
  EXPECT_EQ(first->GetDlgCtrlID(), IDW_SEARCH_FORM);
  EXPECT_TRUE(form->isVisibleTo(frame.get()));
  EXPECT_FALSE(first->isVisibleTo(frame.get()));
  // Only the active view is attached to the document, and its title carries a trailing space.
  EXPECT_EQ(doc->GetViews(), std::vector<CView*>{form});
  EXPECT_EQ(doc->GetTitle(), QStringLiteral("Search Form "));

  Search(QStringLiteral("harbour"));
  CResultsView* results = frame->GetResultsView();
  ASSERT_EQ(frame->GetActiveView(), results);
  EXPECT_EQ(results->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
  // The form, swapped out for the results, now carries IDW_RESULT_LIST.
  EXPECT_EQ(form->GetDlgCtrlID(), IDW_RESULT_LIST);
  EXPECT_EQ(doc->GetViews(), std::vector<CView*>{results});
  EXPECT_EQ(doc->GetTitle(), QStringLiteral("Result List "));
  // The window title is the document title followed by " - KORU98", which gives the double space.
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("Result List  - KORU98"));

  // The form is made once and reused, with the fields as they were left.
  frame->OnCommand(ID_SEARCH_SCREEN);
  EXPECT_EQ(frame->GetSearchView(), form);
  EXPECT_EQ(frame->GetActiveView(), form);
  EXPECT_EQ(form->GetEdit(0)->text(), QStringLiteral("harbour"));
  EXPECT_EQ(results->GetDlgCtrlID(), IDW_RESULT_LIST);
  EXPECT_EQ(form->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);

  // Returns to the same results object, which still holds the list from the last search.
  frame->OnCommand(ID_RESULT_LIST);
  EXPECT_EQ(frame->GetActiveView(), results);
  EXPECT_EQ(results->GetListBox()->count(), 3);  // the competitive papers with the word
}

TEST_F(FrameTest, FixedPagesComeFromTheExecutableFolder) {
  const QString folder = QString::fromStdString(platform::executable_dir());
  frame->OnCommand(ID_TABLE_OF_CONTENTS);
  CBrowserView* pane = frame->GetBrowserView();
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(frame->GetActiveView(), pane);
  // Opening a page from the first view switches the pane and leaves the frame not ready until the
  // page completes.
  EXPECT_TRUE(frame->IsSwitched());
  EXPECT_FALSE(frame->IsReady());
  EXPECT_FALSE(frame->IsPage());
  // The URL is a local file in the executable's folder, not in the working directory.
  EXPECT_EQ(pane->GetRequestedUrl(), QUrl::fromLocalFile(folder + "/TOC.html"));
  EXPECT_FALSE(pane->IsShown());
  EXPECT_FALSE(pane->IsPending());
  pane->OnDocumentComplete();
  EXPECT_TRUE(frame->IsReady());

  // Help while the pane is active: shown in place, and no wait for it.
  frame->OnCommand(ID_HELP_CONTENTS);
  EXPECT_FALSE(frame->IsSwitched());
  EXPECT_TRUE(frame->IsReady());
  EXPECT_EQ(pane->GetRequestedUrl(), QUrl::fromLocalFile(folder + "/help.htm"));

  // Unlike help, Credits leaves the frame waiting for its page even though the pane is already
  // active.
  frame->OnCommand(ID_HELP_CREDITS);
  EXPECT_FALSE(frame->IsReady());
  EXPECT_EQ(pane->GetRequestedUrl(), QUrl::fromLocalFile(folder + "/Credits.html"));
}

TEST_F(FrameTest, OpeningViewAreasPostTheirCommands) {
  // The frame is sized and shown so that the first view has a real client size to map the picture
  // into.
  frame->resize(800, 700);
  frame->show();
  CFirstView* first = frame->GetFirstView();
  const QSize client = first->size();
  const struct {
    int command;
    const char* page;
  } cases[] = {{ID_HELP_REVIEWERS, "/reviewers.html"},
               {ID_HELP_PREFACE, "/preface.html"},
               {ID_TABLE_OF_CONTENTS, "/TOC.html"}};
  for (const auto& c : cases) {
    const auto& areas = CFirstView::HotAreas();
    const auto area = std::find_if(areas.begin(), areas.end(),
                                   [&](const HotArea& a) { return a.command == c.command; });
    ASSERT_NE(area, areas.end());
    // The area's bottom-right pixel, the last inside it.
    const QPoint inside = PictureToClient(QPoint(area->rect.right - 1, area->rect.bottom - 1), client);
    QMouseEvent press(QEvent::MouseButtonPress, inside, first->mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the press at once, and processEvents then runs the command the view
    // posted.
    QApplication::sendEvent(first, &press);
    QCoreApplication::processEvents();
    ASSERT_NE(frame->GetBrowserView(), nullptr) << c.command;
    EXPECT_TRUE(frame->GetBrowserView()->GetRequestedUrl().path().endsWith(c.page)) << c.command;
    // Completing the load makes the frame ready again; otherwise the next click's command would be
    // ignored.
    frame->GetBrowserView()->OnDocumentComplete();
  }
}

}  // namespace
}  // namespace koru::app
