// The page object of the document pane's web view. Links to other programs'
// addresses (web sites, mail) leave the pane for the system's programs, so
// the pane keeps showing the publication; local pages load in the pane.
#pragma once

#include <QWebEnginePage>

namespace koru::app {

class CReaderPage : public QWebEnginePage {
  Q_OBJECT

 public:
  explicit CReaderPage(QObject* parent);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};

}  // namespace koru::app
