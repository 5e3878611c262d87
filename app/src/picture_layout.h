// The 640 x 480 picture coordinate system of the search form and the opening
// view: the picture is centred in the client area, and every control and hot
// area has a fixed rectangle in picture coordinates.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QUrl>
#include <vector>

namespace koru::app {

inline constexpr int kPictureWidth = 640;
inline constexpr int kPictureHeight = 480;

// Left, top, right, bottom; right and bottom exclusive, as the pictures'
// rectangles are given.
struct PictureRect {
  int left;
  int top;
  int right;
  int bottom;
};

// Picture point (x, y) on a client area of W x H: (x + W div 2 - 320,
// y + H div 2 - 240); negative results are kept.
QPoint PictureToClient(QPoint picture, QSize client);
QRect PictureToClient(const PictureRect& rect, QSize client);
bool Contains(const PictureRect& rect, QSize client, QPoint point);

// A hot area opens an address in the system's default program or posts a
// command to the frame (command 0: an address).
struct HotArea {
  PictureRect rect;
  QUrl url;
  int command = 0;
};

// Index of the first area containing POINT (client coordinates), or -1.
int HitTest(const std::vector<HotArea>& areas, QSize client, QPoint point);

}  // namespace koru::app
