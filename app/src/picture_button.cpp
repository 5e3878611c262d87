/*
 * A button that paints its up or pressed picture and falls back to a framed caption when the
 * pictures are missing. Its size follows the up picture.
 */
#include "picture_button.h"

#include <QPainter>

namespace koru::app {

CPictureButton::CPictureButton(const QString& text, const QString& up, const QString& down,
                               QWidget* parent)
    : QAbstractButton(parent), m_up(up), m_down(down) {
  setText(text);
  setFocusPolicy(Qt::NoFocus);
  // Sized at once, so layout code that reads size() gets the picture's size, or 96 x 34 without an
  // up picture.
  resize(sizeHint());
}

QSize CPictureButton::sizeHint() const {
  return m_up.isNull() ? QSize(96, 34) : m_up.size();
}

void CPictureButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Pressed shows the down picture only when it loaded; otherwise the up picture stays.
  const QPixmap& picture = isDown() && !m_down.isNull() ? m_down : m_up;
  if (!picture.isNull()) {
    painter.drawPixmap(0, 0, picture);
    return;
  }
  // Without its pictures the button still shows what it does.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace koru::app
