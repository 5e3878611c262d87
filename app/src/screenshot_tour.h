// A scripted walk through the four views that saves a picture of each:
// opening view, search form, result list (after searching for a word), the
// document pane with the first result at its second hit, and the message a
// query with a syntax error brings. Used by tests and for the pictures of
// the documentation; ends with an exit code.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace koru::app {

class CMainFrame;

class CScreenshotTour : public QObject {
  Q_OBJECT

 public:
  CScreenshotTour(CMainFrame* frame, const QString& folder, const QString& query);
  void Start();

  // Saves the frame as FILE in the folder; false when it cannot. With
  // WITH_DIALOGS the screen around the frame is taken, windows above it
  // included.
  bool Save(const QString& file, bool withDialogs = false);

 signals:
  // 0 when all the pictures were saved.
  void finished(int exitCode);

 private:
  void Step();
  void Fail(const QString& why);

  CMainFrame* m_pFrame;
  QDir m_folder;
  QString m_strQuery;
  QTimer m_timer;
  QElapsedTimer m_clock;
  int m_nStep = 0;
  QPointer<QWidget> m_pMessage;  // the message box on the screen
};

}  // namespace koru::app
