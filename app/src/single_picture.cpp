/*
 * Checks a BMP file's headers itself, records its size and colour-table length, and lets QImage
 * decode the pixels into a pixmap; a transparent colour becomes a mask at the first Draw after it
 * is set.
 */
#include "single_picture.h"

#include <QBitmap>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtEndian>
#include <cstdlib>

namespace koru::app {
namespace {

constexpr qint64 kFileHeaderSize = 14;
constexpr quint32 kInfoHeaderSize = 40;
constexpr quint32 kCoreHeaderSize = 12;

template <class T>
T read_le(const QByteArray& data, int offset) {
  return qFromLittleEndian<T>(data.constData() + offset);
}

}  // namespace

bool CSinglePicture::Load(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  Free();
  const qint64 length = file.size();
  const QByteArray header = file.read(kFileHeaderSize);
  // Needs more than the 14-byte file header, a full read of it, and the BMP signature in its first
  // two bytes.
  if (length <= kFileHeaderSize || header.size() != kFileHeaderSize ||
      read_le<quint16>(header, 0) != 0x4D42)
    return false;
  const QByteArray block = file.read(length - kFileHeaderSize);
  // The rest must arrive whole and hold at least the 4-byte header size.
  if (block.size() < length - kFileHeaderSize || block.size() < 4) return false;

  const quint32 headerSize = read_le<quint32>(block, 0);
  int bitCount = 0;
  quint32 usedColours = 0;
  int entrySize = 4;
  // Information headers store signed 32-bit width and height (a negative height marks top-down
  // rows, hence abs); 12-byte core headers store 16-bit sizes and 3-byte colour entries.
  if (headerSize >= kInfoHeaderSize && block.size() >= static_cast<int>(kInfoHeaderSize)) {
    m_nWidth = std::abs(read_le<qint32>(block, 4));
    m_nHeight = std::abs(read_le<qint32>(block, 8));
    bitCount = read_le<quint16>(block, 14);
    usedColours = read_le<quint32>(block, 32);
  } else if (headerSize == kCoreHeaderSize && block.size() >= static_cast<int>(kCoreHeaderSize)) {
    m_nWidth = read_le<quint16>(block, 4);
    m_nHeight = read_le<quint16>(block, 6);
    bitCount = read_le<quint16>(block, 10);
    entrySize = 3;
  } else {
    return false;
  }
  int colours = 0;
  // Example: 8 bits and no used-colour count give 256 entries times 4 bytes, 1024; counts above
  // 256 are ignored.
  if (usedColours != 0 && usedColours <= 256)
    colours = static_cast<int>(usedColours);
  else if (bitCount == 1 || bitCount == 4 || bitCount == 8)
    colours = 1 << bitCount;
  m_nColorTableSize = colours * entrySize;

  QImage image;
  // On a decode failure the header values are cleared again.
  if (!image.loadFromData(header + block, "BMP")) {
    m_nWidth = m_nHeight = m_nColorTableSize = 0;
    return false;
  }
  m_bitmap = QPixmap::fromImage(image);
  m_bMaskNeeded = false;
  return !m_bitmap.isNull();
}

bool CSinglePicture::LoadTransparent(const QString& path, QColor colour) {
  const bool loaded = Load(path);
  // Set after Load, which clears the flag, so the next Draw of a loaded picture builds the mask.
  m_crTransparent = colour;
  m_bMaskNeeded = true;
  return loaded;
}

bool CSinglePicture::Draw(QPainter& painter, const QRect& target) {
  if (m_bitmap.isNull()) return false;
  if (m_bMaskNeeded) {
    m_bitmap.setMask(m_bitmap.createMaskFromColor(m_crTransparent, Qt::MaskInColor));
    m_bMaskNeeded = false;
  }
  const QRect destination = m_bStretch ? target : QRect(target.topLeft(), m_bitmap.size());
  painter.drawPixmap(destination, m_bitmap);
  return true;
}

void CSinglePicture::Free() {
  m_bitmap = QPixmap();
  m_nWidth = m_nHeight = m_nColorTableSize = 0;
}

}  // namespace koru::app
