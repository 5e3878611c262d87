// The About box: icon, program version and the publisher's line.
#pragma once

#include <QDialog>

namespace koru::app {

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace koru::app
