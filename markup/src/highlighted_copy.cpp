#include "koru/markup/highlighted_copy.h"

#include "koru/markup/velt_html_parse_highlight.h"
#include "koru/platform/safe_file.h"

namespace koru::markup {

int WriteHighlightedCopy(VeltHTMLParseHighlight& highlighter, const std::string& document_path,
                         const std::string& copy_path, std::string* error) {
  // Written under a fresh name and renamed into place: nothing already at
  // the path (a planted link, a file of someone else) is written through.
  platform::ReplacingFile out(copy_path);
  if (!out.ok()) {
    if (error != nullptr) *error = out.error();
    return 0;
  }
  // The copy is taken whole once the parse succeeded: a parse that fails
  // half-way leaves no half copy.
  std::ostream* archive = highlighter.GetArchive();
  highlighter.SetArchive(nullptr);
  int parsed = highlighter.ParseFile(document_path);
  highlighter.SetArchive(archive);
  if (parsed) {
    const std::string& bytes = highlighter.GetCopy();
    out.stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const bool written = out.commit();
  if (!written && error != nullptr) *error = out.error();
  return parsed && written ? 1 : 0;
}

}  // namespace koru::markup
