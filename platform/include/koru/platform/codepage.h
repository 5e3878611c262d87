// Character sets at the edges: the engine, the textbase and the markup code
// work on one single-byte code page (Windows-1252 by default). Text crosses in
// and out only here.
#pragma once

#include <string>
#include <string_view>

namespace koru::platform {

enum class Encoding { kUtf8, kWindows1252, kLatin1, kUtf16LE, kUtf16BE };

// Unicode (UTF-8) to the code page; a character it cannot hold becomes a
// numeric character reference ("&#8212;"). Invalid UTF-8 bytes are taken as
// Windows-1252.
std::string utf8_to_cp1252(std::string_view utf8);

// The code page to UTF-8.
std::string cp1252_to_utf8(std::string_view bytes);

// The encoding of a document: byte-order mark, then a declared charset
// (<meta charset> or http-equiv content), then UTF-8 when the bytes are valid
// UTF-8, else Windows-1252.
Encoding detect_encoding(std::string_view document);

// Document bytes in ENC to the code page, and back.
std::string to_codepage(std::string_view document, Encoding enc);
std::string from_codepage(std::string_view bytes, Encoding enc);

bool is_valid_utf8(std::string_view bytes);

}  // namespace koru::platform
