// The opening view: the cover picture, with areas that open the preface,
// the table of contents and the reviewers page in the document pane, or two
// web sites in the system's browser.
#pragma once

#include <vector>

#include "picture_layout.h"
#include "single_picture.h"
#include "view.h"

namespace koru::app {

class CFirstView : public CView {
  Q_OBJECT

 public:
  CFirstView(CMainFrame* frame, CPELO98Doc* document, int id);

  void OnInitialUpdate() override;
  static const std::vector<HotArea>& HotAreas();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  CSinglePicture m_picture;
};

}  // namespace koru::app
