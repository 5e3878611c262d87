/*
 * Searches the text of a web view as it is typed. Typing, the two arrow buttons and Enter or
 * Shift+Enter in the field all call Find. Find asks the view asynchronously and, when the answer
 * comes, writes "active of count" into the result label and emits found. Escape and the close
 * button hide the bar and clear the page's search marks. The bar starts hidden and is shown by
 * Open.
 */
#include "find_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace koru::app {

CFindBar::CFindBar(QWebEngineView* view, QWidget* parent)
    : QWidget(parent), m_pView(view), m_edit(new QLineEdit(this)), m_result(new QLabel(this)) {
  setObjectName(QStringLiteral("findBar"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 3, 6, 3);
  auto* label = new QLabel(QStringLiteral("Find:"), this);
  label->setBuddy(m_edit);
  m_edit->setObjectName(QStringLiteral("findText"));
  m_edit->setPlaceholderText(QStringLiteral("Text in this page"));
  m_edit->setClearButtonEnabled(true);
  m_edit->installEventFilter(this);
  // Helper for the three flat, auto-raised tool buttons that differ only in text and tooltip.
  auto button = [this](const QString& text, const QString& tip) {
    auto* b = new QToolButton(this);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
  };
  QToolButton* previous = button(QStringLiteral("\u25B2"), QStringLiteral("Previous match (Shift+Enter)"));
  QToolButton* next = button(QStringLiteral("\u25BC"), QStringLiteral("Next match (Enter)"));
  QToolButton* close = button(QStringLiteral("\u2715"), QStringLiteral("Close the find bar (Esc)"));
  layout->addWidget(label);
  layout->addWidget(m_edit, 1);
  layout->addWidget(previous);
  layout->addWidget(next);
  layout->addWidget(m_result);
  layout->addWidget(close);
  // Each change of the text searches forward again, so the count follows the typing.
  connect(m_edit, &QLineEdit::textChanged, this, [this] { Find(false); });
  connect(previous, &QToolButton::clicked, this, [this] { Find(true); });
  connect(next, &QToolButton::clicked, this, [this] { Find(false); });
  connect(close, &QToolButton::clicked, this, &CFindBar::Close);
  hide();
}

void CFindBar::Open() {
  show();
  m_edit->setFocus(Qt::ShortcutFocusReason);
  m_edit->selectAll();
  // Reopening with text already in the field repeats the search, so the count matches the page now
  // shown.
  if (!m_edit->text().isEmpty()) Find(false);
}

void CFindBar::Close() {
  hide();
  m_result->clear();
  m_pView->findText(QString());  // an empty search clears the marks
  m_pView->setFocus();
}

void CFindBar::Find(bool backward) {
  const QString text = m_edit->text();
  // Empty text is not searched: it clears the page's marks and the count instead.
  if (text.isEmpty()) {
    m_pView->findText(QString());
    m_result->clear();
    return;
  }
  QWebEnginePage::FindFlags flags;
  if (backward) flags |= QWebEnginePage::FindBackward;
  // The result arrives asynchronously; the QPointer ignores it if the bar has been destroyed.
  QPointer<CFindBar> self(this);
  m_pView->findText(text, flags, [self](const QWebEngineFindTextResult& result) {
    if (self.isNull()) return;
    const int count = result.numberOfMatches();
    // Example: 7 matches with the third active gives "3 of 7"; no matches gives "Not found".
    self->m_result->setText(count > 0 ? QStringLiteral("%1 of %2").arg(result.activeMatch()).arg(count)
                                      : QStringLiteral("Not found"));
    emit self->found(result.activeMatch(), count);
  });
}

QString CFindBar::GetResultText() const { return m_result->text(); }

// Only key presses in the field are handled. Escape, Enter and Shift+Enter are consumed; every
// other event goes on as usual.
bool CFindBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_edit && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      Close();
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      Find((key->modifiers() & Qt::ShiftModifier) != 0);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace koru::app
