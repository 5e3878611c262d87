// A push button drawn from two pictures, one for up and one for pressed,
// sized to its pictures.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace koru::app {

class CPictureButton : public QAbstractButton {
  Q_OBJECT

 public:
  CPictureButton(const QString& text, const QString& up, const QString& down, QWidget* parent);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap m_up;
  QPixmap m_down;
};

}  // namespace koru::app
