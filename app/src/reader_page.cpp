/*
 * Sends clicked main-frame links that IsExternalLink accepts to OpenExternalLink and cancels their
 * navigation; every other request goes to the base page.
 */
#include "reader_page.h"

#include "link_opener.h"

namespace koru::app {

CReaderPage::CReaderPage(QObject* parent) : QWebEnginePage(parent) {}

bool CReaderPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (type == NavigationTypeLinkClicked && isMainFrame && IsExternalLink(url)) {
    OpenExternalLink(url);
    return false;
  }
  return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

}  // namespace koru::app
