/*
 * Turns profile text into one IniLine per line, classing each as blank, comment, section header or
 * key, and records each line's byte range so a writer can copy or replace lines exactly.
 */
#include "ini_parse.h"

#include "text_util.h"

namespace koru::platform::detail {

std::string unquote_value(std::string_view raw) {
  std::string_view v = trim(raw);
  // Only a matching pair at both ends is stripped, after trimming: "  'ab'  " gives ab, a lone "'"
  // stays, and whitespace inside the quotes is kept.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return std::string(v);
}

std::vector<IniLine> parse_ini(std::string_view text) {
  std::vector<IniLine> lines;
  std::size_t pos = 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    IniLine line;
    line.begin = pos;
    // next lies past the '\n', or at text.size() for a final line without one, so the ranges of
    // consecutive lines meet without gaps.
    line.next = nl == std::string_view::npos ? text.size() : nl + 1;

    std::string_view content = text.substr(pos, end - pos);
    if (std::size_t nul = content.find('\0'); nul != std::string_view::npos)
      content = content.substr(0, nul);
    content = trim(content);

    if (content.empty()) {
      line.kind = IniLine::Kind::kBlank;
    } else if (content.front() == ';' || content.front() == '#') {
      line.kind = IniLine::Kind::kComment;
    } else if (content.front() == '[') {
      // "[name]" with anything after the bracket ignored; a line without the
      // closing bracket still opens a section named by the rest of the line.
      line.kind = IniLine::Kind::kSection;
      std::string_view inner = content.substr(1);
      if (std::size_t close = inner.find(']'); close != std::string_view::npos)
        inner = inner.substr(0, close);
      line.name = std::string(trim(inner));
    } else {
      line.kind = IniLine::Kind::kKey;
      // Only the first '=' splits, so "a=b=c" gives key a with value "b=c".
      std::size_t eq = content.find('=');
      if (eq == std::string_view::npos) {
        line.name = std::string(content);
      } else {
        line.name = std::string(trim(content.substr(0, eq)));
        line.value = unquote_value(content.substr(eq + 1));
      }
    }
    pos = line.next;
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace koru::platform::detail
