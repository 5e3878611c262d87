/*
 * Gives the reader its whitespace, its word delimiters, and the same delimiters without
 * whitespace.
 */
#include "koru/markup/velt_tagged_input.h"

namespace koru::markup {

std::string_view VeltTaggedInput::GetSpaceChars() const { return " \n\r\t"; }
std::string_view VeltTaggedInput::GetDelimiters() const { return " \n\r\t<>()|?*,+"; }
std::string_view VeltTaggedInput::GetSingleChars() const { return "<>()|?*,+"; }

}  // namespace koru::markup
