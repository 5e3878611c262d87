// The process-wide highlighter pointer (user-interface thread only).
#include "koru/markup/velt_html_parse_highlight.h"

namespace koru::markup {

namespace {
VeltHTMLParseHighlight* g_pHighlighter = nullptr;
}

VeltHTMLParseHighlight* GetHighlighter() { return g_pHighlighter; }
void SetHighlighter(VeltHTMLParseHighlight* highlighter) { g_pHighlighter = highlighter; }

}  // namespace koru::markup
