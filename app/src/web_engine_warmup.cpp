#include "web_engine_warmup.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>

namespace koru::app {

void WarmUpWebEngine(QObject* parent) {
  QPointer<QObject> owner(parent);
  // A short delay rather than none: the opening view gets painted first.
  QTimer::singleShot(100, parent, [owner] {
    if (owner.isNull()) return;
    auto* page = new QWebEnginePage(owner.data());
    page->load(QUrl(QStringLiteral("about:blank")));
  });
}

}  // namespace koru::app
