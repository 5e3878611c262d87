// What the reader tells its user and how it answers the keyboard, without a
// web page loaded: syntax errors of the form, Return on a result, the keys
// of the commands in menus and tool tips, the window kept for the next run,
// the About box, the caption, saving the paper and links no program opens.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "about_dialog.h"
#include "app_textbase.h"
#include "browser_view.h"
#include "command_ids.h"
#include "koru/platform/message.h"
#include "koru/platform/settings.h"
#include "link_opener.h"
#include "main_frame.h"
#include "pelo98_doc.h"
#include "pelo98_view.h"
#include "results_view.h"
#include "window_settings.h"
#include "temp_dir.h"

namespace koru::app {
namespace {

// Each test builds its own document and frame on the one shared textbase connection, so views and
// results never carry over between tests. The hook stores each message as caption, colon and text,
// which is why expectations start with "KORU98: ".
class ReaderFeedbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tb = testing::AppTextbase::Get();
    ASSERT_NE(tb, nullptr);
    doc = std::make_unique<CPELO98Doc>(tb->connection);
    frame = std::make_unique<CMainFrame>(doc.get());
    frame->show();
    platform::set_message_hook([this](const std::string& text, const std::string& caption,
                                      platform::MessageIcon) { messages.push_back(caption + ": " + text); });
  }
  // The hook is cleared first, so nothing said during destruction lands in a vector that is about
  // to go. The frame goes before the document because it was built with a raw pointer to it.
  void TearDown() override {
    platform::set_message_hook({});
    frame.reset();
    doc.reset();
  }

  // The search command is issued only when the form is not already active, so calling this twice
  // in a row has no extra effect.
  CPELO98View* Form() {
    if (frame->GetActiveView() != frame->GetSearchView()) frame->OnCommand(ID_SEARCH_SCREEN);
    return frame->GetSearchView();
  }
  // OnReset clears every field, so only `edit` holds text. OnReset also returns the category to
  // index 0, which is why index 2 is set after it. Index 2 adds no key of its own, so the request
  // carries just the one field.
  void Search(int edit, const QString& text) {
    CPELO98View* form = Form();
    form->OnReset();
    form->GetCategory()->setCurrentIndex(2);
    form->GetEdit(edit)->setText(text);
    frame->OnCommand(ID_SEARCH);
  }

  testing::AppTextbase* tb = nullptr;
  std::unique_ptr<CPELO98Doc> doc;
  std::unique_ptr<CMainFrame> frame;
  std::vector<std::string> messages;
};

// The valid search runs first so that a later rerun of the old query would be noticed as a changed
// list count.
TEST_F(ReaderFeedbackTest, SyntaxErrorsAreToldWithFieldAndMeaningAndTheFormStays) {
  // A list from before: it must survive the faulty searches.
  Search(0, QStringLiteral("harbour"));
  ASSERT_EQ(frame->GetActiveView(), frame->GetResultsView());
  const int found = frame->GetResultsView()->GetListBox()->count();
  ASSERT_EQ(messages.size(), 0u);

  const struct {
    int edit;
    const char* query;
    const char* field;
    const char* code;
    const char* meaning;
    // The cursor cases work out as follows: "(harbour" has 8 characters, so the fault is at its
    // end. In "cat and or dog", index 8 is the "o" of the second operator. In "harbour /3 tides",
    // index 8 is the "/". In "harbour)", index 7 is the ")".
    int cursor;  // where the fault begins
  } cases[] = {
      {0, "(harbour", "Full text", "2030", "unclosed \"(\"", 8},
      {0, "cat and or dog", "Full text", "2023", "AND or OR after another operator", 8},
      {0, "harbour /3 tides", "Full text", "2063", "malformed proximity operator", 8},
      // The test textbase allows no proximity in its title field.
      {1, "harbour /3w tides", "Title", "2069", "proximity not allowed in this field", 8},
      {4, "harbour)", "Keywords", "2024", "\")\" without \"(\"", 7},
  };
  for (const auto& c : cases) {
    messages.clear();
    Search(c.edit, QString::fromLatin1(c.query));
    CPELO98View* form = frame->GetSearchView();
    ASSERT_EQ(messages.size(), 1u) << c.query;
    const std::string& m = messages[0];
    // rfind with start 0 only looks at position 0, so this holds exactly when the message begins
    // with the caption.
    EXPECT_EQ(m.rfind("KORU98: ", 0), 0u) << m;
    // The field's label must appear between typographic double quotes, U+201C and U+201D.
    EXPECT_NE(m.find(std::string("\u201C") + c.field + "\u201D"), std::string::npos) << m;
    EXPECT_NE(m.find(std::string("Query error ") + c.code + ": " + c.meaning), std::string::npos) << m;
    EXPECT_NE(m.find(c.query), std::string::npos) << m;
    // A syntax error must not also be reported as a search that found nothing.
    EXPECT_EQ(m.find("No results"), std::string::npos) << m;
    // The form as typed, the faulty field in focus at the fault.
    EXPECT_EQ(frame->GetActiveView(), form) << c.query;
    EXPECT_EQ(form->GetEdit(c.edit)->text().toStdString(), c.query);
    EXPECT_EQ(frame->focusWidget(), form->GetEdit(c.edit)) << c.query;
    EXPECT_EQ(form->GetEdit(c.edit)->cursorPosition(), c.cursor) << c.query;
    // Nothing was searched: the list from before is still there.
    EXPECT_TRUE(frame->IsCommandEnabled(ID_RESULT_LIST)) << c.query;
  }
  frame->OnCommand(ID_RESULT_LIST);
  EXPECT_EQ(frame->GetResultsView()->GetListBox()->count(), found);
}

