// Web and mail addresses go to the system's programs; when none takes one,
// the user is told rather than left clicking at nothing.
#pragma once

#include <QUrl>

namespace koru::app {

// True when a program took URL; false after telling the user.
bool OpenExternalLink(const QUrl& url);

// Addresses the document pane leaves to other programs: everything but its
// own pages (local files, inline data, blank pages).
bool IsExternalLink(const QUrl& url);

}  // namespace koru::app
