/*
 * Picks the save format from the dialog's filter or the path's suffix, completes the suffix and
 * writes the highlighted HTML copy, filling why with the reason whenever it returns false.
 */
#include "paper_save.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace koru::app {
namespace {
const QString kHtmlFilter = QStringLiteral("Web page (*.html *.htm)");
const QString kPdfFilter = QStringLiteral("PDF document (*.pdf)");
}  // namespace

// Qt separates dialog filters with ";;"; HTML comes first, so it is the dialog's default.
QString SaveFilters() { return kHtmlFilter + QStringLiteral(";;") + kPdfFilter; }

SaveFormat SaveFormatOf(const QString& path, const QString& filter) {
  if (filter == kPdfFilter) return SaveFormat::kPdf;
  if (filter == kHtmlFilter) return SaveFormat::kHtml;
  // Neither filter matched: the suffix decides case-insensitively, so "paper.PDF" is PDF and
  // "paper.txt" or a bare name is HTML.
  return QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0 ? SaveFormat::kPdf
                                                                                        : SaveFormat::kHtml;
}

QString WithSuffix(const QString& path, SaveFormat format) {
  // A path with any suffix keeps it, even one that disagrees with the format: "a.txt" stays
  // "a.txt".
  if (!QFileInfo(path).suffix().isEmpty()) return path;
  return path + (format == SaveFormat::kPdf ? QStringLiteral(".pdf") : QStringLiteral(".html"));
}

bool SaveHtmlCopy(const QString& copy, const QString& path, QString& why) {
  QFile in(copy);
  if (!in.open(QIODevice::ReadOnly)) {
    why = QStringLiteral("the highlighted copy cannot be read (%1)").arg(in.errorString());
    return false;
  }
  const QByteArray bytes = in.readAll();
  // readAll alone cannot show a failed read, so the device error is checked after it.
  if (in.error() != QFileDevice::NoError) {
    why = QStringLiteral("the highlighted copy cannot be read (%1)").arg(in.errorString());
    return false;
  }
  // Written beside the target and renamed over it: a failure leaves no half file.
  QSaveFile out(path);
  // A short write or a failed commit discards the temporary file and keeps any existing target.
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
    why = out.errorString();
    return false;
  }
  return true;
}

}  // namespace koru::app
