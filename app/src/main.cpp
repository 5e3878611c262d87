// The KORU98 reader.
//
//   koru98 [--settings FILE] [--config FILE] [--screenshot-dir DIR [--screenshot-query WORD]]
//
// --settings names the settings file (else KORU98_SETTINGS, then the usual
// places). --config opens the textbase of that index configuration in place
// of the settings' ConfigFile, for this run. --screenshot-dir walks through
// the four views and a faulty query's message, saves a PNG of each into DIR
// and ends; other messages then go to standard error, and the window's
// remembered size is not used.
#include <QApplication>
#include <QMessageBox>
#include <cstring>
#include <string>

#include "koru/platform/message.h"
#include "koru/platform/settings.h"
#include "koru/search/textbase_connection.h"
#include "main_frame.h"
#include "pelo98_app.h"
#include "screenshot_tour.h"
#include "web_engine_warmup.h"

namespace {

struct Options {
  std::string configFile;
  QString screenshotDir;
  QString screenshotQuery = QStringLiteral("management");
};

// Our options are taken out; the rest is left to Qt and the web engine.
Options take_options(int& argc, char** argv) {
  Options options;
  int out = 1;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--settings") == 0 && hasValue) {
      koru::platform::settings_set_override(argv[++i]);
    } else if (std::strcmp(argv[i], "--config") == 0 && hasValue) {
      options.configFile = argv[++i];
    } else if (std::strcmp(argv[i], "--screenshot-dir") == 0 && hasValue) {
      options.screenshotDir = QString::fromLocal8Bit(argv[++i]);
    } else if (std::strcmp(argv[i], "--screenshot-query") == 0 && hasValue) {
      options.screenshotQuery = QString::fromLocal8Bit(argv[++i]);
    } else {
      argv[out++] = argv[i];
    }
  }
  argc = out;
  argv[argc] = nullptr;
  return options;
}

QMessageBox::Icon box_icon(koru::platform::MessageIcon icon) {
  switch (icon) {
    case koru::platform::MessageIcon::kInformation:
      return QMessageBox::Information;
    case koru::platform::MessageIcon::kWarning:
      return QMessageBox::Warning;
    case koru::platform::MessageIcon::kError:
      return QMessageBox::Critical;
    case koru::platform::MessageIcon::kNone:
      break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = take_options(argc, argv);
  // The web view shares its rendering context with the widgets.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("KORU98"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/koru98.png")));

  const bool touring = !options.screenshotDir.isEmpty();
  if (!touring) {
    koru::platform::set_message_hook(
        [](const std::string& text, const std::string& caption, koru::platform::MessageIcon icon) {
          QMessageBox box(box_icon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                          QMessageBox::Ok, QApplication::activeWindow());
          box.exec();
        });
  }

  // The application finds the connection open and keeps it.
  if (!options.configFile.empty() &&
      koru::search::textbase_connection().open_config(options.configFile) == 0) {
    koru::platform::show_message("Error occured while database initializing!", "KORU98",
                                 koru::platform::MessageIcon::kError);
    return 1;
  }
  koru::app::CPELO98App theApp;
  // Pictures are taken of a window of the usual size, whatever the user left.
  theApp.SetRemembersWindow(!touring);
  if (!theApp.InitInstance()) return 1;

  koru::app::WarmUpWebEngine(theApp.GetMainFrame());

  int exitCode = 0;
  if (touring) {
    auto* tour = new koru::app::CScreenshotTour(theApp.GetMainFrame(), options.screenshotDir,
                                                options.screenshotQuery);
    QObject::connect(tour, &koru::app::CScreenshotTour::finished, &application, [&exitCode](int code) {
      exitCode = code;
      QApplication::exit(code);
    });
    tour->Start();
  }
  const int loopCode = QApplication::exec();
  return touring ? exitCode : loopCode;
}
