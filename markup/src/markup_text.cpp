/*
 * Lower-cases ASCII, decodes and re-escapes HTML character references in text runs, and fills
 * printf-style strings and anchor patterns. DecodeEntityText turns the five named references and
 * one-byte numeric ones into bytes, and can record where each "&" it produced now sits.
 * AppendEscapedHtml and its wrappers take those offsets back, so such an "&" is written as "&amp;"
 * while an "&" that already starts a reference passes unchanged. FindHtmlSpecial is the scan the
 * escaping uses to copy plain runs whole.
 */
#include "koru/markup/markup_text.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>

#include "koru/platform/trace.h"

namespace koru::markup {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

// Copies only when TEXT holds an upper-case byte; otherwise it returns TEXT itself, so the result
// lives only as long as whichever of TEXT and SCRATCH it refers to.
const std::string& AsciiLowered(const std::string& text, std::string& scratch) {
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') {
      scratch = AsciiLower(text);
      return scratch;
    }
  }
  return text;
}

namespace {

std::string_view NamedEntity(std::string_view name) {
  if (name == "amp") return "&";
  if (name == "lt") return "<";
  if (name == "gt") return ">";
  if (name == "apos") return "'";
  if (name == "quot") return "\"";
  return {};
}

// The value of the digits of a numeric reference; any byte that is not a
// digit counts with its own code. Stops early (returning 256) once the value
// can no longer fit a byte, so long digit runs cannot overflow.
unsigned NumericValue(std::string_view digits, unsigned base) {
  unsigned value = 0;
  for (char ch : digits) {
    unsigned c = static_cast<unsigned char>(ch);
    unsigned d = c;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    // A byte outside the digit ranges adds its own code, so "&#1z;" gives 1*10+122 = 132 and
    // decodes to that byte.
    value = value * base + d;
    if (value > 255) return 256;
  }
  return value;
}

}  // namespace

// Returns 0 when an "&" has no later ";", leaving TEXT as what was decoded before it followed by
// the rest unchanged. DECODED_AMPS gets offsets into the result in ascending order, as
// AppendEscapedHtml's search needs.
int DecodeEntityText(std::string& text, std::vector<std::size_t>* decoded_amps) {
  if (decoded_amps) decoded_amps->clear();
  std::size_t a = text.find('&');
  if (a == std::string::npos) return 1;
  // Built in one pass: replacing in place would copy the tail once per reference.
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;  // first byte of TEXT not yet copied to OUT
  while (a != std::string::npos) {
    std::size_t s = text.find(';', a);
    if (s == std::string::npos) {
      out.append(text, i, std::string::npos);
      text.swap(out);
      platform::trace("Cannot find end of entity in string %s", text.c_str());
      return 0;
    }
    out.append(text, i, a - i);
    std::string_view replacement;
    char byte = 0;
    if (a + 1 < text.size() && text[a + 1] == '#') {
      // Only a lower-case "x" marks hex: "&#x41;" gives "A", while in "&#X41;" the "X" counts with
      // its own code, the value passes 255 and the reference stays as written.
      bool hex = a + 2 < s && text[a + 2] == 'x';
      std::size_t first = a + (hex ? 3 : 2);
      unsigned value = NumericValue(std::string_view(text).substr(first, s - first), hex ? 16 : 10);
      // Zero and anything past 255 stay undecoded: the replacement must be one nonzero byte.
      if (value >= 1 && value <= 255) {
        byte = static_cast<char>(value);
        replacement = std::string_view(&byte, 1);
      }
    } else {
      replacement = NamedEntity(std::string_view(text).substr(a + 1, s - a - 1));
    }
    if (!replacement.empty()) {
      if (replacement[0] == '&' && decoded_amps) decoded_amps->push_back(out.size());
      out.append(replacement);
      i = s + 1;
    } else {
      // Not decodable: kept as written, and the search goes on from its ";".
      out.append(text, a, s - a);
      i = s;
    }
    a = text.find('&', i);
  }
  out.append(text, i, std::string::npos);
  text.swap(out);
  return 1;
}

std::string EscapeHtmlText(std::string_view text, const std::vector<std::size_t>* decoded_amps) {
  return EscapeHtmlRange(text, 0, text.size(), decoded_amps);
}

