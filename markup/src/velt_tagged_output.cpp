/*
 * Writes tags and comments as the text their GetText forms, returning the result of Write.
 */
#include "koru/markup/velt_tagged_output.h"

#include "koru/markup/velt_tag.h"
#include "koru/markup/velt_tagged_comment.h"

namespace koru::markup {

int VeltTaggedOutput::WriteTag(const VeltTag& tag) { return Write(tag.GetText()); }

int VeltTaggedOutput::WriteComment(const VeltTaggedComment& comment) {
  return Write(comment.GetText());
}

}  // namespace koru::markup
