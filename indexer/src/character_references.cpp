/*
 * Replaces character references in code-page text with their single code-page byte.
 * resolve_references finds each '&' with a ';' close behind it. reference_code turns the name
 * between them, whether decimal, hex or one of the listed HTML names, into a code point.
 * codepage_byte then encodes that code point as UTF-8 and passes it through the platform's cp1252
 * conversion, keeping it only when one byte results. A reference that cannot be resolved is either
 * kept as written or replaced by one blank.
 */
#include "koru/indexer/character_references.h"

#include <cstdint>
#include <optional>

#include "koru/platform/codepage.h"

namespace koru::indexer {
namespace {

// Named references the markup parser leaves undecoded, with their code points.
struct Named {
  const char* name;
  std::uint32_t code;
};

// HTML's Latin-1 names stand for 160..255 in this order.
constexpr const char* kLatin1Names[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
    "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
    "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
    "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
    "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
    "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
    "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

constexpr Named kOtherNames[] = {
    {"OElig", 338},  {"oelig", 339},  {"Scaron", 352}, {"scaron", 353}, {"Yuml", 376},
    {"fnof", 402},   {"circ", 710},   {"tilde", 732},  {"ndash", 8211}, {"mdash", 8212},
    {"lsquo", 8216}, {"rsquo", 8217}, {"sbquo", 8218}, {"ldquo", 8220}, {"rdquo", 8221},
    {"bdquo", 8222}, {"dagger", 8224}, {"Dagger", 8225}, {"bull", 8226}, {"hellip", 8230},
    {"permil", 8240}, {"lsaquo", 8249}, {"rsaquo", 8250}, {"euro", 8364}, {"trade", 8482}};

std::optional<std::uint32_t> reference_code(std::string_view name) {
  // A numeric reference needs at least one character after '#'. For "#x" with no digits, v stays
  // 0, which codepage_byte refuses. A lone "#" falls through to the name lookup and is not found.
  if (name.size() > 1 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    std::uint32_t v = 0;
    for (char c : name.substr(hex ? 2 : 1)) {
      int d = c >= '0' && c <= '9' ? c - '0' : -1;
      if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      if (d < 0) return std::nullopt;
      v = v * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
      // Checking after each digit keeps v from wrapping: any value up to 0x10FFFF times 16 plus 15
      // still fits 32 bits.
      if (v > 0x10FFFF) return std::nullopt;
    }
    return v;
  }
  // Latin-1 names map by their index. "copy" is entry 9, so it resolves to 169.
  for (int i = 0; i < 96; ++i)
    if (name == kLatin1Names[i]) return 160 + i;
  for (const Named& n : kOtherNames)
    if (name == n.name) return n.code;
  return std::nullopt;
}

// The code-page byte of code point CODE, if the code page has one.
std::optional<char> codepage_byte(std::uint32_t code) {
  // Code point 0 and the surrogate range are refused before any encoding.
  if (code == 0 || (code >= 0xD800 && code < 0xE000)) return std::nullopt;
  std::string utf8;
  // UTF-8 is built by hand, one to four bytes by range, because the conversion takes UTF-8 input.
  // For example, 8364 (0x20AC) becomes E2 82 AC.
  if (code < 0x80) {
    utf8 = static_cast<char>(code);
  } else if (code < 0x800) {
    utf8 = {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
  } else if (code < 0x10000) {
    utf8 = {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
            static_cast<char>(0x80 | (code & 0x3F))};
  } else {
    utf8 = {static_cast<char>(0xF0 | (code >> 18)), static_cast<char>(0x80 | ((code >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((code >> 6) & 0x3F)), static_cast<char>(0x80 | (code & 0x3F))};
  }
  const std::string cp = platform::utf8_to_cp1252(utf8);
  // Only a conversion that yields exactly one byte counts as resolved.
  if (cp.size() != 1) return std::nullopt;
  return cp[0];
}

}  // namespace

std::string resolve_references(std::string_view text, bool keep_unknown) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) break;
    out.append(text, i, amp - i);
    const std::size_t semi = text.find(';', amp);
    // An '&' with no ';' within 12 bytes is copied as it is, and the scan resumes just past it, so
    // a later '&' can still start a reference.
    if (semi == std::string_view::npos || semi - amp > 12) {
      out.push_back('&');
      i = amp + 1;
      continue;
    }
    const std::optional<std::uint32_t> code = reference_code(text.substr(amp + 1, semi - amp - 1));
    const std::optional<char> byte = code ? codepage_byte(*code) : std::nullopt;
    // A resolved reference becomes its byte. An unresolved one is kept whole, with its '&' and
    // ';', when keep_unknown is set, and otherwise becomes one blank.
    if (byte) out.push_back(*byte);
    else if (keep_unknown) out.append(text, amp, semi + 1 - amp);
    else out.push_back(' ');
    i = semi + 1;
  }
  // Copies the text after the last reference, or the whole text when it holds no '&'.
  if (i < text.size()) out.append(text, i, std::string_view::npos);
  return out;
}

}  // namespace koru::indexer
