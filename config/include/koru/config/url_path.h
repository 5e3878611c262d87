// Percent-encoding of a path for use inside a URL, so that a document named
// "a#1.htm" or "my paper.htm" opens that file and not a fragment or nothing.
#pragma once

#include <string>
#include <string_view>

namespace koru::config {

// Encodes every byte outside the unreserved characters and "/!$&'()*+,;=:@~"
// as %XX (upper-case hex). Slashes stay.
std::string url_encode_path(std::string_view path);

}  // namespace koru::config
