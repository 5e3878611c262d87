/*
 * Cover view: paints the opening picture and maps mouse positions to the static hot-area table
 * through HitTest. A left click in an area either posts a frame command or opens an external
 * address, and hovering over an area shows a pointing hand. The first update registers the view
 * with the frame.
 */
#include "first_view.h"

#include <QMouseEvent>
#include <QPainter>

#include "command_ids.h"
#include "hot_links.h"
#include "link_opener.h"
#include "koru/platform/fs.h"
#include "main_frame.h"

namespace koru::app {

CFirstView::CFirstView(CMainFrame* frame, CPELO98Doc* document, int id) : CView(frame, document, id) {
  // Mouse tracking sends moves without a pressed button, so the cursor can change on hover.
  setMouseTracking(true);
}

// Built once on first use: the link addresses are read from the settings only at that time. An
// area has either a command or an address; a command of 0 means the address is used.
const std::vector<HotArea>& CFirstView::HotAreas() {
  static const std::vector<HotArea> areas = {
      {{108, 420, 265, 489}, HotLinkUrl(HotLink::kPublisher)},
      {{6, 406, 97, 471}, HotLinkUrl(HotLink::kUniversity)},
      {{442, 245, 583, 272}, QUrl(), ID_HELP_PREFACE},
      {{442, 312, 583, 339}, QUrl(), ID_TABLE_OF_CONTENTS},
      {{442, 279, 583, 306}, QUrl(), ID_HELP_REVIEWERS},
  };
  return areas;
}

void CFirstView::OnInitialUpdate() { GetFrame()->SetFirstView(this); }

void CFirstView::paintEvent(QPaintEvent*) {
  // The picture is loaded lazily on the first paint, from the executable's folder, and drawn
  // unstretched.
  if (!m_picture.IsLoaded()) {
    m_picture.Load(QString::fromStdString(platform::executable_dir()) + QStringLiteral("/Open.bmp"));
    m_picture.SetStretch(false);
  }
  QPainter painter(this);
  m_picture.Draw(painter, QRect(PictureToClient(QPoint(0, 0), size()), QSize(kPictureWidth, kPictureHeight)));
}

void CFirstView::mousePressEvent(QMouseEvent* event) {
  // Only the left button selects an area; other buttons, and clicks outside every area, go to the
  // base class.
  const int hit = event->button() == Qt::LeftButton
                      ? HitTest(HotAreas(), size(), event->position().toPoint())
                      : -1;
  if (hit < 0) {
    CView::mousePressEvent(event);
    return;
  }
  const HotArea& area = HotAreas()[static_cast<std::size_t>(hit)];
  if (area.command != 0)
    GetFrame()->PostCommand(area.command);
  else
    OpenExternalLink(area.url);
}

void CFirstView::mouseMoveEvent(QMouseEvent* event) {
  if (HitTest(HotAreas(), size(), event->position().toPoint()) >= 0)
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
  CView::mouseMoveEvent(event);
}

}  // namespace koru::app
