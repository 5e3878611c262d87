/*
 * Builds the reader's main window from three static tables (commands, menus, toolbar) and sends
 * every triggered command through OnCommand. OnCommand checks the enable rule, offers the command
 * to the active view and passes what the view declines to OnFrameCommand. Views live in a stacked
 * widget and are made on first use by the Show methods. SwitchView makes one current, swaps
 * control ids, moves the document's view list and re-evaluates every action. m_bReady holds back
 * the search form and result list while a page loads, and m_bPage and m_bSwitched tell ShowPage
 * and the views what the last switch did.
 */
#include "main_frame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <new>

#include "about_dialog.h"
#include "browser_view.h"
#include "command_ids.h"
#include "first_view.h"
#include "pelo98_app.h"
#include "pelo98_doc.h"
#include "pelo98_view.h"
#include "reader_messages.h"
#include "results_view.h"
#include "zoom_steps.h"

namespace koru::app {
namespace {

// One command: the action CreateActions makes from it carries id as its data, and keys become its
// shortcuts, the first one also shown in the tool tip.
struct CommandSpec {
  int id;
  const char* text;    // menu text; after a tab, the accelerator it shows
  const char* prompt;  // tool tip and status prompt
  const char* icon;    // toolbar image, or nullptr
  QList<QKeySequence> keys;
};

// Built once on first call; ids must be unique, since m_actions is keyed by id and a later row
// would replace the earlier action.
const std::vector<CommandSpec>& command_table() {
  static const std::vector<CommandSpec> table = {
      {ID_FILE_PRINT, "&Print...\tCtrl+P", "Print the active document", nullptr, {QKeySequence(Qt::CTRL | Qt::Key_P)}},
      {ID_FILE_PRINT_SETUP, "P&rint Setup...", "Change the printer and printing options", nullptr, {}},
      {ID_APP_EXIT, "E&xit", "Quit the application", nullptr, {}},
      {ID_EDIT_UNDO, "&Undo\tCtrl+Z", "Undo the last action", nullptr,
       {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)}},
      {ID_EDIT_CUT, "Cu&t\tCtrl+X", "Cut the selection and put it on the Clipboard", nullptr,
       {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}},
      {ID_EDIT_COPY, "&Copy\tCtrl+C", "Copy the selection and put it on the Clipboard", nullptr,
       {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}},
      {ID_EDIT_PASTE, "&Paste\tCtrl+V", "Insert Clipboard contents", nullptr,
       {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}},
      {ID_SEARCH, "&Search\tEnter", "Search", nullptr,
       {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}},
      {ID_RESET, "&Reset", "Reset", nullptr, {}},
      {ID_EDIT_FIND, "&Find in Page...\tCtrl+F", "Find text in the page shown", nullptr,
       {QKeySequence(Qt::CTRL | Qt::Key_F)}},
      {ID_NEXT_DOCUMENT, "&Next Document\tAlt+Right", "Next Document", "next_document",
       {QKeySequence(Qt::ALT | Qt::Key_Right)}},
      {ID_PREVIOUS_DOCUMENT, "&Previous Document\tAlt+Left", "Previous Document", "previous_document",
       {QKeySequence(Qt::ALT | Qt::Key_Left)}},
      {ID_NEXT_HIGHLIGHT, "N&ext Highlight\tF3", "Next Highlight", "next_highlight", {QKeySequence(Qt::Key_F3)}},
      {ID_PREVIOUS_HIGHLIGHT, "P&revious Highlight\tShift+F3", "Previous Highlight", "previous_highlight",
       {QKeySequence(Qt::SHIFT | Qt::Key_F3)}},
      {ID_SEARCH_SCREEN, "&Search Screen", "Search Screen", "search_screen", {}},
      {ID_RESULT_LIST, "Result &List", "Result List", "result_list", {}},
      {ID_TABLE_OF_CONTENTS, "Table of &Contents", "Open the table-of-contents for KORU98",
       "table_of_contents", {}},
      {ID_ZOOM_IN, "Zoom &In\tCtrl++", "Show the page larger", nullptr,
       {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)}},
      {ID_ZOOM_OUT, "Zoom &Out\tCtrl+-", "Show the page smaller", nullptr, {QKeySequence(Qt::CTRL | Qt::Key_Minus)}},
      {ID_ZOOM_RESET, "&Actual Size\tCtrl+0", "Show the page at its own size", nullptr,
       {QKeySequence(Qt::CTRL | Qt::Key_0)}},
      {ID_HELP_CONTENTS, "&Contents", "Contents", nullptr, {}},
      {ID_HELP_PREFACE, "&Preface", "Open the Editor's preface for KORU98", nullptr, {}},
      {ID_HELP_REVIEWERS, "&Reviewers", "Open the Reviewers page for KORU98", nullptr, {}},
      {ID_APP_ABOUT, "&About KORU98...", "Display program information, version number and copyright",
       nullptr, {}},
      {ID_HELP_CREDITS, "Credits", "Shows the credits for KORU98", nullptr, {}},
      {ID_FILE_SAVE, "&Save Paper As...\tCtrl+S", "Save the highlighted paper as a web page or a PDF file",
       nullptr, {QKeySequence(Qt::CTRL | Qt::Key_S)}},
      // No document of their own to make or open: kept as commands, without
      // keys, and never enabled.
      {ID_FILE_NEW, "&New", "Create a new document", nullptr, {}},
      {ID_FILE_OPEN, "&Open...", "Open an existing document", nullptr, {}},
      // Handled by the framework, reachable by accelerator only.
      {ID_NEXT_PANE, "Next Pane", "Switch to the next window pane", nullptr, {QKeySequence(Qt::Key_F6)}},
      {ID_PREV_PANE, "Previous Pane", "Switch back to the previous window pane", nullptr,
       {QKeySequence(Qt::SHIFT | Qt::Key_F6)}},
  };
  return table;
}

