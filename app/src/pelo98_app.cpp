/*
 * Starts the program and keeps one wait cursor for it. InitInstance opens the textbase connection
 * if it is not already open, then builds the document and the frame that shows it. The three
 * static wait-cursor calls share one flag, so nested begins push a single override cursor that one
 * end removes.
 */
#include "pelo98_app.h"

#include <QApplication>
#include <QCursor>

#include "koru/platform/message.h"
#include "main_frame.h"
#include "pelo98_doc.h"
#include "window_settings.h"

namespace koru::app {
namespace {
bool g_waiting = false;
}

CPELO98App::CPELO98App(search::CTextbaseConnection& connection) : m_connection(connection) {}

CPELO98App::~CPELO98App() {
  // The frame's views point at the document.
  m_pFrame.reset();
  // Released explicitly after the frame, so the order does not depend on the order the members are
  // declared in.
  m_pDocument.reset();
}

bool CPELO98App::InitInstance() {
  // A return of zero from open() is the failure case; a connection that is already open is used as
  // it is.
  if (!m_connection.is_open() && m_connection.open() == 0) {
    platform::show_message("Error occured while database initializing!", "KORU98",
                           platform::MessageIcon::kError);
    return false;
  }
  // The document comes first because the frame is built around its pointer.
  m_pDocument = std::make_unique<CPELO98Doc>(m_connection);
  m_pFrame = std::make_unique<CMainFrame>(m_pDocument.get());
  if (m_bRemembersWindow) {
    m_pFrame->RestoreWindowState(LoadWindowState());
    m_pFrame->SetRemembersWindow(true);
  }
  m_pFrame->show();
  return true;
}

void CPELO98App::BeginWaitCursor() {
  if (g_waiting) return;
  g_waiting = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CPELO98App::EndWaitCursor() {
  if (!g_waiting) return;
  g_waiting = false;
  QApplication::restoreOverrideCursor();
}

bool CPELO98App::IsWaitCursor() { return g_waiting; }

}  // namespace koru::app
