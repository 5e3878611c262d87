// The result list: a count line above the numbered titles of the documents
// the last search found; a double click opens a document in the pane.
#pragma once

#include <QFont>

#include "view.h"

class QListWidget;

namespace koru::app {

class CResultsView : public CView {
  Q_OBJECT

 public:
  CResultsView(CMainFrame* frame, CPELO98Doc* document, int id);

  void OnUpdate() override;
  QListWidget* GetListBox() const { return m_wndList; }
  // Opens the selected line's document (the double-click action).
  void OnOpen();

  static constexpr int kListBoxId = 39235;
  static constexpr int kCountLineHeight = 30;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QFont m_font;
  QListWidget* m_wndList;
};

}  // namespace koru::app