// 0 in a menu's list stands for a separator.
struct MenuSpec {
  // Menu bar text, with & marking the mnemonic.
  const char* title;
  // Command ids in menu order; every nonzero id must be in command_table, because CreateMenus
  // looks it up with at(), which throws on a missing id.
  std::vector<int> items;
};

// Menus are added to the bar in this order, left to right.
const std::vector<MenuSpec>& menu_table() {
  static const std::vector<MenuSpec> menus = {
      {"&File", {ID_FILE_SAVE, 0, ID_FILE_PRINT, ID_FILE_PRINT_SETUP, 0, ID_APP_EXIT}},
      {"&Edit",
       {ID_EDIT_UNDO, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 0, ID_EDIT_FIND, 0, ID_SEARCH, ID_RESET}},
      {"&View", {ID_ZOOM_IN, ID_ZOOM_OUT, ID_ZOOM_RESET}},
      {"&Navigate",
       {ID_NEXT_DOCUMENT, ID_PREVIOUS_DOCUMENT, 0, ID_NEXT_HIGHLIGHT, ID_PREVIOUS_HIGHLIGHT, 0,
        ID_SEARCH_SCREEN, ID_RESULT_LIST, 0, ID_TABLE_OF_CONTENTS}},
      {"&Help", {ID_HELP_CONTENTS, ID_HELP_PREFACE, ID_HELP_REVIEWERS, 0, ID_APP_ABOUT, ID_HELP_CREDITS}},
  };
  return menus;
}

// Toolbar buttons left to right; like the menus, each id must be in command_table.
constexpr int kToolBar[] = {ID_SEARCH_SCREEN,    ID_RESULT_LIST,   ID_PREVIOUS_DOCUMENT,
                            ID_PREVIOUS_HIGHLIGHT, ID_NEXT_HIGHLIGHT, ID_NEXT_DOCUMENT,
                            ID_TABLE_OF_CONTENTS};

// A tool tip names the command's first key, as its menu item does.
QString with_shortcut(const QString& prompt, const QList<QKeySequence>& keys) {
  // A command without keys keeps its prompt alone as tool tip.
  if (keys.isEmpty()) return prompt;
  // For Print this gives "Print the active document (Ctrl+P)", the key written in the platform's
  // native form.
  return QStringLiteral("%1 (%2)").arg(prompt, keys.front().toString(QKeySequence::NativeText));
}

