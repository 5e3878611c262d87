// Windows-1252, Latin-1 and UTF-16 against UTF-8 and the textbase code page.
#include "koru/platform/codepage.h"

#include <cstdint>

#include "utf8.h"

namespace koru::platform {
namespace {

using detail::append_char_ref;
using detail::append_utf8;

// Bytes 0x80 to 0x9F of Windows-1252. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 controls of the
// same value, as the system's conversion does, so that every byte survives a
// round trip through Unicode.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t cp1252_char(unsigned char b) {
  return (b >= 0x80 && b <= 0x9F) ? kHigh[b - 0x80] : b;
}

// The code-page byte of C, or -1 when the code page cannot hold it.
int cp1252_byte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == c) return 0x80 + i;
  return -1;
}

void put_cp1252(std::string& out, char32_t c) {
  int b = cp1252_byte(c);
  if (b >= 0) {
    out += static_cast<char>(b);
  } else {
    append_char_ref(out, c);
  }
}

bool is_utf16(Encoding enc) { return enc == Encoding::kUtf16LE || enc == Encoding::kUtf16BE; }

std::string_view bom_of(Encoding enc) {
  switch (enc) {
    case Encoding::kUtf8: return "\xEF\xBB\xBF";
    case Encoding::kUtf16LE: return "\xFF\xFE";
    case Encoding::kUtf16BE: return "\xFE\xFF";
    default: return {};
  }
}

std::string utf16_to_cp1252(std::string_view s, bool big_endian) {
  std::string out;
  out.reserve(s.size() / 2);
  auto unit = [&](std::size_t i) -> char32_t {
    auto a = static_cast<unsigned char>(s[i]);
    auto b = static_cast<unsigned char>(s[i + 1]);
    return big_endian ? static_cast<char32_t>((a << 8) | b) : static_cast<char32_t>((b << 8) | a);
  };
  std::size_t i = 0;
  for (; i + 1 < s.size(); i += 2) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < s.size()) {
      char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        put_cp1252(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    // A lone surrogate is not a character: it becomes the replacement character.
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    put_cp1252(out, c);
  }
  if (i < s.size()) append_char_ref(out, 0xFFFD);  // an odd byte at the end
  return out;
}

std::string cp1252_to_utf16(std::string_view bytes, bool big_endian) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    char32_t c = cp1252_char(static_cast<unsigned char>(ch));
    char hi = static_cast<char>(c >> 8);
    char lo = static_cast<char>(c & 0xFF);
    out += big_endian ? hi : lo;
    out += big_endian ? lo : hi;
  }
  return out;
}

// The end of the run of ASCII bytes that starts at I. ASCII is the same in
// every encoding here and makes up most of any page, so it is copied in runs
// rather than decoded character by character.
std::size_t ascii_run_end(std::string_view s, std::size_t i) {
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i;
}

}  // namespace

std::string utf8_to_cp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t end = ascii_run_end(utf8, i);
    if (end != i) {
      out.append(utf8.substr(i, end - i));
      i = end;
      continue;
    }
    if (auto c = detail::decode_utf8(utf8, i)) {
      put_cp1252(out, *c);
    } else {
      out += utf8[i++];  // not UTF-8: the byte is taken as it stands
    }
  }
  return out;
}

std::string cp1252_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t end = ascii_run_end(bytes, i);
    out.append(bytes.substr(i, end - i));
    if (end < bytes.size()) append_utf8(out, cp1252_char(static_cast<unsigned char>(bytes[end])));
    i = end + 1;
  }
  return out;
}

std::string cp1252_to_utf8_display(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] == '&' && i + 2 < bytes.size() && bytes[i + 1] == '#') {
      std::size_t k = i + 2;
      bool hex = bytes[k] == 'x' || bytes[k] == 'X';
      if (hex) ++k;
      std::uint32_t value = 0;
      std::size_t digits = 0;
      for (; k < bytes.size() && digits < 8; ++k, ++digits) {
        char d = bytes[k];
        int v = (d >= '0' && d <= '9')                ? d - '0'
                : (hex && d >= 'a' && d <= 'f')       ? d - 'a' + 10
                : (hex && d >= 'A' && d <= 'F')       ? d - 'A' + 10
                                                      : -1;
        if (v < 0) break;
        value = value * (hex ? 16u : 10u) + static_cast<std::uint32_t>(v);
      }
      bool valid = digits > 0 && k < bytes.size() && bytes[k] == ';' && value != 0 &&
                   value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
      if (valid) {
        append_utf8(out, value);
        i = k + 1;
        continue;
      }
    }
    append_utf8(out, cp1252_char(static_cast<unsigned char>(bytes[i])));
    ++i;
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = ascii_run_end(bytes, 0);
  while (i < bytes.size()) {
    if (!detail::decode_utf8(bytes, i)) return false;
    i = ascii_run_end(bytes, i);
  }
  return true;
}

std::size_t bom_length(std::string_view document) {
  if (document.substr(0, 3) == "\xEF\xBB\xBF") return 3;
  if (document.substr(0, 2) == "\xFF\xFE" || document.substr(0, 2) == "\xFE\xFF") return 2;
  return 0;
}

std::string to_codepage(std::string_view document, Encoding enc) {
  std::string_view bom = bom_of(enc);
  if (!bom.empty() && document.substr(0, bom.size()) == bom) document.remove_prefix(bom.size());
  switch (enc) {
    case Encoding::kUtf8:
      return utf8_to_cp1252(document);
    case Encoding::kLatin1: {
      std::string out;
      out.reserve(document.size());
      for (char ch : document) put_cp1252(out, static_cast<unsigned char>(ch));
      return out;
    }
    case Encoding::kUtf16LE:
    case Encoding::kUtf16BE:
      return utf16_to_cp1252(document, enc == Encoding::kUtf16BE);
    case Encoding::kWindows1252:
      break;
  }
  return std::string(document);
}

std::string from_codepage(std::string_view bytes, Encoding enc, bool with_bom) {
  std::string out(with_bom ? bom_of(enc) : std::string_view());
  switch (enc) {
    case Encoding::kUtf8:
      out += cp1252_to_utf8(bytes);
      break;
    case Encoding::kLatin1:
      for (char ch : bytes) {
        char32_t c = cp1252_char(static_cast<unsigned char>(ch));
        if (c <= 0xFF) {
          out += static_cast<char>(c);
        } else {
          append_char_ref(out, c);
        }
      }
      break;
    case Encoding::kUtf16LE:
    case Encoding::kUtf16BE:
      out += cp1252_to_utf16(bytes, enc == Encoding::kUtf16BE);
      break;
    case Encoding::kWindows1252:
      out.append(bytes);
      break;
  }
  return out;
}

std::string from_codepage(std::string_view bytes, Encoding enc) {
  return from_codepage(bytes, enc, is_utf16(enc));
}

}  // namespace koru::platform
