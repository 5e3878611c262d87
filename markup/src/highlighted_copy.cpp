#include "koru/markup/highlighted_copy.h"

#include <fstream>

#include "koru/markup/velt_html_parse_highlight.h"

namespace koru::markup {

int WriteHighlightedCopy(VeltHTMLParseHighlight& highlighter, const std::string& document_path,
                         const std::string& copy_path) {
  std::ofstream out(copy_path, std::ios::binary | std::ios::trunc);
  if (!out) return 0;
  // The copy is taken whole once the parse succeeded: a parse that fails
  // half-way leaves no half copy.
  std::ostream* archive = highlighter.GetArchive();
  highlighter.SetArchive(nullptr);
  int parsed = highlighter.ParseFile(document_path);
  highlighter.SetArchive(archive);
  if (!parsed) return 0;
  const std::string& bytes = highlighter.GetCopy();
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return out ? 1 : 0;
}

}  // namespace koru::markup
