/*
 * Percent-encodes a path byte by byte: ASCII letters, digits and the characters in kKeep,
 * including '/', pass through, and every other byte becomes %XX in upper-case hex.
 */
#include "koru/config/url_path.h"

#include <cstring>

namespace koru::config {

std::string url_encode_path(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr const char* kKeep = "-._~/!$&'()*+,;=:@";
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    auto b = static_cast<unsigned char>(c);
    bool alnum = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9');
    // strchr would find the NUL that ends kKeep, so the b != 0 check sends a NUL byte to encoding
    // instead.
    if (alnum || (b != 0 && std::strchr(kKeep, c) != nullptr)) {
      out += c;
    } else {
      out += '%';
      // A space (0x20) becomes "%20": the high nibble 2 and then the low nibble 0.
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

}  // namespace koru::config
