/*
 * Base defaults: no command is handled and every enable rule passes to the frame.
 */
#include "view.h"

namespace koru::app {

CView::CView(CMainFrame* frame, CPELO98Doc* document, int id)
    : m_pFrame(frame), m_pDocument(document), m_nID(id) {}

bool CView::OnCommand(int) { return false; }

std::optional<bool> CView::OnUpdateCommand(int) const { return std::nullopt; }

}  // namespace koru::app
