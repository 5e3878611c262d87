/*
 * Adds tag structure to the base parser: tagged input and output, and a record of open element
 * names. Start tags push their name, and CloseTag matches an end tag against the record as
 * m_nFlags allows. OnEndOfInput reports the elements left open. OnEndTag is the hook that
 * subclasses override to write the end tag; here it only returns 1.
 */
#include "koru/markup/velt_parse_tagged_file.h"

#include "koru/markup/markup_text.h"
#include "koru/markup/tag_flags.h"
#include "koru/markup/velt_tagged_input.h"
#include "koru/markup/velt_tagged_output.h"

namespace koru::markup {

std::unique_ptr<VeltOutput> VeltParseTaggedFile::CreateOutput() {
  return std::make_unique<VeltTaggedOutput>();
}

std::unique_ptr<VeltInput> VeltParseTaggedFile::CreateInput() {
  return std::make_unique<VeltTaggedInput>();
}

void VeltParseTaggedFile::Reset() {
  VeltParseFile::Reset();
  // The base Reset runs first, then the record is emptied, so each parse starts with no open
  // elements.
  m_OpenTags.Clear();
}

void VeltParseTaggedFile::OnStartTag(const VeltTag& tag) {
  std::string lower;
  const std::string& name = (m_nFlags & kTagLowerCase) ? AsciiLowered(tag.GetName(), lower) : tag.GetName();
  // A failed push is reported, but parsing goes on.
  if (!m_OpenTags.Push(name)) Report("Tag name not recorded as open: '" + name + "'\n");
}

int VeltParseTaggedFile::OnEndTag(const std::string&) { return 1; }

int VeltParseTaggedFile::CloseTag(const std::string& name) {
  std::string lower;
  const std::string& key = (m_nFlags & kTagLowerCase) ? AsciiLowered(name, lower) : name;
  std::size_t pos = m_OpenTags.FindLast(key);
  // A stray end tag still reaches OnEndTag when nesting is tolerated; otherwise it fails the
  // parse.
  if (pos == OpenTagRecord::npos) return (m_nFlags & kTagTolerateNesting) ? OnEndTag(name) : 0;
  if (m_OpenTags.HasInner(pos)) {
    if (!(m_nFlags & kTagTolerateNesting)) return 0;
    if (m_nFlags & kTagCloseInner) CloseOpenTags(pos + 1);
  }
  // Elements still open inside it stay open.
  m_OpenTags.Remove(pos);
  return OnEndTag(name) ? 1 : 0;
}

int VeltParseTaggedFile::CloseOpenTags(std::size_t position) {
  while (!m_OpenTags.Empty()) {
    std::size_t pos = m_OpenTags.Back();
    // Closes from the innermost element outward until it reaches one opened before POSITION; with
    // 0, every open element is closed.
    if (pos < position) return 1;
    std::string name = m_OpenTags.NameAt(pos);
    m_OpenTags.Remove(pos);
    if (!OnEndTag(name)) return 0;
  }
  return 1;
}

int VeltParseTaggedFile::OnEndOfInput() {
  if (m_OpenTags.Empty()) return 1;
  const std::string& open = m_OpenTags.Text();
  constexpr std::size_t kShown = 50;
  bool cut = open.size() > kShown;
  // Only the last 50 characters are shown, led by "..." when the list is cut.
  std::string tail = cut ? open.substr(open.size() - kShown) : open;
  Report(StringPrintf("File '%s' ended with the following tags unclosed:\n%s%s\n",
                      m_strFileName.c_str(), cut ? "..." : "", tail.c_str()));
  if (m_nFlags & kTagCloseAtEnd) return CloseOpenTags(0);
  return 0;
}

}  // namespace koru::markup
