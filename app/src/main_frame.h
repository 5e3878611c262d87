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

#include "paper_save.h"
#include "window_settings.h"

class QAction;
class QLabel;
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

  // The document pane's zoom factor, kept for the next run.
  double GetZoom() const { return m_dZoom; }
  void SetZoom(double factor);
  // Size, position and zoom as the window was left last time; when set to
  // remember, the window keeps them for the next run when it closes.
  void RestoreWindowState(const WindowState& state);
  WindowState GetWindowState() const;
  void SetRemembersWindow(bool remembers) { m_bRemembersWindow = remembers; }
  // Saves the highlighted paper the pane shows to PATH, as HTML or PDF.
  void SavePaperAs(const QString& path, SaveFormat format);

  // The status bar's "Hit n of m" and "Document p of N" (hidden outside a
  // shown document).
  QLabel* GetHitIndicator() const { return m_hitIndicator; }
  QLabel* GetDocumentIndicator() const { return m_documentIndicator; }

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
  void OnFileSave();
  void UpdateStatusIndicators();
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
  bool m_bRemembersWindow = false;
  double m_dZoom = 1.0;
  QLabel* m_hitIndicator = nullptr;
  QLabel* m_documentIndicator = nullptr;
  std::map<int, QAction*> m_actions;
  std::unique_ptr<QPrinter> m_printer;
};

}  // namespace koru::app
