// UTF-8 decoding and encoding of single characters.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace koru::platform::detail {

// Decodes the character at S[I] and advances I past it. Overlong forms,
// surrogates, values above U+10FFFF and truncated sequences are invalid:
// nullopt, and I stays where it was.
std::optional<char32_t> decode_utf8(std::string_view s, std::size_t& i);

void append_utf8(std::string& out, char32_t c);

// "&#NNNN;", the form in which a character outside the code page is kept.
void append_char_ref(std::string& out, char32_t c);

}  // namespace koru::platform::detail