// Both focus hand-offs are checked: the form gives its first field the keys, and after a search
// the list takes them with row 0 current.
TEST_F(ReaderFeedbackTest, FocusFollowsTheViewAndReturnOpensAResult) {
  CPELO98View* form = Form();
  EXPECT_EQ(frame->focusWidget(), form->GetEdit(0)) << "the form's first field takes the keys";
  form->GetCategory()->setCurrentIndex(2);
  form->GetEdit(0)->setText(QStringLiteral("harbour"));
  frame->OnCommand(ID_SEARCH);
  CResultsView* results = frame->GetResultsView();
  ASSERT_EQ(frame->GetActiveView(), results);
  QListWidget* list = results->GetListBox();
  EXPECT_EQ(frame->focusWidget(), list);
  EXPECT_EQ(list->currentRow(), 0) << "Return opens the first result straight away";

  list->setCurrentRow(2);
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(doc->GetCurrentPosition(), 2);
  // Opening is asynchronous: the position changes at once, but the frame is not ready until the
  // page arrives.
  EXPECT_FALSE(frame->IsReady()) << "the document is on its way";
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame->GetActiveView() == frame->GetBrowserView(); }, 5000));
  // Only the chosen row was opened, not the first row that was current before the selection moved.
  EXPECT_TRUE(doc->IsOpened(2));
  EXPECT_FALSE(doc->IsOpened(1));
}

// First each command must carry its key. Then every menu item with a key must name it after a tab
// and repeat it in its tool tip.
TEST_F(ReaderFeedbackTest, EveryShortcutShowsInItsMenuAndToolTip) {
  const struct {
    int id;
    const char* key;
  } keys[] = {
      {ID_NEXT_HIGHLIGHT, "F3"},       {ID_PREVIOUS_HIGHLIGHT, "Shift+F3"}, {ID_NEXT_DOCUMENT, "Alt+Right"},
      {ID_PREVIOUS_DOCUMENT, "Alt+Left"}, {ID_EDIT_FIND, "Ctrl+F"},        {ID_ZOOM_IN, "Ctrl++"},
      {ID_ZOOM_OUT, "Ctrl+-"},         {ID_ZOOM_RESET, "Ctrl+0"},          {ID_FILE_SAVE, "Ctrl+S"},
  };
  for (const auto& k : keys) {
    QAction* action = frame->GetAction(k.id);
    ASSERT_NE(action, nullptr) << k.id;
    // "Ctrl++" parses as Ctrl with the plus key, and the test passes only if that sequence is
    // among the action's shortcuts.
    EXPECT_TRUE(action->shortcuts().contains(QKeySequence(QString::fromLatin1(k.key)))) << k.key;
  }
  int withKeys = 0;
  for (QAction* menuAction : frame->menuBar()->actions()) {
    for (QAction* action : menuAction->menu()->actions()) {
      if (action->isSeparator() || action->shortcuts().isEmpty()) continue;
      ++withKeys;
      // section with index 1 gives the text after the first tab, or an empty string when the text
      // has no tab.
      const QString shown = action->text().section(QLatin1Char('\t'), 1);
      EXPECT_FALSE(shown.isEmpty()) << action->text().toStdString() << ": the menu item names no key";
      // Only the first shortcut, in the platform's native spelling, has to appear in the tool tip.
      EXPECT_TRUE(action->toolTip().contains(action->shortcut().toString(QKeySequence::NativeText)))
          << action->toolTip().toStdString();
    }
  }
  // The count is taken over every menu, so an action placed in two menus is counted twice.
  EXPECT_GE(withKeys, 15);
  // New and Open have no document to act on: no keys, never enabled.
  for (int id : {ID_FILE_NEW, ID_FILE_OPEN}) {
    EXPECT_TRUE(frame->GetAction(id)->shortcuts().isEmpty()) << id;
    EXPECT_FALSE(frame->IsCommandEnabled(id)) << id;
  }
}

