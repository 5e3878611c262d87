// Character sets at the edges: the engine, the textbase and the markup code
// work on one single-byte code page (Windows-1252 by default). Text crosses in
// and out only here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace koru::platform {

enum class Encoding { kUtf8, kWindows1252, kLatin1, kUtf16LE, kUtf16BE };

// Unicode (UTF-8) to the code page; a character it cannot hold becomes a
// numeric character reference ("&#8212;"). Invalid UTF-8 bytes are taken as
// Windows-1252.
std::string utf8_to_cp1252(std::string_view utf8);

// The code page to UTF-8, byte for byte: every byte string survives
// cp1252_to_utf8 followed by utf8_to_cp1252 unchanged (the five bytes the code
// page leaves undefined stand for the C1 controls of the same value).
std::string cp1252_to_utf8(std::string_view bytes);

// As cp1252_to_utf8, and numeric character references ("&#8212;",
// "&#x2014;") become the characters they name: for showing titles and texts,
// in which the indexer keeps characters outside the code page as references.
std::string cp1252_to_utf8_display(std::string_view bytes);

// The encoding of a document: byte-order mark, then a declared charset
// (<meta charset>, http-equiv content or an XML declaration) within the first
// 4 KB, then UTF-8 when the bytes are valid UTF-8, else Windows-1252. As in
// browsers, Latin-1 and ASCII labels give kWindows1252, and unknown labels
// are passed over. kLatin1 is never detected; it serves explicit use.
Encoding detect_encoding(std::string_view document);

// Length of the byte-order mark DOCUMENT starts with (UTF-8: 3, UTF-16: 2), or 0.
std::size_t bom_length(std::string_view document);

// Document bytes in ENC to the code page, and back. to_codepage drops a
// byte-order mark of ENC; characters the code page cannot hold become
// numeric character references. from_codepage writes a byte-order mark for
// UTF-16 and none for UTF-8; a document that had one passes WITH_BOM, so that
// its converted copy stays byte-identical where the code page held its text.
// Going to Latin-1, the bytes of Windows-1252 outside Latin-1 (0x80 euro
// sign...) become references.
std::string to_codepage(std::string_view document, Encoding enc);
std::string from_codepage(std::string_view bytes, Encoding enc);
std::string from_codepage(std::string_view bytes, Encoding enc, bool with_bom);

bool is_valid_utf8(std::string_view bytes);

}  // namespace koru::platform
