// Base of the four views that take turns in the frame's client area. A view
// may handle commands and give their enable rules; commands it does not
// handle go on to the frame, as command routing does in a document/view
// framework.
#pragma once

#include <optional>

#include <QWidget>

namespace koru::app {

class CMainFrame;
class CPELO98Doc;

class CView : public QWidget {
  Q_OBJECT

 public:
  CView(CMainFrame* frame, CPELO98Doc* document, int id);

  int GetDlgCtrlID() const { return m_nID; }
  void SetDlgCtrlID(int id) { m_nID = id; }
  CPELO98Doc* GetDocument() const { return m_pDocument; }
  CMainFrame* GetFrame() const { return m_pFrame; }

  // True when the view handled command ID.
  virtual bool OnCommand(int id);
  // The enable rule of ID when the view handles it; nullopt hands the
  // command on to the frame.
  virtual std::optional<bool> OnUpdateCommand(int id) const;

  // Called when the document asks its views to update, and once after the
  // view has been created.
  virtual void OnUpdate() {}
  virtual void OnInitialUpdate() {}

 signals:
  // State read by an enable rule has changed.
  void commandStateChanged();

 private:
  CMainFrame* m_pFrame;
  CPELO98Doc* m_pDocument;
  int m_nID;
};

}  // namespace koru::app
