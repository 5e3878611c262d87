// Saving the highlighted paper the pane shows (Ctrl+S): as HTML, the
// highlighted copy itself, or as PDF, printed by the web view.
#pragma once

#include <QString>

namespace koru::app {

enum class SaveFormat { kHtml, kPdf };

// The save dialog's filters, HTML first.
QString SaveFilters();
// The format the user chose: by FILTER, or by the name's ending when the
// filter says nothing.
SaveFormat SaveFormatOf(const QString& path, const QString& filter);
// PATH with the format's ending when it has none.
QString WithSuffix(const QString& path, SaveFormat format);

// Copies the highlighted copy COPY to PATH, whole or not at all. False with
// WHY in words when it cannot.
bool SaveHtmlCopy(const QString& copy, const QString& path, QString& why);

}  // namespace koru::app
