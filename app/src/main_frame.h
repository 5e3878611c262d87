// The frame window: menu, toolbar and accelerators carrying the command
// identifiers, and a client area that shows one of the four views at a time.
// Commands go to the active view first and then to the frame; every command's
// enable rule is evaluated before a menu opens and whenever the state it
// reads changes.
#pragma once

#include <QMainWindow>
#include <QString>
#include <map>
#include <memory>

class QAction;
class QPrinter;
class QStackedWidget;
class QToolBar;

namespace koru::app {

class CBrowserView;
class CFirstView;
class CPELO98Doc;
class CPELO98View;
class CResultsView;
class CView;

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  explicit CMainFrame(CPELO98Doc* document);
  ~CMainFrame() override;

  CPELO98Doc* GetDocument() const { return m_pDocument; }
  CView* GetActiveView() const;
  CPELO98View* GetSearchView() const { return m_pSearchView; }
  CBrowserView* GetBrowserView() const { return m_pBrowserView; }
  CFirstView* GetFirstView() const { return m_pFirstView; }
  CResultsView* GetResultsView() const { return m_pResultsView; }
  void SetFirstView(CFirstView* view) { m_pFirstView = view; }

  bool IsReady() const { return m_bReady; }
  void SetReady(bool ready);
  bool IsPage() const { return m_bPage; }
  bool IsSwitched() const { return m_bSwitched; }

  QAction* GetAction(int id) const;
  // The enable rule of ID in the current state.
  bool IsCommandEnabled(int id);
  // Runs ID when it is enabled, through the active view and then the frame.
  void OnCommand(int id);
  // As OnCommand, after the events now waiting: a command a view posts.
  void PostCommand(int id);

  void ShowSearchForm();
  void ShowResults();
  void ShowDocumentPane();
  void ShowPage(const QString& name);
  void SwitchView(CView* newView, CView* oldView);

  // The printer of Print and Print Setup, made on first use.
  QPrinter& GetPrinter();
  static constexpr int kPrintResolution = 300;  // dots per inch

 public slots:
  void UpdateCommandUI();

 signals:
  void readyChanged(bool ready);
  void activeViewChanged(CView* view);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  void AttachView(CView* view);
  bool OnFrameCommand(int id);
  void OnEditCommand(int id);
  void OnFileNew();
  void OnFileOpen();
  void OnFileSave();
  void OnPrintSetup();
  void UpdateCaption(const QString& title);

  CPELO98Doc* m_pDocument;
  QToolBar* m_wndToolBar = nullptr;
  QStackedWidget* m_pStack = nullptr;
  CPELO98View* m_pSearchView = nullptr;
  CBrowserView* m_pBrowserView = nullptr;
  CFirstView* m_pFirstView = nullptr;
  CResultsView* m_pResultsView = nullptr;
  bool m_bPage = false;
  bool m_bSwitched = false;
  bool m_bReady = true;
  std::map<int, QAction*> m_actions;
  std::unique_ptr<QPrinter> m_printer;
};

}  // namespace koru::app