// The caption is the view's name, two spaces, a dash and the program name.
TEST_F(ReaderFeedbackTest, CaptionFollowsTheViewAndCtrlNLeavesItAlone) {
  Search(0, QStringLiteral("harbour"));
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("Result List  - KORU98"));
  frame->OnCommand(ID_SEARCH_SCREEN);
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("Search Form  - KORU98"));
  frame->activateWindow();
  // The keys are sent only if the window manager really activates the window, so the test does not
  // fail where focus cannot be given. In either case the direct command that follows must leave
  // the caption as it was.
  if (QTest::qWaitForWindowActive(frame.get())) {
    QTest::keyClick(frame.get(), Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(frame.get(), Qt::Key_O, Qt::ControlModifier);
  }
  frame->OnCommand(ID_FILE_NEW);
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("Search Form  - KORU98"));
  frame->OnCommand(ID_RESULT_LIST);
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("Result List  - KORU98"));
}

// OpenPaper is called directly, so the copy exists by the time it returns and no page load has to
// be awaited.
TEST_F(ReaderFeedbackTest, SavingThePaperCopiesTheHighlightedCopyOrSaysWhyNot) {
  Search(0, QStringLiteral("harbour"));
  ASSERT_EQ(doc->OpenPaper(1), CPELO98Doc::OpenOutcome::kOpened);
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString saved = folder.filePath(QStringLiteral("paper.html"));
  frame->SavePaperAs(saved, SaveFormat::kHtml);
  EXPECT_TRUE(messages.empty()) << messages.front();
  const std::string copy = koru::testing::read_file(doc->GetDocumentFile());
  ASSERT_FALSE(copy.empty());
  // The saved file must be byte for byte the copy the document wrote, highlighting included.
  EXPECT_EQ(koru::testing::read_file(saved.toStdString()), copy);

  // A folder that does not exist makes the save fail, and the message must name the path the user
  // chose.
  frame->SavePaperAs(folder.filePath(QStringLiteral("no/such/folder/paper.html")), SaveFormat::kHtml);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("could not be saved to"), std::string::npos) << messages[0];
  EXPECT_NE(messages[0].find("no/such/folder/paper.html"), std::string::npos) << messages[0];

  const struct {
    const char* path;
    const char* filter;
    SaveFormat format;
    const char* named;
  } formats[] = {
      {"/x/a.pdf", "", SaveFormat::kPdf, "/x/a.pdf"},
      {"/x/a.PDF", "", SaveFormat::kPdf, "/x/a.PDF"},
      {"/x/a", "PDF document (*.pdf)", SaveFormat::kPdf, "/x/a.pdf"},
      {"/x/a", "", SaveFormat::kHtml, "/x/a.html"},
      {"/x/a.htm", "Web page (*.html *.htm)", SaveFormat::kHtml, "/x/a.htm"},
  };
  // The table shows how the format is chosen. A ".pdf" suffix in any case picks PDF and is kept.
  // With no suffix, the filter decides and its suffix is added. With neither a suffix nor a
  // filter, the result is HTML with ".html" added. A ".htm" suffix is left as typed.
  for (const auto& f : formats) {
    const SaveFormat format = SaveFormatOf(QString::fromLatin1(f.path), QString::fromLatin1(f.filter));
    EXPECT_EQ(format, f.format) << f.path;
    EXPECT_EQ(WithSuffix(QString::fromLatin1(f.path), format).toStdString(), f.named) << f.path;
  }
}

