// Start-up without a textbase, and the editing commands on the focused field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include "app_textbase.h"
#include "command_ids.h"
#include "koru/platform/message.h"
#include "koru/platform/settings.h"
#include "main_frame.h"
#include "pelo98_app.h"
#include "pelo98_doc.h"
#include "pelo98_view.h"

namespace koru::app {
namespace {

// The overriding settings file holds only an [Other] section, so no textbase can be opened. The
// previous path is kept so the override can be undone afterwards.
TEST(StartUp, WithoutATextbaseOnlyTheErrorIsShown) {
  koru::testing::TempDir dir;
  const std::string settings = dir.write("settings.ini", "[Other]\nx=1\n").string();
  const std::string before = platform::settings_path();
  platform::settings_set_override(settings);
  std::vector<std::string> messages;
  platform::set_message_hook([&](const std::string& text, const std::string& caption, platform::MessageIcon) {
    messages.push_back(caption + ": " + text);
  });
  const int windowsBefore = static_cast<int>(QApplication::topLevelWidgets().size());
  {
    search::CTextbaseConnection connection;
    CPELO98App app(connection);
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.GetMainFrame(), nullptr);
  }
  platform::set_message_hook({});
  platform::settings_set_override(before);
  ASSERT_FALSE(messages.empty());
  // The expected text must match the program's message exactly, spelling included.
  EXPECT_EQ(messages.back(), "KORU98: Error occured while database initializing!");
  EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), windowsBefore);
}

TEST(EditCommands, FollowTheFocusedFieldAndTheClipboard) {
  testing::AppTextbase* tb = testing::AppTextbase::Get();
  ASSERT_NE(tb, nullptr);
  CPELO98Doc doc(tb->connection);
  CMainFrame frame(&doc);
  frame.show();
  QApplication::setActiveWindow(&frame);
  // Focus moves only after the window is active and the event loop has run, so both waits come
  // before any state is checked.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  frame.OnCommand(ID_SEARCH_SCREEN);
  QLineEdit* edit = frame.GetSearchView()->GetEdit(0);
  edit->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == edit; }, 2000));
  QGuiApplication::clipboard()->clear();

  struct Expect {
    bool undo, cut, copy, paste;
  };
  auto check = [&](Expect e, const char* state) {
    EXPECT_EQ(frame.IsCommandEnabled(ID_EDIT_UNDO), e.undo) << state;
    EXPECT_EQ(frame.IsCommandEnabled(ID_EDIT_CUT), e.cut) << state;
    EXPECT_EQ(frame.IsCommandEnabled(ID_EDIT_COPY), e.copy) << state;
    EXPECT_EQ(frame.IsCommandEnabled(ID_EDIT_PASTE), e.paste) << state;
    // The action itself must follow the query, not just IsCommandEnabled.
    EXPECT_EQ(frame.GetAction(ID_EDIT_COPY)->isEnabled(), e.copy) << state;
  };
  check({false, false, false, false}, "empty field, empty clipboard");
  QTest::keyClicks(edit, QStringLiteral("harbour"));
  check({true, false, false, false}, "typed, nothing selected");
  edit->setSelection(0, 4);
  check({true, true, true, false}, "selection");
  frame.OnCommand(ID_EDIT_COPY);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("harb"));
  check({true, true, true, true}, "clipboard holds text");
  edit->setReadOnly(true);
  // On a read-only field, copy is the only command left enabled.
  check({false, false, true, false}, "read-only field");  // a read-only field undoes nothing
  edit->setReadOnly(false);
  frame.OnCommand(ID_EDIT_CUT);
  // Cutting the selection of the first 4 characters of "harbour" leaves "our" with the cursor at
  // 0. Pasting "harb" there restores the whole word, and one undo takes the paste back.
  EXPECT_EQ(edit->text(), QStringLiteral("our"));
  frame.OnCommand(ID_EDIT_PASTE);
  EXPECT_EQ(edit->text(), QStringLiteral("harbour"));
  frame.OnCommand(ID_EDIT_UNDO);
  EXPECT_EQ(edit->text(), QStringLiteral("our"));
  // Away from the field the commands have nothing to act on.
  edit->clearFocus();
  QApplication::processEvents();
  check({false, false, false, false}, "no focused field");
}

}  // namespace
}  // namespace koru::app
