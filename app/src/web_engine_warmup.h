// Starting the web engine (its processes, its profile, its drawing) takes
// seconds the first time; the program does it while the reader looks at the
// opening view, so that the first paper opens as fast as the next ones.
#pragma once

class QObject;

namespace koru::app {

// Queues the start of the web engine behind the events already waiting (the
// first paint of the opening view among them). The page it makes belongs to
// PARENT.
void WarmUpWebEngine(QObject* parent);

}  // namespace koru::app
