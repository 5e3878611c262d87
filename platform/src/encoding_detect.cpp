// Which encoding a document is in: its byte-order mark, else the charset it
// declares near its start, else UTF-8 when it is valid UTF-8, else
// Windows-1252.
#include <array>
#include <cctype>
#include <optional>

#include "koru/platform/codepage.h"
#include "text_util.h"

namespace koru::platform {
namespace {

// Declarations are looked for where browsers look for them.
constexpr std::size_t kPrescanBytes = 4096;

std::size_t ifind(std::string_view hay, std::string_view needle, std::size_t from) {
  if (needle.size() > hay.size()) return std::string_view::npos;
  for (std::size_t i = from; i + needle.size() <= hay.size(); ++i)
    if (detail::iequals(hay.substr(i, needle.size()), needle)) return i;
  return std::string_view::npos;
}

// Labels as browsers read them: Latin-1 and ASCII labels mean Windows-1252,
// and a UTF-16 label in text that can be read as ASCII means UTF-8.
std::optional<Encoding> encoding_of_label(std::string_view label) {
  static constexpr std::array<std::string_view, 5> kUtf8 = {
      "utf-8", "utf8", "unicode-1-1-utf-8", "utf-16", "utf-16le"};
  static constexpr std::array<std::string_view, 17> k1252 = {
      "windows-1252", "cp1252",   "x-cp1252",    "iso-8859-1", "iso8859-1", "iso_8859-1",
      "iso88591",     "latin1",   "l1",          "us-ascii",   "ascii",     "ansi_x3.4-1968",
      "iso-ir-100",   "cp819",    "ibm819",      "csisolatin1", "iso_8859-1:1987"};
  for (auto l : kUtf8)
    if (detail::iequals(label, l) || detail::iequals(label, "utf-16be")) return Encoding::kUtf8;
  for (auto l : k1252)
    if (detail::iequals(label, l)) return Encoding::kWindows1252;
  return std::nullopt;
}

// The label after NAME (charset / encoding) inside TAG: NAME, optional
// spaces, '=', optional spaces and quote, then the label's characters.
std::optional<Encoding> label_after(std::string_view tag, std::string_view name) {
  for (std::size_t at = ifind(tag, name, 0); at != std::string_view::npos; at = ifind(tag, name, at + 1)) {
    std::size_t i = at + name.size();
    while (i < tag.size() && detail::is_space(tag[i])) ++i;
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && (detail::is_space(tag[i]) || tag[i] == '"' || tag[i] == '\'')) ++i;
    std::size_t start = i;
    while (i < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[i])) || tag[i] == '-' ||
                              tag[i] == '_' || tag[i] == '.' || tag[i] == ':'))
      ++i;
    if (auto enc = encoding_of_label(tag.substr(start, i - start))) return enc;
  }
  return std::nullopt;
}

std::optional<Encoding> declared_encoding(std::string_view head) {
  if (head.substr(0, 5) == "<?xml") {
    std::size_t end = head.find("?>");
    if (auto enc = label_after(head.substr(0, end), "encoding")) return enc;
  }
  for (std::size_t at = ifind(head, "<meta", 0); at != std::string_view::npos;
       at = ifind(head, "<meta", at + 5)) {
    std::size_t end = head.find('>', at);
    std::string_view tag = head.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (auto enc = label_after(tag, "charset")) return enc;
  }
  return std::nullopt;
}

}  // namespace

Encoding detect_encoding(std::string_view document) {
  if (document.substr(0, 3) == "\xEF\xBB\xBF") return Encoding::kUtf8;
  if (document.substr(0, 2) == "\xFF\xFE") return Encoding::kUtf16LE;
  if (document.substr(0, 2) == "\xFE\xFF") return Encoding::kUtf16BE;
  if (auto enc = declared_encoding(document.substr(0, kPrescanBytes))) return *enc;
  return is_valid_utf8(document) ? Encoding::kUtf8 : Encoding::kWindows1252;
}

}  // namespace koru::platform
