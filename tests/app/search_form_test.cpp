// The search form: the request built from the fields, control placement,
// tab order, Reset, the messages of empty and fruitless searches, and the
// result list that a search fills.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QLineEdit>
#include <QListWidget>
#include <string>
#include <vector>

#include "app_textbase.h"
#include "command_ids.h"
#include "koru/platform/message.h"
#include "main_frame.h"
#include "pelo98_doc.h"
#include "pelo98_view.h"
#include "picture_button.h"
#include "results_view.h"

namespace koru::app {
namespace {

// Takes the addresses the form asks the system to open.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  // Filled in the order the form makes its requests, which the hot-area test relies on.
  std::vector<QUrl> urls;
 public slots:
  // This must be a slot, because QDesktopServices calls the handler by the method name "open".
  void open(const QUrl& url) { urls.push_back(url); }
};

// Every test starts on the search form of a fresh frame. Messages are recorded as caption, colon
// and text.
class SearchFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tb = testing::AppTextbase::Get();
    ASSERT_NE(tb, nullptr);
    doc = std::make_unique<CPELO98Doc>(tb->connection);
    frame = std::make_unique<CMainFrame>(doc.get());
    frame->show();  // a hidden widget gets its resize events only once shown
    frame->OnCommand(ID_SEARCH_SCREEN);
    form = frame->GetSearchView();
    ASSERT_NE(form, nullptr);
    platform::set_message_hook([this](const std::string& text, const std::string& caption,
                                      platform::MessageIcon) { messages.push_back(caption + ": " + text); });
  }
  void TearDown() override {
    platform::set_message_hook({});
    frame.reset();
    doc.reset();
  }

  testing::AppTextbase* tb = nullptr;
  std::unique_ptr<CPELO98Doc> doc;
  std::unique_ptr<CMainFrame> frame;
  CPELO98View* form = nullptr;
  std::vector<std::string> messages;
};

TEST_F(SearchFormTest, EachFieldIsSentUnderItsKey) {
  // Reset returns the category to index 0, which adds key "007", so index 2 is set again after
  // each reset.
  form->GetCategory()->setCurrentIndex(2);  // All Papers adds no key
  // The keys skip "001", so edit i is not simply key i: edit 5 is sent under "006".
  const char* keys[] = {"000", "002", "003", "004", "005", "006"};
  for (int i = 0; i < CPELO98View::kEditCount; ++i) {
    form->OnReset();
    form->GetCategory()->setCurrentIndex(2);
    form->GetEdit(i)->setText(QStringLiteral("word%1").arg(i));
    EXPECT_EQ(form->BuildRequest(), (search::RequestMap{{keys[i], "word" + std::to_string(i)}}))
        << "edit " << i;
  }
}

TEST_F(SearchFormTest, CategoryAndCodePage) {
  const struct {
    int category;
    search::RequestMap expected;
  } cases[] = {
      {0, {{"000", "caf\xe9 \xe2\x80\x94"}, {"007", "competitive"}}},
      {1, {{"000", "caf\xe9 \xe2\x80\x94"}, {"007", "working"}}},
      {2, {{"000", "caf\xe9 \xe2\x80\x94"}}},
  };
  for (const auto& c : cases) {
    // The em dash has a byte of its own in the code page: 0x97.
    form->GetEdit(0)->setText(QStringLiteral("caf\u00e9 \u2014"));
    form->GetCategory()->setCurrentIndex(c.category);
    search::RequestMap expected = c.expected;
    // The "000" entry in the table is always overwritten here with the code-page bytes, so only
    // the "007" entries differ between cases.
    expected["000"] = "caf\xe9 \x97";
    EXPECT_EQ(form->BuildRequest(), expected) << c.category;
  }
}

TEST_F(SearchFormTest, ControlsSitInTheirPictureRectangles) {
  form->resize(800, 600);
  // (x + 400 - 320, y + 300 - 240) in a client area of 800 x 600.
  const QRect edits[] = {{244, 220, 275, 23}, {244, 254, 275, 22}, {244, 286, 275, 23},
                         {244, 319, 275, 23}, {244, 353, 275, 23}, {244, 187, 275, 23}};
  for (int i = 0; i < CPELO98View::kEditCount; ++i)
    EXPECT_EQ(form->GetEdit(i)->geometry(), edits[i]) << "edit " << i;
  EXPECT_EQ(form->GetCategory()->geometry().topLeft(), QPoint(244, 386));
  EXPECT_EQ(form->GetCategory()->width(), 275);
  // The three buttons share one row and one size, spaced 100 pixels apart.
  const QPoint buttons[] = {{225, 417}, {325, 417}, {425, 417}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(form->GetButton(i)->geometry().topLeft(), buttons[i]) << "button " << i;
    EXPECT_EQ(form->GetButton(i)->size(), QSize(96, 34)) << "button " << i;
  }
  // A client area smaller than the picture moves the controls off its edge.
  form->resize(400, 300);
  // At 400 by 300 the offset is (200 − 320, 150 − 240) = (−120, −90). Edit 0's picture point (164,
  // 160) therefore lands at (44, 70), the same rule that gives (244, 220) at 800 by 600.
  EXPECT_EQ(form->GetEdit(0)->pos(), QPoint(164 + 200 - 320, 160 + 150 - 240));
}

