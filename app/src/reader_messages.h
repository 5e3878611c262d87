// The messages the reader shows when something goes wrong, and their texts.
// Every one goes through the platform message hook (a message box in the
// program, a recording hook in tests), captioned with the application title.
#pragma once

#include <QString>
#include <QUrl>
#include <cstdint>
#include <string>

namespace koru::app {

// A field of the search form holds a query the engine cannot read.
QString QuerySyntaxErrorText(const QString& field, const QString& query, std::uint16_t code,
                             const std::string& meaning);
void ShowQuerySyntaxError(const QString& field, const QString& query, std::uint16_t code,
                          const std::string& meaning);

// Why the paper of a result cannot be shown.
enum class PaperProblem { kNotInList, kNoFile, kNotFound, kNotAFile, kUnreadable, kNotParsed };
QString PaperProblemText(const QString& file, PaperProblem problem);
void ShowPaperProblem(const QString& file, PaperProblem problem);

// The web view could not load URL (ERROR is its own description).
void ShowPageLoadFailed(const QUrl& url, const QString& error);
// The web view's renderer ended while it showed URL; CRASHED tells a crash
// from being killed.
void ShowRendererStopped(const QUrl& url, bool crashed);
// No program on this system opens URL.
void ShowLinkCannotOpen(const QUrl& url);
// A file could not be saved to PATH (WHY in words).
void ShowSaveFailed(const QString& path, const QString& why);

// The one place where the engine's reports of a damaged textbase reach the
// user: CODE is the engine's error number (0 when none was given), FILE the
// component it named (empty when none), MEANING the code in words.
QString EngineDamageText(int code, const std::string& file, const std::string& meaning);
void ShowEngineDamage(int code, const std::string& file, const std::string& meaning);

}  // namespace koru::app
