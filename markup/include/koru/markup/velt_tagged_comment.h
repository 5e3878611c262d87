// A comment of tagged text: everything between "<!--" and "-->".
#pragma once

#include <memory>
#include <string>
#include <utility>

namespace koru::markup {

class VeltTaggedInput;

class VeltTaggedComment {
 public:
  VeltTaggedComment() = default;
  explicit VeltTaggedComment(std::string text) : m_strText(std::move(text)) {}
  virtual ~VeltTaggedComment() = default;

  // Reads a comment with the input just after its "<!--". None (with a trace
  // line) when no "-->" follows.
  static std::unique_ptr<VeltTaggedComment> ReadComment(VeltTaggedInput& input);

  // "<!--" + text + "-->" followed by a line feed and a carriage return.
  virtual std::string GetText() const;

  void SetText(std::string text) { m_strText = std::move(text); }
  const std::string& Text() const { return m_strText; }

 private:
  std::string m_strText;
};

}  // namespace koru::markup