// Null when focus is not in a line edit, so the Edit commands act only on single-line fields.
QLineEdit* focused_edit() { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }

bool clipboard_has_text() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  // The clipboard may offer no data at all, hence the null check before hasText.
  return data != nullptr && data->hasText();
}

// Views are made on first use; running out of memory is the one way their
// creation can fail here, and it must leave the active view in place.
template <class View>
View* create_view(CMainFrame* frame, int id, const char* failure) {
  // The nothrow form yields null instead of throwing when allocation fails; an exception thrown by
  // the view's own constructor still propagates.
  View* view = new (std::nothrow) View(frame, frame->GetDocument(), id);
  if (view == nullptr)
    QMessageBox::warning(frame, QStringLiteral("KORU98"), QString::fromLatin1(failure));
  return view;
}

}  // namespace

CMainFrame::CMainFrame(CPELO98Doc* document) : m_pDocument(document) {
  setWindowIcon(QIcon(QStringLiteral(":/koru98.png")));
  // Actions come first: CreateMenus and CreateToolBar look them up in m_actions.
  CreateActions();
  CreateMenus();
  CreateToolBar();
  // Holds every view made so far; the current widget is the active view that GetActiveView
  // returns.
  m_pStack = new QStackedWidget(this);
  setCentralWidget(m_pStack);
  // The status bar shows the commands' prompts, and where the pane stands.
  m_hitIndicator = new QLabel(this);
  m_hitIndicator->setObjectName(QStringLiteral("hitIndicator"));
  m_documentIndicator = new QLabel(this);
  m_documentIndicator->setObjectName(QStringLiteral("documentIndicator"));
  statusBar()->addPermanentWidget(m_hitIndicator);
  statusBar()->addPermanentWidget(m_documentIndicator);

  // The caption follows the document title, as UpdateCaption shows it.
  connect(m_pDocument, &CPELO98Doc::titleChanged, this, &CMainFrame::UpdateCaption);
  // Focus moves and clipboard changes alter the Edit commands' rules, so each one re-evaluates
  // every action.
  connect(qApp, &QApplication::focusChanged, this, &CMainFrame::UpdateCommandUI);
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &CMainFrame::UpdateCommandUI);

  // The opening view is the document template's view: made with the frame.
  auto* first = new CFirstView(this, m_pDocument, AFX_IDW_PANE_FIRST);
  AttachView(first);
  m_pDocument->AddView(first);
  first->OnInitialUpdate();
  // Set after the connection above, so titleChanged gives the window its first caption.
  m_pDocument->SetTitle(QStringLiteral("Untitled"));
  // Default size; RestoreWindowState may replace it with the remembered geometry.
  resize(800, 680);
  // Evaluates every rule once, so actions start in the right state before any event arrives.
  UpdateCommandUI();
}

CMainFrame::~CMainFrame() {
  // Focus moves while the window goes away; no rule may be evaluated on a
  // frame that is half destroyed.
  disconnect(qApp, nullptr, this, nullptr);
  disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
  // The views go with the stack while the frame's members still exist; once null, GetActiveView
  // and UpdateCommandUI return at once.
  delete m_pStack;
  m_pStack = nullptr;
}

