// Small helpers for the --json output of the subcommands.
#pragma once

#include <string>
#include <string_view>

namespace velt_tool {

// TEXT (UTF-8) as a JSON string literal, quotes included.
std::string json_string(std::string_view text);

// Bytes in the textbase code page as UTF-8, for terminals and JSON.
std::string to_display(std::string_view codepage_bytes);

}  // namespace velt_tool
