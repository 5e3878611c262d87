// The application object: the start-up order (textbase first, then the
// document and the frame) and the application-wide wait cursor.
#pragma once

#include <memory>

#include "koru/search/textbase_connection.h"

namespace koru::app {

class CMainFrame;
class CPELO98Doc;

class CPELO98App {
 public:
  explicit CPELO98App(search::CTextbaseConnection& connection = search::textbase_connection());
  ~CPELO98App();
  CPELO98App(const CPELO98App&) = delete;
  CPELO98App& operator=(const CPELO98App&) = delete;

  // Opens the textbase, creates the document and the frame and shows the
  // frame. False, after telling the user, when the textbase does not open;
  // the program then ends without a window.
  bool InitInstance();

  CMainFrame* GetMainFrame() const { return m_pFrame.get(); }
  // The program starts its window as it was left and keeps it at the end;
  // tests and scripted runs leave the user's window settings alone.
  void SetRemembersWindow(bool remembers) { m_bRemembersWindow = remembers; }
  CPELO98Doc* GetDocument() const { return m_pDocument.get(); }

  // One wait cursor for the whole program: a later end undoes any number of
  // begins, as a completed load ends every wait that led to it.
  static void BeginWaitCursor();
  static void EndWaitCursor();
  static bool IsWaitCursor();

 private:
  search::CTextbaseConnection& m_connection;
  std::unique_ptr<CPELO98Doc> m_pDocument;
  std::unique_ptr<CMainFrame> m_pFrame;
  bool m_bRemembersWindow = false;
};

}  // namespace koru::app