void CMainFrame::CreateActions() {
  for (const CommandSpec& spec : command_table()) {
    auto* action = new QAction(QString::fromLatin1(spec.text), this);
    action->setData(spec.id);
    action->setStatusTip(QString::fromLatin1(spec.prompt));
    // The status tip stays the bare prompt; only the tool tip names the key.
    action->setToolTip(with_shortcut(QString::fromLatin1(spec.prompt), spec.keys));
    action->setShortcuts(spec.keys);
    // The keys work wherever focus is within this window, not only in the menu or toolbar.
    action->setShortcutContext(Qt::WindowShortcut);
    if (spec.icon != nullptr) {
      QIcon icon;
      icon.addFile(QStringLiteral(":/toolbar/%1.png").arg(QLatin1String(spec.icon)), QSize(24, 24));
      // Two sizes so the same icon serves the 24-pixel toolbar and 16-pixel places such as menus.
      icon.addFile(QStringLiteral(":/toolbar/%1-16.png").arg(QLatin1String(spec.icon)), QSize(16, 16));
      action->setIcon(icon);
      action->setIconText(QString::fromLatin1(spec.prompt));
    }
    const int id = spec.id;
    // The id is captured by value, so each action calls OnCommand with its own id.
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    addAction(action);  // accelerators work without a menu item
    // Every action also lands in m_actions, which UpdateCommandUI walks to set each enabled state.
    m_actions[id] = action;
  }
  // The toolbar shows the short names, as the string table's tool tips do.
  m_actions[ID_TABLE_OF_CONTENTS]->setIconText(QStringLiteral("Table of Contents"));
  m_actions[ID_TABLE_OF_CONTENTS]->setToolTip(QStringLiteral("Table of Contents"));
}

void CMainFrame::CreateMenus() {
  for (const MenuSpec& spec : menu_table()) {
    QMenu* menu = menuBar()->addMenu(QString::fromLatin1(spec.title));
    for (int id : spec.items) {
      if (id == 0)
        menu->addSeparator();
      else
        menu->addAction(m_actions.at(id));
    }
    // Rules are evaluated again just before a menu opens, so its items show the current state.
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
  }
}

void CMainFrame::CreateToolBar() {
  m_wndToolBar = addToolBar(QStringLiteral("Standard"));
  m_wndToolBar->setObjectName(QStringLiteral("toolbar"));
  m_wndToolBar->setIconSize(QSize(24, 24));
  m_wndToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  for (int id : kToolBar) {
    m_wndToolBar->addAction(m_actions.at(id));
    // Buttons get a common minimum size, which keeps the text under each icon from setting uneven
    // widths.
    if (QWidget* button = m_wndToolBar->widgetForAction(m_actions.at(id)))
      button->setMinimumSize(80, 55);
  }
}

void CMainFrame::AttachView(CView* view) {
  m_pStack->addWidget(view);
  // A view reports changes in its own state here, and all actions are evaluated again.
  connect(view, &CView::commandStateChanged, this, &CMainFrame::UpdateCommandUI);
}

CView* CMainFrame::GetActiveView() const {
  // Null while the stack is gone or when the current widget is not a CView.
  return m_pStack == nullptr ? nullptr : qobject_cast<CView*>(m_pStack->currentWidget());
}