TEST_F(SearchFormTest, TabOrderIsTheOrderOfCreation) {
  QWidget* w = form->GetEdit(0);
  for (int i = 1; i < CPELO98View::kEditCount; ++i) {
    w = w->nextInFocusChain();
    EXPECT_EQ(w, form->GetEdit(i)) << i;
  }
  // After the six fields, the next stop in the chain is the category box.
  EXPECT_EQ(w->nextInFocusChain(), form->GetCategory());
}

TEST_F(SearchFormTest, ResetClearsFieldsAndIsEnabledOnlyWithText) {
  form->GetCategory()->setCurrentIndex(1);
  // Changing the category alone leaves Reset disabled; only text in a field enables it.
  EXPECT_FALSE(frame->IsCommandEnabled(ID_RESET));  // a category alone does not count
  for (int i = 0; i < CPELO98View::kEditCount; ++i) form->GetEdit(i)->setText(QStringLiteral("x"));
  EXPECT_TRUE(frame->IsCommandEnabled(ID_RESET));
  frame->OnCommand(ID_RESET);
  for (int i = 0; i < CPELO98View::kEditCount; ++i) EXPECT_TRUE(form->GetEdit(i)->text().isEmpty());
  // Reset also puts the category back to index 0, which the fixture's searches must allow for.
  EXPECT_EQ(form->GetCategory()->currentIndex(), 0);
  EXPECT_FALSE(frame->IsCommandEnabled(ID_RESET));
}

TEST_F(SearchFormTest, EmptyAndFruitlessSearchesAreToldAndStayOnTheForm) {
  form->GetCategory()->setCurrentIndex(2);
  frame->OnCommand(ID_SEARCH);
  form->GetEdit(0)->setText(QStringLiteral("zebra"));
  frame->OnCommand(ID_SEARCH);
  // Both messages are kept in order. Neither search leaves the form, and no result view is
  // created.
  EXPECT_EQ(messages, (std::vector<std::string>{"KORU98: Search is empty", "KORU98: No results were found."}));
  EXPECT_EQ(frame->GetActiveView(), form);
  EXPECT_EQ(frame->GetResultsView(), nullptr);
}

TEST_F(SearchFormTest, FoundTitlesAreNumberedUnderTheirCount) {
  // Only the category: a search of the word in field 7.
  frame->OnCommand(ID_SEARCH);
  CResultsView* results = frame->GetResultsView();
  ASSERT_NE(results, nullptr);
  QListWidget* list = results->GetListBox();
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("1. Tides and Trade"));
  EXPECT_EQ(list->item(1)->text(), QStringLiteral("2. Harbour Cranes at Night"));
  EXPECT_EQ(list->item(2)->text(), QStringLiteral("3. Dock Workers"));
  EXPECT_EQ(doc->GetResultCount(), 3);

  frame->OnCommand(ID_SEARCH_SCREEN);
  form->GetCategory()->setCurrentIndex(1);
  frame->OnCommand(ID_SEARCH);
  // The second search refills the same list widget, so the pointer taken after the first search
  // still applies.
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("1. Caf\u00e9 Owners"));  // shown in Unicode
  EXPECT_EQ(doc->GetResultCount(), 2);
  EXPECT_TRUE(messages.empty());

  results->resize(500, 400);
  // The list starts 30 pixels down and fills the rest: 400 − 30 = 370 high.
  EXPECT_EQ(list->geometry(), QRect(0, 30, 500, 370));
}

TEST_F(SearchFormTest, HotAreasOpenTheirAddressesUnderAHandCursor) {
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
  QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
  form->resize(800, 600);
  // Points are given in picture coordinates and mapped to the client area the way the form's own
  // controls are. A move carries no buttons and a press carries the left button.
  auto send = [&](QEvent::Type type, QPoint picture) {
    const QPoint at = PictureToClient(picture, form->size());
    QMouseEvent event(type, at, form->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form, &event);
  };
  // Hovering over a hot area shows the hand cursor, and leaving it restores another shape.
  send(QEvent::MouseMove, {30, 400});
  EXPECT_EQ(form->cursor().shape(), Qt::PointingHandCursor);
  send(QEvent::MouseButtonPress, {30, 400});
  send(QEvent::MouseMove, {300, 100});
  EXPECT_NE(form->cursor().shape(), Qt::PointingHandCursor);
  send(QEvent::MouseButtonPress, {300, 100});  // outside every area
  send(QEvent::MouseButtonPress, {560, 440});
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
  // The press outside every area opens nothing, so only two addresses arrive, in press order: mail
  // first, then web.
  ASSERT_EQ(catcher.urls.size(), 2u);
  EXPECT_EQ(catcher.urls[0], QUrl(QStringLiteral("mailto:organisers@example.org?subject=KORU98")));
  EXPECT_EQ(catcher.urls[1], QUrl(QStringLiteral("https://www.example.com/fernleaf/")));
}

}  // namespace
}  // namespace koru::app

#include "search_form_test.moc"
