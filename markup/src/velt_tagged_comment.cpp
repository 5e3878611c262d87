#include "koru/markup/velt_tagged_comment.h"

#include "koru/markup/velt_tagged_input.h"
#include "koru/platform/trace.h"

namespace koru::markup {

std::unique_ptr<VeltTaggedComment> VeltTaggedComment::ReadComment(VeltTaggedInput& input) {
  std::string_view end = "-->";
  // How far the input moved tells a found "-->" from a text that simply ended.
  std::size_t before = input.Remaining();
  std::string text = input.ReadUntil(end, true);
  bool found = before - input.Remaining() == text.size() + end.size();
  if (!found) {
    platform::trace("%s", "Comment has no ending in DTD\n");
    return nullptr;
  }
  return std::make_unique<VeltTaggedComment>(std::move(text));
}

std::string VeltTaggedComment::GetText() const { return "<!--" + m_strText + "-->\n\r"; }

}  // namespace koru::markup
