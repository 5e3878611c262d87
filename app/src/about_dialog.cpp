#include "about_dialog.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

namespace koru::app {
namespace {

// Dialog units: a quarter of the average character width across, an eighth
// of the character height down.
QRect dialog_units(const QFontMetrics& metrics, int x, int y, int w, int h) {
  const double bx = metrics.averageCharWidth() / 4.0;
  const double by = metrics.height() / 8.0;
  return QRect(qRound(x * bx), qRound(y * by), qRound(w * bx), qRound(h * by));
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About PELO98"));
  const QFontMetrics metrics(font());
  setFixedSize(dialog_units(metrics, 0, 0, 217, 55).size());

  auto* icon = new QLabel(this);
  icon->setPixmap(QPixmap(QStringLiteral(":/koru98.png"))
                      .scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  icon->setGeometry(QRect(dialog_units(metrics, 11, 17, 0, 0).topLeft(), QSize(32, 32)));

  auto* version = new QLabel(QStringLiteral("KORU98 Version 1.0"), this);
  version->setGeometry(dialog_units(metrics, 40, 10, 119, 8));
  auto* maker = new QLabel(QStringLiteral("Copyright \u00A9 1998 Fernleaf Digital Publishing"), this);
  maker->setGeometry(dialog_units(metrics, 40, 25, 147, 8));

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  ok->setGeometry(dialog_units(metrics, 178, 7, 32, 14));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace koru::app
