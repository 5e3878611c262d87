/*
 * Converts between picture and client coordinates. Points are shifted by half the client size less
 * half the picture, rectangles keep their width and height, and hit tests scan the areas in order.
 */
#include "picture_layout.h"

namespace koru::app {

QPoint PictureToClient(QPoint picture, QSize client) {
  // Example on an 800 x 600 client: (164, 160) becomes (164 + 400 - 320, 160 + 300 - 240) = (244,
  // 220). Integer division drops the odd pixel of an odd width.
  return {picture.x() + client.width() / 2 - kPictureWidth / 2,
          picture.y() + client.height() / 2 - kPictureHeight / 2};
}

QRect PictureToClient(const PictureRect& rect, QSize client) {
  const QPoint topLeft = PictureToClient(QPoint(rect.left, rect.top), client);
  return {topLeft, QSize(rect.right - rect.left, rect.bottom - rect.top)};
}

bool Contains(const PictureRect& rect, QSize client, QPoint point) {
  const QPoint p = point - PictureToClient(QPoint(0, 0), client);
  // Half-open test: a point on the right or bottom edge is outside.
  return p.x() >= rect.left && p.x() < rect.right && p.y() >= rect.top && p.y() < rect.bottom;
}

int HitTest(const std::vector<HotArea>& areas, QSize client, QPoint point) {
  for (std::size_t i = 0; i < areas.size(); ++i)
    if (Contains(areas[i].rect, client, point)) return static_cast<int>(i);
  return -1;
}

}  // namespace koru::app