std::string EscapeHtmlRange(std::string_view text, std::size_t from, std::size_t to,
                            const std::vector<std::size_t>* decoded_amps) {
  std::string out;
  AppendEscapedHtml(out, text, from, to, decoded_amps);
  return out;
}

std::size_t FindHtmlSpecial(std::string_view text, std::size_t from, std::size_t to) {
  static constexpr auto kSpecial = [] {
    std::array<bool, 256> special{};
    for (unsigned char c : {'\t', '<', '>', '&'}) special[c] = true;
    return special;
  }();
  to = std::min(to, text.size());
  while (from < to && !kSpecial[static_cast<unsigned char>(text[from])]) ++from;
  return std::min(from, to);
}

void AppendEscapedHtml(std::string& out, std::string_view text, std::size_t from, std::size_t to,
                       const std::vector<std::size_t>* decoded_amps) {
  // Offsets in DECODED_AMPS index TEXT itself, not FROM, and must be ascending for lower_bound and
  // the forward walk below.
  to = std::min(to, text.size());
  if (from >= to) return;
  out.reserve(out.size() + to - from + 16);
  // The runs between the bytes that escaping changes are copied whole.
  std::size_t next_decoded = 0;
  if (decoded_amps) {
    next_decoded = static_cast<std::size_t>(
        std::lower_bound(decoded_amps->begin(), decoded_amps->end(), from) - decoded_amps->begin());
  }
  std::size_t j = from;
  while (j < to) {
    std::size_t run = FindHtmlSpecial(text, j, to);
    out.append(text.data() + j, run - j);
    if (run == to) break;
    j = run;
    switch (text[j]) {
      case '\t': out += "&#9;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: {  // '&'
        bool decoded = false;
        if (decoded_amps) {
          while (next_decoded < decoded_amps->size() && (*decoded_amps)[next_decoded] < j) ++next_decoded;
          decoded = next_decoded < decoded_amps->size() && (*decoded_amps)[next_decoded] == j;
        }
        // An "&" not produced by decoding stays bare when a ";" comes before any further "&",
        // since it is taken as a reference already written: "&lt;" passes, while "a & b" and the
        // first "&" of "&x&y;" become "&amp;".
        std::size_t stop = text.find_first_of("&;", j + 1);
        bool reference = !decoded && stop != std::string_view::npos && text[stop] == ';';
        out += reference ? "&" : "&amp;";
        break;
      }
    }
    ++j;
  }
}

std::string FormatAnchor(std::string_view pattern, int n) {
  std::string out;
  bool used = false;
  std::size_t i = 0;
  while (i < pattern.size()) {
    char c = pattern[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    // %[flags][width][.precision][h|l]conversion, width and precision bounded.
    std::size_t j = i + 1;
    std::string spec = "%";
    while (j < pattern.size() && std::string_view("-+ #0").find(pattern[j]) != std::string_view::npos)
      spec += pattern[j++];
    std::size_t digits = 0;
    // Width and precision stop at three digits, so a field is at most 999 wide and fits the
    // 1100-byte buffer; a fourth digit ends the spec, and that "%" and what follows are copied
    // literally.
    while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && digits < 3) {
      spec += pattern[j++];
      ++digits;
    }
    if (j < pattern.size() && pattern[j] == '.') {
      spec += pattern[j++];
      digits = 0;
      while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && digits < 3) {
        spec += pattern[j++];
        ++digits;
      }
    }
    while (j < pattern.size() && (pattern[j] == 'h' || pattern[j] == 'l')) ++j;
    char conv = j < pattern.size() ? pattern[j] : '\0';
    // Only the first integer conversion takes N, with "%i" written as "%d"; a later one, like any
    // other conversion, is copied as it stands.
    if (!used && (conv == 'd' || conv == 'i' || conv == 'u')) {
      char buf[1100];
      if (conv == 'u') {
        spec += 'u';
        std::snprintf(buf, sizeof buf, spec.c_str(), static_cast<unsigned>(n));
      } else {
        spec += 'd';
        std::snprintf(buf, sizeof buf, spec.c_str(), n);
      }
      out += buf;
      used = true;
      i = j + 1;
    } else {
      out += '%';  // not a conversion we fill: copied as it stands
      ++i;
    }
  }
  return out;
}

std::string StringPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // Measured on a copy because vsnprintf consumes the argument list; a format that gives nothing,
  // or fails, yields the empty string.
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(args);
  return out;
}

}  // namespace koru::markup
