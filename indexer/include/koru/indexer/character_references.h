// Character references in code-page text. The markup parser decodes the
// few named references of XML and numbers up to 255; a document also uses
// HTML's Latin-1 names (&eacute;), typographic ones (&mdash;) and numbers
// above 255 (&#8220;), which must read as the letters and marks they stand
// for when words are cut.
#pragma once

#include <string>
#include <string_view>

namespace koru::indexer {

// TEXT with such references made into code-page bytes where the code page
// holds the character. Others become a blank, so that their digits never
// form a word, or with KEEP_UNKNOWN stay as written (for titles, whose
// display turns numeric references into characters).
std::string resolve_references(std::string_view text, bool keep_unknown);

}  // namespace koru::indexer
