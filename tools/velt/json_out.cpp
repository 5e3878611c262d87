/*
 * json_string escapes quote, backslash and control bytes, and passes every other byte through
 * unchanged, so UTF-8 sequences survive. Code-page text must go through to_display first, which
 * converts cp1252 to UTF-8.
 */
#include "json_out.h"

#include <cstdio>

#include "koru/platform/codepage.h"

namespace velt_tool {

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04x", c);
          out += esc;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

std::string to_display(std::string_view codepage_bytes) {
  return koru::platform::cp1252_to_utf8(codepage_bytes);
}

}  // namespace velt_tool
