// Opening a paper with its hits marked: the document file is read in its own
// encoding, highlighted in the code page, and its copy written back in that
// encoding (keeping a byte-order mark it had) to a file of its own.
#pragma once

#include <string>

namespace koru::markup {

class VeltHTMLParseHighlight;

// Highlights DOCUMENT_PATH with HIGHLIGHTER (terms, base address and field
// file type already set) and writes the copy to COPY_PATH, replaced whole.
// 1 when the document parsed and the copy was written; 0 otherwise, and
// then COPY_PATH holds nothing, or is left alone when it may not be written
// (a link, a file of someone else, a folder open to others without the
// sticky bit): ERROR, when given, then names the path. The highlighter's own
// archive is left as it was.
int WriteHighlightedCopy(VeltHTMLParseHighlight& highlighter, const std::string& document_path,
                         const std::string& copy_path, std::string* error = nullptr);

}  // namespace koru::markup
