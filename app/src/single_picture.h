// A background picture read from a BMP file next to the executable, drawn at
// its natural size or stretched, optionally with one colour transparent.
// The file is checked as the original picture loader did (file header, "BM"
// signature, complete contents, information or core header) before the
// pixels are decoded, so a damaged file leaves the picture unloaded.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QString>

class QPainter;

namespace koru::app {

class CSinglePicture {
 public:
  bool Load(const QString& path);
  // As Load; pixels of COLOUR are drawn transparent.
  bool LoadTransparent(const QString& path, QColor colour);
  void SetStretch(bool stretch) { m_bStretch = stretch; }
  // Draws into TARGET (the whole of it when stretching, else at its top-left
  // corner at the picture's size). False when nothing is loaded.
  bool Draw(QPainter& painter, const QRect& target);
  void Free();

  bool IsLoaded() const { return !m_bitmap.isNull(); }
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  int GetColorTableSize() const { return m_nColorTableSize; }

 private:
  QPixmap m_bitmap;
  QColor m_crTransparent;
  int m_nColorTableSize = 0;
  int m_nWidth = 0;
  int m_nHeight = 0;
  bool m_bStretch = false;
  bool m_bMaskNeeded = false;
};

}  // namespace koru::app
