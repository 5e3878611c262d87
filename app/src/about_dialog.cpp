#include "about_dialog.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace koru::app {
namespace {

// Dialog units: a quarter of the average character width across, an eighth
// of the character height down.
QRect dialog_units(const QFontMetrics& metrics, int x, int y, int w, int h) {
  const double bx = metrics.averageCharWidth() / 4.0;
  const double by = metrics.height() / 8.0;
  return QRect(qRound(x * bx), qRound(y * by), qRound(w * bx), qRound(h * by));
}

// LABEL at its place in dialog units, widened to its text when the font
// is wider than the one the layout was drawn for.
void place(QLabel* label, const QRect& units) {
  QRect r = units;
  const QSize text = label->sizeHint();
  r.setWidth(std::max(r.width(), text.width()));
  r.setHeight(std::max(r.height(), text.height()));
  label->setGeometry(r);
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About PELO98"));
  const QFontMetrics metrics(font());
  const QRect client = dialog_units(metrics, 0, 0, 217, 55);

  auto* icon = new QLabel(this);
  icon->setPixmap(QPixmap(QStringLiteral(":/koru98.png"))
                      .scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  icon->setGeometry(QRect(dialog_units(metrics, 11, 17, 0, 0).topLeft(), QSize(32, 32)));

  auto* version = new QLabel(QStringLiteral("KORU98 Version 1.0"), this);
  version->setObjectName(QStringLiteral("version"));
  place(version, dialog_units(metrics, 40, 10, 119, 8));
  auto* maker = new QLabel(QStringLiteral("Copyright \u00A9 1998 Fernleaf Digital Publishing"), this);
  maker->setObjectName(QStringLiteral("maker"));
  place(maker, dialog_units(metrics, 40, 25, 147, 8));

  // The button keeps its place to the right of the texts, moved out when a
  // text reaches into it.
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  QRect button = dialog_units(metrics, 178, 7, 32, 14);
  const int gap = dialog_units(metrics, 0, 0, 7, 0).width();
  const int textRight = std::max(version->geometry().right(), maker->geometry().right());
  if (button.left() < textRight + gap) button.moveLeft(textRight + gap);
  button.setWidth(std::max(button.width(), ok->sizeHint().width()));
  ok->setGeometry(button);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  const int right = std::max(client.width(), button.right() + gap);
  const int bottom = std::max({client.height(), maker->geometry().bottom() + gap, button.bottom() + gap});
  setFixedSize(right, bottom);
}

}  // namespace koru::app
