/*
 * Builds and shows the reader's user messages, all under one caption. Each Show… call has a text
 * builder or inline text, so the wording can be produced without a message box.
 */
#include "reader_messages.h"

#include "koru/platform/message.h"

namespace koru::app {
namespace {

constexpr const char* kCaption = "KORU98";

void show(const QString& text, platform::MessageIcon icon) {
  platform::show_message(text.toStdString(), kCaption, icon);
}

QString shown(const QUrl& url) {
  // Local files show as plain paths; other addresses show without any password.
  return url.isLocalFile() ? url.toLocalFile() : url.toDisplayString(QUrl::RemovePassword);
}

}  // namespace

QString QuerySyntaxErrorText(const QString& field, const QString& query, std::uint16_t code,
                             const std::string& meaning) {
  // The two-argument arg fills %1 and %2 in one pass; the following calls fill %3 with the code,
  // then %4 with the meaning.
  return QStringLiteral("The search in the field \u201C%1\u201D cannot run:\n\n%2\n\nQuery error %3: %4.\n\n"
                        "Correct the query and search again.")
      .arg(field, query)
      .arg(code)
      .arg(QString::fromStdString(meaning));
}

void ShowQuerySyntaxError(const QString& field, const QString& query, std::uint16_t code,
                          const std::string& meaning) {
  show(QuerySyntaxErrorText(field, query, code, meaning), platform::MessageIcon::kWarning);
}

QString PaperProblemText(const QString& file, PaperProblem problem) {
  // An empty file name is shown as "(no file)"; kNotInList and kNoFile do not use the name.
  const QString name = file.isEmpty() ? QStringLiteral("(no file)") : file;
  switch (problem) {
    case PaperProblem::kNotInList:
      return QStringLiteral("This paper is no longer in the result list.");
    case PaperProblem::kNoFile:
      return QStringLiteral("The textbase names no file for this paper.");
    case PaperProblem::kNotFound:
      return QStringLiteral("The paper cannot be opened: %1 was not found.").arg(name);
    case PaperProblem::kNotAFile:
      return QStringLiteral("The paper cannot be opened: %1 is not a file.").arg(name);
    case PaperProblem::kUnreadable:
      return QStringLiteral("The paper cannot be opened: access to %1 was denied.").arg(name);
    case PaperProblem::kNotParsed:
      return QStringLiteral("The paper cannot be opened: %1 could not be read as a document.").arg(name);
  }
  // Reached only for a value outside the enumerators listed above.
  return QStringLiteral("The paper cannot be opened: %1.").arg(name);
}

void ShowPaperProblem(const QString& file, PaperProblem problem) {
  show(PaperProblemText(file, problem), platform::MessageIcon::kWarning);
}

void ShowPageLoadFailed(const QUrl& url, const QString& error) {
  // The reason is added in parentheses only when one is given, e.g. "The page X could not be
  // loaded (timeout)."
  const QString why = error.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(error);
  show(QStringLiteral("The page %1 could not be loaded%2.").arg(shown(url), why), platform::MessageIcon::kWarning);
}

void ShowRendererStopped(const QUrl& url, bool crashed) {
  // The first word depends on whether the renderer crashed or was stopped; both cases say the page
  // is shown again.
  show(QStringLiteral("The web view %1 while it showed %2. The page is shown again; "
                      "the reader can be used as before.")
           .arg(crashed ? QStringLiteral("crashed") : QStringLiteral("was stopped"), shown(url)),
       platform::MessageIcon::kWarning);
}

void ShowLinkCannotOpen(const QUrl& url) {
  // Always shows the address in display form, even for a local file, with any password removed.
  show(QStringLiteral("The link %1 cannot be opened: no program on this computer opens it.")
           .arg(url.toDisplayString(QUrl::RemovePassword)),
       platform::MessageIcon::kWarning);
}

void ShowSaveFailed(const QString& path, const QString& why) {
  show(QStringLiteral("The paper could not be saved to %1: %2.").arg(path, why), platform::MessageIcon::kWarning);
}

QString EngineDamageText(int code, const std::string& file, const std::string& meaning) {
  QString text = QStringLiteral("The textbase is damaged");
  // Example: file "a.dat", code 5, meaning "bad" gives "The textbase is damaged: the file a.dat
  // cannot be used (error 5: bad)." followed by the advice.
  if (!file.empty()) text += QStringLiteral(": the file %1 cannot be used").arg(QString::fromStdString(file));
  // A code of zero adds no parenthesis, so the meaning is shown only together with a nonzero code.
  if (code != 0) {
    text += QStringLiteral(" (error %1").arg(code);
    if (!meaning.empty()) text += QStringLiteral(": %1").arg(QString::fromStdString(meaning));
    text += QLatin1Char(')');
  }
  return text + QStringLiteral(".\n\nSearches may miss papers. Install or index the textbase again.");
}

void ShowEngineDamage(int code, const std::string& file, const std::string& meaning) {
  show(EngineDamageText(code, file, meaning), platform::MessageIcon::kError);
}

}  // namespace koru::app
