/*
 * Opens addresses with the system's programs, telling the user when none takes one, and tells such
 * addresses from the document pane's own by scheme.
 */
#include "link_opener.h"

#include <QDesktopServices>

#include "reader_messages.h"

namespace koru::app {

bool OpenExternalLink(const QUrl& url) {
  if (url.isValid() && QDesktopServices::openUrl(url)) return true;
  ShowLinkCannotOpen(url);
  return false;
}

bool IsExternalLink(const QUrl& url) {
  // The scheme is compared in lower case, so "FILE:" counts as local; an address with no scheme,
  // such as a relative link, stays in the pane.
  const QString scheme = url.scheme().toLower();
  return !(scheme.isEmpty() || scheme == QLatin1String("file") || scheme == QLatin1String("data") ||
           scheme == QLatin1String("about") || scheme == QLatin1String("qrc"));
}

}  // namespace koru::app
