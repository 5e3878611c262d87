// Picture coordinates, hot areas and the picture loader.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "first_view.h"
#include "pelo98_view.h"
#include "picture_layout.h"
#include "single_picture.h"
#include "temp_dir.h"

namespace koru::app {
namespace {

// A picture point moves by half of the client size minus 640x480. At 800x600 that is (80,60), so
// (164,160) becomes (244,220). At 801x601 the halves 161/2 and 121/2 round down to the same
// (80,60).
TEST(PictureLayout, PictureIsCentredInTheClientArea) {
  const struct {
    QSize client;
    QPoint picture;
    QPoint expected;
  } cases[] = {
      {{640, 480}, {442, 245}, {442, 245}},
      {{800, 600}, {164, 160}, {244, 220}},
      {{801, 601}, {0, 0}, {80, 60}},      // integer halves
      {{100, 100}, {0, 0}, {-270, -190}},  // negative positions are kept
  };
  for (const auto& c : cases) EXPECT_EQ(PictureToClient(c.picture, c.client), c.expected) << c.client.width();
  // Picture rectangles have exclusive right and bottom edges, while QRect's corner is inclusive,
  // so 583,272 becomes 582,271.
  EXPECT_EQ(PictureToClient(PictureRect{442, 245, 583, 272}, {640, 480}), QRect(QPoint(442, 245), QPoint(582, 271)));
}

// HitTest gives the index of the first area that contains the point, or -1 when none does.
TEST(PictureLayout, FirstAreaListedWinsAndEdgesAreExclusive) {
  const std::vector<HotArea> areas = {{{10, 10, 20, 20}, QUrl("https://a.example/")},
                                      {{15, 15, 30, 30}, QUrl("https://b.example/")}};
  const QSize client(640, 480);
  EXPECT_EQ(HitTest(areas, client, {16, 16}), 0);
  EXPECT_EQ(HitTest(areas, client, {20, 20}), 1);   // right and bottom belong outside the first
  EXPECT_EQ(HitTest(areas, client, {29, 29}), 1);
  EXPECT_EQ(HitTest(areas, client, {30, 30}), -1);
  EXPECT_EQ(HitTest(areas, client, {9, 10}), -1);
  // At 800x600 the point is shifted back by (80,60) to picture (16,16), which is inside area 0.
  EXPECT_EQ(HitTest(areas, QSize(800, 600), {16 + 80, 16 + 60}), 0);
}

TEST(PictureLayout, HotAreasOfBothPictures) {
  // A 640x480 client adds no offset, so these points are picture coordinates.
  const QSize client(640, 480);
  const struct {
    const std::vector<HotArea>* areas;
    QPoint point;
    int expected;
  } cases[] = {
      {&CPELO98View::HotAreas(), {502, 423}, 0},  // publisher
      {&CPELO98View::HotAreas(), {600, 380}, 1},  // demonstration page
      {&CPELO98View::HotAreas(), {550, 300}, 2},  // university
      {&CPELO98View::HotAreas(), {485, 268}, 3},  // school
      {&CPELO98View::HotAreas(), {493, 86}, 4},   // conference
      {&CPELO98View::HotAreas(), {25, 391}, 5},   // mail
      {&CPELO98View::HotAreas(), {300, 200}, -1},
      {&CFirstView::HotAreas(), {200, 479}, 0},
      {&CFirstView::HotAreas(), {50, 450}, 1},
      {&CFirstView::HotAreas(), {442, 245}, 2},
      {&CFirstView::HotAreas(), {582, 338}, 3},
      {&CFirstView::HotAreas(), {500, 290}, 4},
      {&CFirstView::HotAreas(), {500, 275}, -1},  // between Preface and Reviewers
  };
  for (const auto& c : cases) EXPECT_EQ(HitTest(*c.areas, client, c.point), c.expected) << c.point.x() << "," << c.point.y();
  // The mail area, at index 5, is a mailto URL whose query sets the subject.
  EXPECT_EQ(CPELO98View::HotAreas()[5].url.scheme(), QStringLiteral("mailto"));
  EXPECT_EQ(CPELO98View::HotAreas()[5].url.query(), QStringLiteral("subject=KORU98"));
}

TEST(SinglePicture, LoadsABitmapAndRefusesOtherFiles) {
  koru::testing::TempDir dir;
  QImage image(4, 3, QImage::Format_RGB888);
  image.fill(Qt::red);
  // The blue corner pixel marks the image origin, so the test can see where Draw placed it.
  image.setPixelColor(0, 0, Qt::blue);
  const QString good = QString::fromStdString((dir.path() / "good.bmp").string());
  ASSERT_TRUE(image.save(good, "BMP"));

  CSinglePicture picture;
  ASSERT_TRUE(picture.Load(good));
  EXPECT_EQ(picture.GetWidth(), 4);
  EXPECT_EQ(picture.GetHeight(), 3);
  QPixmap target(10, 10);
  target.fill(Qt::white);
  {
    QPainter painter(&target);
    // The 4x3 image is drawn from (2,2) at its natural size: pixel (2,2) is the blue origin, (5,4)
    // falls on image pixel (3,2), which is red, and x=6 lies past 2+4, so it stays white.
    EXPECT_TRUE(picture.Draw(painter, QRect(2, 2, 8, 8)));
  }
  const QImage drawn = target.toImage();
  EXPECT_EQ(drawn.pixelColor(2, 2), QColor(Qt::blue));
  EXPECT_EQ(drawn.pixelColor(5, 4), QColor(Qt::red));
  EXPECT_EQ(drawn.pixelColor(6, 2), QColor(Qt::white));  // natural size, not stretched

  const std::string bytes = koru::testing::read_file(good.toStdString());
  const struct {
    const char* name;
    std::string contents;
  } bad[] = {
      {"empty.bmp", ""},
      {"header.bmp", bytes.substr(0, 14)},
      {"png.bmp", "\x89PNG\r\n\x1a\n" + bytes.substr(8)},
      {"cut.bmp", bytes.substr(0, 30)},
  };
  for (const auto& b : bad) {
    const QString path = QString::fromStdString(dir.write(b.name, b.contents).string());
    EXPECT_FALSE(picture.Load(path)) << b.name;
    // A failed load also drops the picture loaded earlier, so nothing stays loaded.
    EXPECT_FALSE(picture.IsLoaded()) << b.name;
  }
  EXPECT_FALSE(picture.Load(QStringLiteral("/nonexistent/Search.bmp")));
  QPainter painter(&target);
  // With nothing loaded, Draw paints nothing and returns false.
  EXPECT_FALSE(picture.Draw(painter, QRect(0, 0, 10, 10)));
}

TEST(SinglePicture, TransparentColourLeavesTheBackground) {
  koru::testing::TempDir dir;
  QImage image(2, 1, QImage::Format_RGB888);
  image.setPixelColor(0, 0, Qt::green);
  image.setPixelColor(1, 0, Qt::blue);
  const QString path = QString::fromStdString((dir.path() / "t.bmp").string());
  ASSERT_TRUE(image.save(path, "BMP"));
  CSinglePicture picture;
  ASSERT_TRUE(picture.LoadTransparent(path, Qt::green));
  // Stretching scales the 2x1 image over the 4x2 target, so target pixel (3,1) comes from source
  // pixel 1, which is blue, while the green pixel leaves the white background showing.
  picture.SetStretch(true);
  QPixmap target(4, 2);
  target.fill(Qt::white);
  {
    QPainter painter(&target);
    EXPECT_TRUE(picture.Draw(painter, target.rect()));
  }
  const QImage drawn = target.toImage();
  EXPECT_EQ(drawn.pixelColor(0, 0), QColor(Qt::white));
  EXPECT_EQ(drawn.pixelColor(3, 1), QColor(Qt::blue));  // stretched over the target
}

}  // namespace
}  // namespace koru::app