QAction* CMainFrame::GetAction(int id) const {
  auto it = m_actions.find(id);
  return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::SetReady(bool ready) {
  // An unchanged value emits nothing and re-evaluates nothing.
  if (m_bReady == ready) return;
  m_bReady = ready;
  emit readyChanged(ready);
  UpdateCommandUI();
}

bool CMainFrame::IsCommandEnabled(int id) {
  // A view's rule, when it gives one, overrides the frame's for that command; otherwise the switch
  // below decides.
  if (CView* view = GetActiveView())
    if (std::optional<bool> rule = view->OnUpdateCommand(id)) return *rule;
  QLineEdit* edit = focused_edit();
  switch (id) {
    case ID_EDIT_UNDO:
      // The Edit rules read the focused line edit: Cut and Paste also need it writable, Cut and
      // Copy a selection, Paste text on the clipboard.
      return edit != nullptr && edit->isUndoAvailable();
    case ID_EDIT_CUT:
      return edit != nullptr && !edit->isReadOnly() && edit->hasSelectedText();
    case ID_EDIT_COPY:
      return edit != nullptr && edit->hasSelectedText();
    case ID_EDIT_PASTE:
      return edit != nullptr && !edit->isReadOnly() && clipboard_has_text();
    case ID_SEARCH_SCREEN:
      // Off while a page loads and while the search form is already shown.
      return m_bReady && GetActiveView() != m_pSearchView;
    case ID_RESULT_LIST:
      // A nonempty query is needed, as well as readiness and another view being shown.
      return m_pDocument->GetQuery().IsEmpty() == 0 && m_bReady &&
             GetActiveView() != m_pResultsView;
    case ID_FILE_PRINT_SETUP:
    case ID_APP_EXIT:
    case ID_TABLE_OF_CONTENTS:
    case ID_HELP_CONTENTS:
    case ID_HELP_PREFACE:
    case ID_HELP_REVIEWERS:
    case ID_APP_ABOUT:
    case ID_HELP_CREDITS:
      // These have frame handlers that need no state, so they are always on unless a view's rule
      // says otherwise.
      return true;
    default:
      // No handler: printing outside the views that print, the form's and
      // the pane's commands elsewhere, and pane cycling without panes.
      return false;
  }
}

void CMainFrame::UpdateCommandUI() {
  if (m_pStack == nullptr) return;
  // Every action is evaluated each time, in id order, since the map is sorted by id.
  for (auto& [id, action] : m_actions) action->setEnabled(IsCommandEnabled(id));
  UpdateStatusIndicators();
}

void CMainFrame::UpdateStatusIndicators() {
  // The indicators appear only while the document pane is the active view and shows a document;
  // elsewhere they are hidden and keep their old text.
  const bool inDocument =
      m_pBrowserView != nullptr && GetActiveView() == m_pBrowserView && m_pBrowserView->IsShown();
  if (inDocument) {
    const NavigationState state = m_pBrowserView->GetNavigationState();
    m_hitIndicator->setText(state.HitText());
    m_documentIndicator->setText(state.DocumentText());
  }
  m_hitIndicator->setVisible(inDocument);
  m_documentIndicator->setVisible(inDocument);
}

void CMainFrame::OnCommand(int id) {
  // The rule gates execution too, so a disabled command reached by accelerator or PostCommand does
  // nothing.
  if (!IsCommandEnabled(id)) return;
  // The view handles the command when it can; the frame handles it only when the view returns
  // false.
  if (CView* view = GetActiveView(); view != nullptr && view->OnCommand(id)) {
    UpdateCommandUI();
    return;
  }
  // Commands the frame does not know are ignored; the state is refreshed either way.
  OnFrameCommand(id);
  UpdateCommandUI();
}

void CMainFrame::PostCommand(int id) {
  // Queued, so it runs after the events now waiting, and the enable rule is read when it runs, not
  // when posted.
  QMetaObject::invokeMethod(this, [this, id] { OnCommand(id); }, Qt::QueuedConnection);
}

bool CMainFrame::OnFrameCommand(int id) {
  switch (id) {
    case ID_EDIT_UNDO:
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
    case ID_EDIT_PASTE:
      OnEditCommand(id);
      return true;
    case ID_SEARCH_SCREEN:
      ShowSearchForm();
      return true;
    case ID_RESULT_LIST:
      // The same condition as IsCommandEnabled's rule for this command: with no query or while not
      // ready nothing happens.
      if (m_pDocument->GetQuery().IsEmpty() == 0 && m_bReady) ShowResults();
      return true;
    case ID_TABLE_OF_CONTENTS:
      // Each fixed page goes through ShowPage by file name; the document resolves the name.
      ShowPage(QStringLiteral("TOC.html"));
      return true;
    case ID_HELP_CONTENTS:
      ShowPage(QStringLiteral("help.htm"));
      return true;
    case ID_HELP_PREFACE:
      ShowPage(QStringLiteral("preface.html"));
      return true;
    case ID_HELP_REVIEWERS:
      ShowPage(QStringLiteral("reviewers.html"));
      return true;
    case ID_HELP_CREDITS:
      ShowPage(QStringLiteral("Credits.html"));
      return true;
    case ID_APP_ABOUT: {
      CAboutDlg dialog(this);
      dialog.exec();
      return true;
    }
    case ID_APP_EXIT:
      // Closing goes through closeEvent, which saves window state and closes the other views.
      close();
      return true;
    case ID_FILE_PRINT_SETUP:
      OnPrintSetup();
      return true;
    case ID_FILE_SAVE:
      OnFileSave();
      return true;
    default:
      return false;
  }
}

void CMainFrame::OnEditCommand(int id) {
  QLineEdit* edit = focused_edit();
  // With no line edit focused the Edit commands do nothing.
  if (edit == nullptr) return;
  switch (id) {
    case ID_EDIT_UNDO:
      edit->undo();
      break;
    case ID_EDIT_CUT:
      edit->cut();
      break;
    case ID_EDIT_COPY:
      edit->copy();
      break;
    case ID_EDIT_PASTE:
      edit->paste();
      break;
    default:
      break;
  }
}

void CMainFrame::ShowSearchForm() {
  // The form cannot be opened while a page is loading.
  if (!m_bReady) return;
  if (m_pSearchView == nullptr) {
    // Made once and kept; if allocation fails, create_view has warned and the current view stays.
    m_pSearchView = create_view<CPELO98View>(this, IDW_SEARCH_FORM, "Cannot open the search window");
    if (m_pSearchView == nullptr) return;
    AttachView(m_pSearchView);
    m_pSearchView->OnInitialUpdate();
  }
  CView* active = GetActiveView();
  if (active != m_pSearchView) SwitchView(m_pSearchView, active);
}

void CMainFrame::ShowResults() {
  if (m_pResultsView == nullptr) {
    m_pResultsView = create_view<CResultsView>(this, IDW_RESULT_LIST, "Cannot open the results list");
    if (m_pResultsView == nullptr) return;
    AttachView(m_pResultsView);
    m_pResultsView->OnInitialUpdate();
  }
  CView* active = GetActiveView();
  // Already shown: the views are refreshed in place instead of switching.
  if (active != m_pResultsView)
    SwitchView(m_pResultsView, active);
  else
    m_pDocument->UpdateAllViews();
}

void CMainFrame::ShowDocumentPane() {
  if (m_pBrowserView == nullptr) {
    m_pBrowserView = create_view<CBrowserView>(
        this, IDW_DOCUMENT_PANE,
        "Cannot open the result window. Check if the web view (Qt WebEngine) is installed "
        "correctly and try again");
    if (m_pBrowserView == nullptr) return;
    AttachView(m_pBrowserView);
    m_pBrowserView->OnInitialUpdate();
  }
  // m_bSwitched ends true only when this call swapped the pane in; ShowPage reads it to know
  // whether the views were already updated.
  m_bSwitched = false;
  CView* active = GetActiveView();
  if (active == m_pBrowserView) return;
  // Readiness drops before the switch, and ShowPage shows that only the pane's reporting its page
  // complete brings it back.
  SetReady(false);
  SwitchView(m_pBrowserView, active);
  m_bSwitched = true;
}

void CMainFrame::ShowPage(const QString& name) {
  // IsPage is true only while this call runs, so code running within it, such as the views'
  // updates, sees it set.
  m_bPage = true;
  m_pDocument->SetPageName(name);
  // Help opens without the not-ready state or the wait cursor; every other page, e.g. TOC.html,
  // waits for its load.
  const bool waits = name != QLatin1String("help.htm");
  if (waits) {
    SetReady(false);
    CPELO98App::BeginWaitCursor();
  }
  ShowDocumentPane();
  // The pane could not be made, so readiness and the cursor are restored here.
  if (m_pBrowserView == nullptr) {
    // Without a pane nothing will report the page complete.
    SetReady(true);
    CPELO98App::EndWaitCursor();
  } else if (!m_bSwitched) {
    m_pDocument->UpdateAllViews();
  }
  m_bPage = false;
}

void CMainFrame::SwitchView(CView* newView, CView* oldView) {
  // Switching to the view already shown, or to none, changes nothing.
  if (newView == nullptr || newView == oldView) return;
  const int newId = newView->GetDlgCtrlID();
  newView->SetDlgCtrlID(AFX_IDW_PANE_FIRST);
  // The ids swap: showing the search form over the first view gives the form AFX_IDW_PANE_FIRST
  // and the first view IDW_SEARCH_FORM.
  if (oldView != nullptr) oldView->SetDlgCtrlID(newId);
  m_pStack->setCurrentWidget(newView);
  // The document lists the shown view in place of the old one before UpdateAllViews runs.
  m_pDocument->AddView(newView);
  if (oldView != nullptr) m_pDocument->RemoveView(oldView);
  emit activeViewChanged(newView);
  m_pDocument->UpdateAllViews();
  // The keyboard goes on in the view shown: its focus proxy is the field,
  // list or page that takes the keys.
  newView->setFocus(Qt::OtherFocusReason);
  UpdateCommandUI();
}

QPrinter& CMainFrame::GetPrinter() {
  // Made on first use and then kept, so settings chosen in Print Setup stay for later printing in
  // the same run.
  if (!m_printer) {
    // The web view prints pages as pictures at the printer's resolution; at
    // 1200 dpi one short paper took about a minute, at 300 it is sharp and a
    // few seconds.
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setResolution(kPrintResolution);
  }
  return *m_printer;
}

void CMainFrame::OnPrintSetup() {
  QPageSetupDialog dialog(&GetPrinter(), this);
  dialog.exec();
}

void CMainFrame::OnFileSave() {
  QString filter;
  // The suggested name is the document title, trimmed, plus ".html"; filter receives the filter
  // the user chose.
  QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Paper As"),
                                              m_pDocument->GetTitle().trimmed() + QStringLiteral(".html"),
                                              SaveFilters(), &filter);
  if (path.isEmpty()) return;
  // The chosen filter decides the format, the typed suffix only when no filter matches; WithSuffix
  // then adds ".html" or ".pdf" to a name without one.
  const SaveFormat format = SaveFormatOf(path, filter);
  SavePaperAs(WithSuffix(path, format), format);
}

