// A scripted walk through the four views that saves a picture of each:
// opening view, search form, result list (after searching for a word) and
// the document pane with the first result. Used by tests and for the
// pictures of the documentation; ends with an exit code.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

namespace koru::app {

class CMainFrame;

class CScreenshotTour : public QObject {
  Q_OBJECT

 public:
  CScreenshotTour(CMainFrame* frame, const QString& folder, const QString& query);
  void Start();

  // Saves the frame as FILE in the folder; false when it cannot.
  bool Save(const QString& file);

 signals:
  // 0 when all four pictures were saved.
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
};

}  // namespace koru::app
