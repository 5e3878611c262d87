// Tag path patterns of the field definitions: "*" stands for any run of
// characters, possibly empty. A text after a "*" is matched at its first
// occurrence only (later ones are not tried), so "*A" does not match "ABA".
// A pattern without "*" must equal the path; comparison is case-sensitive.
#pragma once

#include <string_view>

namespace koru::config {

bool tag_path_matches(std::string_view pattern, std::string_view path);

}  // namespace koru::config