void CMainFrame::SavePaperAs(const QString& path, SaveFormat format) {
  if (format == SaveFormat::kPdf) {
    // With no pane there is no page to render, and nothing is written.
    if (m_pBrowserView != nullptr) m_pBrowserView->SaveAsPdf(path);  // it tells the outcome
    return;
  }
  QString why;
  // The HTML is the document file's bytes, copied unchanged to the chosen path.
  if (!SaveHtmlCopy(QString::fromStdString(m_pDocument->GetDocumentFile()), path, why)) ShowSaveFailed(path, why);
}

void CMainFrame::SetZoom(double factor) {
  // The clamped factor is kept, so a factor of 1.25 left as is shows "Zoom 125%" for two seconds.
  m_dZoom = ClampZoom(factor);
  if (m_pBrowserView != nullptr) m_pBrowserView->SetZoom(m_dZoom);
  statusBar()->showMessage(QStringLiteral("Zoom %1%").arg(qRound(m_dZoom * 100)), 2000);
}

void CMainFrame::RestoreWindowState(const WindowState& state) {
  // An empty or rejected geometry falls back to the default 800 by 680.
  if (state.geometry.isEmpty() || !restoreGeometry(state.geometry)) resize(800, 680);
  // The zoom is kept even when no pane exists yet, so m_dZoom already holds it for the pane.
  m_dZoom = ClampZoom(state.zoom);
  if (m_pBrowserView != nullptr) m_pBrowserView->SetZoom(m_dZoom);
}

WindowState CMainFrame::GetWindowState() const { return {saveGeometry(), m_dZoom}; }

void CMainFrame::UpdateCaption(const QString& title) {
  // A title "Untitled" shows as "Untitled - KORU98"; an empty one as "KORU98" alone.
  setWindowTitle(title.isEmpty() ? QStringLiteral("KORU98") : title + QStringLiteral(" - KORU98"));
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // The state is taken before the views close, while geometry and zoom are those the user left.
  if (m_bRemembersWindow) SaveWindowState(GetWindowState());
  CView* active = GetActiveView();
  CView* views[] = {m_pFirstView, m_pSearchView, m_pResultsView, m_pBrowserView};
  // Each view made so far, other than the one shown, is closed here before the window accepts the
  // close.
  for (CView* view : views)
    if (view != nullptr && view != active) view->close();
  event->accept();
}

}  // namespace koru::app
