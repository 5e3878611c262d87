// The tokenizer for tagged text: "<" and ">" also end words and are read as
// one-byte words.
#pragma once

#include "koru/markup/velt_input.h"

namespace koru::markup {

class VeltTaggedInput : public VeltInput {
 public:
  std::string_view GetSpaceChars() const override;
  std::string_view GetDelimiters() const override;
  std::string_view GetSingleChars() const override;
};

}  // namespace koru::markup
