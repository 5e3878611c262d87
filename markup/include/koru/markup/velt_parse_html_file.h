// The HTML parser: copies the document to its output as it reads it
// (whitespace, text through sections, tags, end tags, comments, in document
// order), so a parser that only changes what happens to sections gets the
// whole document back. Abstract: OnSection belongs to the concrete parser.
#pragma once

#include <string>
#include <unordered_set>

#include "koru/markup/markup_text.h"
#include "koru/markup/special_tags.h"
#include "koru/markup/velt_parse_tagged_file.h"

namespace koru::markup {

class VeltTaggedInput;

class VeltParseHTMLFile : public VeltParseTaggedFile {
 public:
  // Lower-case names, tolerate nesting errors, close at end; special tags
  // from the file the application profile names.
  VeltParseHTMLFile();

  // Replaces the special tags by those of PATH (reported to the trace).
  bool LoadSpecialTags(const std::string& path);
  const SpecialTags& GetSpecialTags() const { return m_SpecialTags; }

  // 1 when the whole text was read and OnEndOfInput succeeded, or when
  // StopParsing stopped it; 0 on a syntax error or a non-tagged input.
  int Parse(VeltInput& input) override;
  std::unique_ptr<VeltSection> CreateSection(const std::string& text) override;
  void OnStartTag(const VeltTag& tag) override;
  int OnEndTag(const std::string& name) override;
  void OnComment(const VeltTaggedComment& comment) override;

  // Decodes character references in a text run (see DecodeEntityText).
  int DecodeEntities(std::string& text) { return DecodeEntityText(text); }

 protected:
  // An empty list (no special-tags file) answers without hashing NAME.
  bool IsEmptyElement(const std::string& name) const { return InSet(m_SpecialTags.m_setEmpty, name); }
  bool IsNewlineElement(const std::string& name) const { return InSet(m_SpecialTags.m_setNewline, name); }
  bool IsNonBreaking(const std::string& name) const { return InSet(m_SpecialTags.m_setNonBreaking, name); }

 private:
  // The loop's items; each returns -1 to go on, else the result of Parse.
  int ParseComment(VeltTaggedInput& input);
  int ParseDeclaration(VeltTaggedInput& input);
  int ParseStartTag(VeltTaggedInput& input);
  int ParseEndTag(VeltTaggedInput& input);
  void WriteTakenSpace(VeltTaggedInput& input);
  void DropTagSpace(VeltTaggedInput& input);
  static bool InSet(const std::unordered_set<std::string>& set, const std::string& name) {
    return !set.empty() && set.count(name) != 0;
  }

  SpecialTags m_SpecialTags;
};

}  // namespace koru::markup
