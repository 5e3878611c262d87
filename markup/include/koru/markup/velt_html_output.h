// The HTML output writer: numbers highlight anchors 1, 2, 3 ... through the
// whole document, in writing order.
#pragma once

#include <cstdint>

#include "koru/markup/velt_tagged_output.h"

namespace koru::markup {

class VeltHTMLOutput : public VeltTaggedOutput {
 public:
  void Reset() override;
  int WriteSectionNow(VeltSection& section) override;

  std::int32_t GetHighlights() const { return m_nHighlights; }

 private:
  std::int32_t m_nHighlights = 0;  // number of the last anchor written
};

}  // namespace koru::markup
