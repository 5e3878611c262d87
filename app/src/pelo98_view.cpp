/*
 * The search form view. It places six edits, a category list and three picture buttons at fixed
 * picture coordinates, centred in the client area. It turns the filled-in fields into a request
 * map keyed "000", "002" … "007" and checks each field's syntax before the document runs the
 * query. Clicks on hot areas of the background picture open links. Button clicks go to the frame's
 * OnCommand, and edit changes emit commandStateChanged so Reset's enabled state follows the text.
 */
#include "pelo98_view.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>

#include "command_ids.h"
#include "hot_links.h"
#include "koru/platform/codepage.h"
#include "koru/search/engine_diagnostics.h"
#include "koru/platform/fs.h"
#include "koru/platform/message.h"
#include "main_frame.h"
#include "pelo98_doc.h"
#include "link_opener.h"
#include "picture_button.h"
#include "reader_messages.h"

namespace koru::app {
namespace {

// Picture rectangles of the edits 0x1234 ... 0x1239: the first field on
// screen is the last one made, so the tab order starts at the second.
constexpr PictureRect kEditRects[CPELO98View::kEditCount] = {
    {164, 160, 439, 183}, {164, 194, 439, 216}, {164, 226, 439, 249},
    {164, 259, 439, 282}, {164, 293, 439, 316}, {164, 127, 439, 150},
};
// Picture rectangle of the category list; PlaceControls cuts its height down to the closed list.
constexpr PictureRect kCategoryRect = {164, 326, 439, 410};
// The labels beside the edits in Search.bmp.
const char* const kEditLabels[CPELO98View::kEditCount] = {"Full text",   "Title",    "Authors",
                                                          "Affiliation", "Keywords", "Abstract"};

// One picture button: the command it sends to the frame, its caption, the resource pictures for up
// and pressed, and its top-left corner in picture coordinates; its size comes from the picture.
struct ButtonSpec {
  int command;
  const char* text;
  const char* up;
  const char* down;
  QPoint topLeft;
};
constexpr int kButtonCount = 3;
const ButtonSpec kButtons[kButtonCount] = {
    {ID_SEARCH, "Search", ":/buttons/button_search_up.bmp", ":/buttons/button_search_down.bmp", {145, 357}},
    {ID_RESET, "Reset", ":/buttons/button_reset_up.bmp", ":/buttons/button_reset_down.bmp", {245, 357}},
    {ID_HELP_CONTENTS, "Help", ":/buttons/button_help_up.bmp", ":/buttons/button_help_down.bmp", {345, 357}},
};

// Indexes match kCategoryWords for the first two entries; "All Papers" (index 2) has no word, so
// it adds no "007" key.
const char* const kCategories[] = {"Competitive Papers", "Working Papers", "All Papers"};
const char* const kCategoryWords[] = {"competitive", "working"};

// A plain message box with no icon, used for outcomes that are not errors.
void tell(const char* text) { platform::show_message(text, "KORU98", platform::MessageIcon::kNone); }

}  // namespace

CPELO98View::CPELO98View(CMainFrame* frame, CPELO98Doc* document, int id) : CView(frame, document, id) {
  // Tracking is needed so mouseMoveEvent arrives without a pressed button, which lets the hand
  // cursor follow the hot areas.
  setMouseTracking(true);
  for (int i = 0; i < kEditCount; ++i) {
    auto* edit = new QLineEdit(this);
    // Object names carry the edit's hexadecimal id, e.g. "edit1234" for index 0.
    edit->setObjectName(QStringLiteral("edit%1").arg(kFirstEditId + i, 0, 16));
    edit->setAccessibleName(FieldLabel(i));
    // Text and selection changes both refresh command states; Reset's enabled state depends on
    // HasText.
    connect(edit, &QLineEdit::textChanged, this, &CView::commandStateChanged);
    connect(edit, &QLineEdit::selectionChanged, this, &CView::commandStateChanged);
    m_edits[static_cast<std::size_t>(i)] = edit;
  }
  m_category = new QComboBox(this);
  m_category->setObjectName(QStringLiteral("category"));
  for (const char* item : kCategories) m_category->addItem(QString::fromLatin1(item));
  m_category->setCurrentIndex(0);
  for (int i = 0; i < kButtonCount; ++i) {
    const ButtonSpec& spec = kButtons[i];
    auto* button = new CPictureButton(QString::fromLatin1(spec.text), QString::fromLatin1(spec.up),
                                      QString::fromLatin1(spec.down), this);
    const int command = spec.command;
    // The command goes through the frame rather than straight to this view's handlers.
    connect(button, &QAbstractButton::clicked, this, [this, command] { GetFrame()->OnCommand(command); });
    m_buttons[static_cast<std::size_t>(i)] = button;
  }
  // The first field in the tab order takes the keys when the form is shown.
  setFocusProxy(m_edits[0]);
}

// Any index outside 0 … kEditCount - 1 gives an empty label.
QString CPELO98View::FieldLabel(int index) {
  return index >= 0 && index < kEditCount ? QString::fromLatin1(kEditLabels[index]) : QString();
}

const std::vector<HotArea>& CPELO98View::HotAreas() {
  // Built once and shared. Rectangles are in picture coordinates, and HitTest takes the first
  // match, so the order decides between overlapping areas.
  static const std::vector<HotArea> areas = {
      {{502, 423, 627, 467}, HotLinkUrl(HotLink::kPublisher)},
      {{500, 353, 621, 404}, HotLinkUrl(HotLink::kDemo)},
      {{502, 278, 612, 341}, HotLinkUrl(HotLink::kUniversity)},
      {{485, 135, 635, 269}, HotLinkUrl(HotLink::kSchool)},
      {{493, 86, 623, 126}, HotLinkUrl(HotLink::kConference)},
      {{25, 391, 262, 458}, HotLinkUrl(HotLink::kMail)},
  };
  return areas;
}

std::string CPELO98View::RequestKey(int editId) {
  int field = editId - kFirstEditId;
  // For example, edit 0x1236 gives 2, then 3, and the key "003"; edit 0x1234 stays 0 and gives
  // "000", so the keys run "000", "002" … "006".
  if (field != 0) field += 1;  // field 1 has no edit of its own
  char key[16];
  std::snprintf(key, sizeof key, "%03d", field);
  return key;
}

void CPELO98View::OnInitialUpdate() { GetDocument()->SetTitle(QStringLiteral("Search Form ")); }

// Shown again: the caption names the form once more.
void CPELO98View::OnUpdate() { GetDocument()->SetTitle(QStringLiteral("Search Form ")); }

// Reset is enabled only while some edit holds text; the category alone does not count. Other
// commands get no answer from this view.
std::optional<bool> CPELO98View::OnUpdateCommand(int id) const {
  switch (id) {
    case ID_SEARCH:
    case ID_FILE_PRINT:
      return true;
    case ID_RESET:
      return HasText();
    default:
      return std::nullopt;
  }
}

bool CPELO98View::OnCommand(int id) {
  switch (id) {
    case ID_SEARCH:
      OnSearch();
      return true;
    case ID_RESET:
      OnReset();
      return true;
    case ID_FILE_PRINT:
      OnFilePrint();
      return true;
    default:
      return false;
  }
}

// Looks only at the edits; the category list is not considered.
bool CPELO98View::HasText() const {
  for (const QLineEdit* edit : m_edits)
    if (!edit->text().isEmpty()) return true;
  return false;
}

// Empty edits are left out, and the other texts are converted from UTF-8 to the code page. A
// category of 0 or 1 always adds "007". Example: only Title "x" with "All Papers" gives {"002":
// "x"}; with "Working Papers" it also gives "007": "working".
search::RequestMap CPELO98View::BuildRequest() const {
  search::RequestMap map;
  for (int i = 0; i < kEditCount; ++i) {
    const QString text = m_edits[static_cast<std::size_t>(i)]->text();
    if (!text.isEmpty())
      map[RequestKey(kFirstEditId + i)] = platform::utf8_to_cp1252(text.toStdString());
  }
  const int category = m_category->currentIndex();
  if (category == 0 || category == 1) map["007"] = kCategoryWords[category];
  return map;
}

void CPELO98View::OnSearch() {
  search::RequestMap map = BuildRequest();
  // The map is empty only when every edit is blank and "All Papers" is chosen. A category choice
  // alone still searches.
  if (map.empty()) {
    tell("Search is empty");
    return;
  }
  // A query the engine cannot read is told as such, with the form left as
  // typed and the cursor where the fault begins; nothing is searched, and the
  // last result list stays.
  for (int i = 0; i < kEditCount; ++i) {
    // Fields are checked in edit index order, so with several faulty fields the first by index is
    // reported, even though index 5 sits at the top of the form.
    const auto key = map.find(RequestKey(kFirstEditId + i));
    if (key == map.end()) continue;
    // The key parsed as a number gives the field number, e.g. "003" gives 3.
    const search::QuerySyntax syntax = search::check_query_syntax(key->second, static_cast<std::uint8_t>(std::stoi(key->first)));
    if (syntax.ok()) continue;
    QLineEdit* edit = m_edits[static_cast<std::size_t>(i)];
    ShowQuerySyntaxError(FieldLabel(i), edit->text(), syntax.code, syntax.meaning);
    edit->setFocus(Qt::OtherFocusReason);
    const auto length = static_cast<std::size_t>(edit->text().size());
    // The reported position is clamped to the edit's text length, so the cursor never goes past
    // its end.
    edit->setCursorPosition(static_cast<int>(std::min(syntax.position, length)));
    return;
  }
  // Added only after every field has passed, so a rejected query never reaches the engine.
  map["qtype"] = "001";
  CPELO98Doc* doc = GetDocument();
  search::CQuery& query = doc->GetQuery();
  // The serial changes and the opened-papers set is cleared before the request, even if the search
  // then finds nothing.
  doc->BeginSearch();
  // Created just before the request, so Damage() afterwards reports damage met while searching.
  const search::EngineDamageWatch damage;
  query.Request(map);
  const bool empty = query.IsEmpty() == 1;
  if (const std::optional<search::EngineDamage> found = damage.Damage()) {
    ShowEngineDamage(found->code, found->file, found->meaning);
    // With damage and no results, the damage message is the only one shown. With damage and
    // results, the results are still shown.
    if (empty) return;
  }
  if (empty)
    tell("No results were found.");
  else
    GetFrame()->ShowResults();
}

void CPELO98View::OnReset() {
  for (QLineEdit* edit : m_edits) edit->setText(QString());
  // Clearing the edits fires textChanged, which disables Reset again.
  m_category->setCurrentIndex(0);
}

void CPELO98View::paintEvent(QPaintEvent*) {
  // A missing picture is tried again at every paint, so it shows once it arrives.
  if (!m_picture.IsLoaded()) {
    // Loaded from the executable's folder and drawn unstretched.
    m_picture.Load(QString::fromStdString(platform::executable_dir()) + QStringLiteral("/Search.bmp"));
    m_picture.SetStretch(false);
  }
  QPainter painter(this);
  // The picture's origin in client coordinates; the same shift places every control.
  const QPoint origin = PictureToClient(QPoint(0, 0), size());
  m_picture.Draw(painter, QRect(origin, QSize(kPictureWidth, kPictureHeight)));
}

void CPELO98View::resizeEvent(QResizeEvent* event) {
  // Placed before the base handler runs, so anything it triggers sees the new positions.
  PlaceControls(size());
  CView::resizeEvent(event);
}

void CPELO98View::PlaceControls(QSize client) {
  // A zero or negative size, e.g. before the first show, would give meaningless positions, so
  // nothing moves.
  if (client.width() <= 0 || client.height() <= 0) return;
  for (int i = 0; i < kEditCount; ++i)
    m_edits[static_cast<std::size_t>(i)]->setGeometry(PictureToClient(kEditRects[i], client));
  // The list's rectangle includes its open part; closed it is as tall as it needs.
  QRect list = PictureToClient(kCategoryRect, client);
  list.setHeight(std::min(list.height(), m_category->sizeHint().height()));
  m_category->setGeometry(list);
  for (int i = 0; i < kButtonCount; ++i) {
    CPictureButton* button = m_buttons[static_cast<std::size_t>(i)];
    // Buttons keep the size their pictures gave them; only their corner comes from the picture
    // layout.
    button->setGeometry(QRect(PictureToClient(kButtons[i].topLeft, client), button->size()));
  }
}

void CPELO98View::mousePressEvent(QMouseEvent* event) {
  // Only a left click can hit an area; other buttons and misses go to the base handler.
  const int hit = event->button() == Qt::LeftButton
                      ? HitTest(HotAreas(), size(), event->position().toPoint())
                      : -1;
  if (hit < 0) {
    CView::mousePressEvent(event);
    return;
  }
  OpenExternalLink(HotAreas()[static_cast<std::size_t>(hit)].url);
}

void CPELO98View::mouseMoveEvent(QMouseEvent* event) {
  // Uses the same hit test as clicks, so the hand cursor shows exactly where a click opens a link.
  if (HitTest(HotAreas(), size(), event->position().toPoint()) >= 0)
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
  CView::mouseMoveEvent(event);
}

void CPELO98View::OnFilePrint() {
  // The printer object belongs to the frame, so settings chosen in the dialog stay on it for later
  // prints.
  QPrinter& printer = GetFrame()->GetPrinter();
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  QPainter painter(&printer);
  // Renders the form and its child controls, at their screen positions, onto the printer page.
  render(&painter);
}

}  // namespace koru::app
