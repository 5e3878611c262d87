// The result list: a count line above the numbered titles of the documents
// the last search found; a double click, Return or Enter opens a document in
// the pane. Coming back to the same list finds it as it was left (selection
// and scroll position), with the papers already opened marked.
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
  // Shows which lines' papers have been opened in this search.
  void MarkOpened();

  static constexpr int kListBoxId = 39235;
  static constexpr int kCountLineHeight = 30;
  // Item data: true on the lines whose paper has been opened.
  static constexpr int kOpenedRole = Qt::UserRole + 1;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QFont m_font;
  QListWidget* m_wndList;
  int m_nFilledSerial = -1;  // the document's search the list shows
  int m_hFilledList = 0;     // and the service's list handle then
};

}  // namespace koru::app
