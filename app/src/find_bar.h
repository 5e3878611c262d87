// The find bar of the document pane (Ctrl+F): a field under the page that
// finds text in it as it is typed, with the next and previous match and the
// count of matches. Escape closes it and clears the marks of the search.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QWebEngineView;

namespace koru::app {

class CFindBar : public QWidget {
  Q_OBJECT

 public:
  CFindBar(QWebEngineView* view, QWidget* parent);

  // Shows the bar and gives its field the focus, its text selected.
  void Open();
  // Hides the bar, clears the page's marks and gives the page the focus.
  void Close();
  // Finds the field's text again, forward or BACKWARD.
  void Find(bool backward);

  QLineEdit* GetEdit() const { return m_edit; }
  // "3 of 7", "Not found" or empty.
  QString GetResultText() const;

 signals:
  // A search ended: the active match (1-based, 0 for none) and the count.
  void found(int active, int count);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWebEngineView* m_pView;
  QLineEdit* m_edit;
  QLabel* m_result;
};

}  // namespace koru::app
