// Bits of the tag flags that drive tag reading and element nesting.
#pragma once

#include <cstdint>

namespace koru::markup {

// Tag names are lower-cased when read and in the open-tag record.
inline constexpr std::uint32_t kTagLowerCase = 1;
// An end tag that matches no open element still reaches OnEndTag, and an end
// tag may close an element that has open elements inside it.
inline constexpr std::uint32_t kTagTolerateNesting = 2;
// Elements still open at the end of the input are closed.
inline constexpr std::uint32_t kTagCloseAtEnd = 4;
// Closing an element first closes the elements open inside it.
inline constexpr std::uint32_t kTagCloseInner = 0x2000;

// What the HTML parser uses: all of the low twelve bits.
inline constexpr std::uint32_t kHtmlTagFlags = 4095;

}  // namespace koru::markup
