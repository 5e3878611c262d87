// Byte-level text rules shared by the markup classes: ASCII case folding,
// entity decoding, HTML escaping and the anchor format.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace koru::markup {

// Lower-cases ASCII capitals only; other bytes (code-page letters) stay.
std::string AsciiLower(std::string_view text);
char AsciiLower(char c);
// TEXT lower-cased without a copy when it holds no capital (as tag names read
// lower-cased do): TEXT itself, or else SCRATCH set to AsciiLower(TEXT).
const std::string& AsciiLowered(const std::string& text, std::string& scratch);

// Decodes character references in TEXT in place. Named references: amp, lt,
// gt, apos, quot (case-sensitive); others stay as written. Numeric references
// become one byte; a value of 0 or above 255 stays as written, since it has
// no byte in the code page. A "&" without a following ";" ends decoding
// (trace line) and gives 0; else 1. When DECODED_AMPS is given it receives
// the offsets of the "&" bytes that decoding produced, in ascending order.
int DecodeEntityText(std::string& text, std::vector<std::size_t>* decoded_amps = nullptr);

// Escapes TEXT for HTML: tab, "<", ">" and "&". An "&" with a ";" after it
// and no other "&" before that ";" is taken as a reference that is already
// escaped and stays, unless DECODED_AMPS (sorted offsets in TEXT) lists it as
// produced by decoding: those are always escaped, so "&amp;lt;" survives a
// decode and escape round trip.
std::string EscapeHtmlText(std::string_view text,
                           const std::vector<std::size_t>* decoded_amps = nullptr);

// The same for the bytes FROM .. TO - 1 of TEXT; the rest of TEXT is only
// looked at to decide about a reference that starts inside the range.
std::string EscapeHtmlRange(std::string_view text, std::size_t from, std::size_t to,
                            const std::vector<std::size_t>* decoded_amps = nullptr);
// Offset of the first byte at or after FROM that escaping may change (tab,
// "<", ">" or "&"); TO when there is none before TO.
std::size_t FindHtmlSpecial(std::string_view text, std::size_t from, std::size_t to);

// EscapeHtmlRange appended to OUT.
void AppendEscapedHtml(std::string& out, std::string_view text, std::size_t from, std::size_t to,
                       const std::vector<std::size_t>* decoded_amps = nullptr);

// Formats an anchor pattern holding one integer conversion (%d, %i or %u,
// with optional flags, width and precision) with N. Other conversions are
// copied literally, so a pattern from a settings file can never read
// arguments that are not there; "%%" gives "%".
std::string FormatAnchor(std::string_view pattern, int n);

// printf into a string (for report messages).
std::string StringPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace koru::markup
