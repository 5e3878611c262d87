// An output writer that also writes tags and comments back as text.
#pragma once

#include "koru/markup/velt_output.h"

namespace koru::markup {

class VeltTag;
class VeltTaggedComment;

class VeltTaggedOutput : public VeltOutput {
 public:
  // Each writes the object's GetText; the caller keeps the object.
  int WriteTag(const VeltTag& tag);
  int WriteComment(const VeltTaggedComment& comment);
};

}  // namespace koru::markup