// The shared settings file is read first so that any write to it during the round trip can be
// detected.
TEST_F(ReaderFeedbackTest, WindowSizeAndZoomAreKeptInTheUsersOwnSettings) {
  const std::string shared = koru::testing::read_file(platform::settings_path());
  frame->resize(700, 520);
  frame->SetZoom(1.25);
  SaveWindowState(frame->GetWindowState());

  // A second frame restores what the first saved, so the values come from storage and not from the
  // live window.
  CPELO98Doc otherDoc(tb->connection);
  CMainFrame other(&otherDoc);
  other.RestoreWindowState(LoadWindowState());
  EXPECT_EQ(other.size(), QSize(700, 520));
  EXPECT_DOUBLE_EQ(other.GetZoom(), 1.25);
  EXPECT_EQ(koru::testing::read_file(platform::settings_path()), shared) << "the shared settings file was written";

  // A damaged entry gives the defaults, not a window off the screen or a
  // page too small to read.
  {
    // Each QSettings lives in its own block so that its destructor writes the values before
    // LoadWindowState reads them.
    QSettings user(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("koru98"), QStringLiteral("window"));
    user.setValue(QStringLiteral("Window/Geometry"), QByteArray("not a geometry"));
    user.setValue(QStringLiteral("Window/Zoom"), QStringLiteral("banana"));
  }
  const WindowState damaged = LoadWindowState();
  EXPECT_DOUBLE_EQ(damaged.zoom, 1.0);
  other.RestoreWindowState(damaged);
  // A geometry that cannot be read falls back to the default size of 800 by 680.
  EXPECT_EQ(other.size(), QSize(800, 680));
  {
    QSettings user(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("koru98"), QStringLiteral("window"));
    user.setValue(QStringLiteral("Window/Zoom"), 40.0);
  }
  // A zoom far above the range is clamped to 3.0 rather than rejected back to 1.0.
  EXPECT_DOUBLE_EQ(LoadWindowState().zoom, 3.0);
}

// Each non-empty label must fit its text on one line, lie inside the dialog, and keep clear of the
// OK button.
TEST(AboutBox, EveryTextFitsItsLabelAndTheBox) {
  CAboutDlg dialog;
  const QRect inside(QPoint(0, 0), dialog.size());
  const QPushButton* ok = dialog.findChild<QPushButton*>();
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(inside.contains(ok->geometry())) << "the OK button sticks out";
  int texts = 0;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    if (label->text().isEmpty()) continue;
    ++texts;
    const std::string text = label->text().toStdString();
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << text;
    EXPECT_TRUE(inside.contains(label->geometry())) << text;
    EXPECT_FALSE(label->geometry().intersects(ok->geometry())) << text;
  }
  // Labels with empty text, such as picture holders, are skipped, and exactly two text labels
  // remain.
  EXPECT_EQ(texts, 2);
}

TEST(Links, ALinkNoProgramOpensIsTold) {
  std::vector<std::string> messages;
  platform::set_message_hook([&](const std::string& text, const std::string&, platform::MessageIcon) {
    messages.push_back(text);
  });
  // The scheme is one no program registers, so the open fails and the user is told which address
  // could not be opened.
  const QUrl nowhere(QStringLiteral("koru-nowhere:paper-17"));
  EXPECT_FALSE(OpenExternalLink(nowhere));
  platform::set_message_hook({});
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("koru-nowhere:paper-17 cannot be opened"), std::string::npos) << messages[0];

  const struct {
    const char* url;
    bool external;
  } cases[] = {{"https://www.example.com/", true}, {"mailto:a@example.org", true},
               {"file:///tmp/x.html", false},      {"data:text/html,x", false},
               {"about:blank", false},             {"TOC.html", false}};
  // Only web and mail addresses count as external. Local files, inline data, about pages and
  // relative names stay inside the reader.
  for (const auto& c : cases) EXPECT_EQ(IsExternalLink(QUrl(QString::fromLatin1(c.url))), c.external) << c.url;
}

}  // namespace
}  // namespace koru::app
