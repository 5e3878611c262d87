// A parser of tagged text: reads with a VeltTaggedInput, writes with a
// VeltTaggedOutput, and keeps the record of open elements to match end tags
// under the tag flags (tag_flags.h).
#pragma once

#include <cstdint>
#include <string>

#include "koru/markup/open_tag_record.h"
#include "koru/markup/velt_parse_file.h"
#include "koru/markup/velt_tag.h"
#include "koru/markup/velt_tagged_comment.h"

namespace koru::markup {

class VeltParseTaggedFile : public VeltParseFile {
 public:
  std::unique_ptr<VeltOutput> CreateOutput() override;
  std::unique_ptr<VeltInput> CreateInput() override;
  // Reports the elements left open; with kTagCloseAtEnd closes them.
  int OnEndOfInput() override;
  void Reset() override;

  // Records the element as open.
  virtual void OnStartTag(const VeltTag& tag);
  virtual int OnEndTag(const std::string& name);
  virtual void OnComment(const VeltTaggedComment& comment) = 0;

  // Closes the innermost open element NAME (see the tag flags); 0 on a
  // nesting error or when OnEndTag fails.
  int CloseTag(const std::string& name);
  // Closes, innermost first through OnEndTag, every element opened at or
  // after POSITION (an OpenTagRecord position; 0 closes all).
  int CloseOpenTags(std::size_t position);

  // The record in text form, outermost first: "<html><body><p>".
  std::string GetOpenTags() const { return m_OpenTags.Text(); }
  const std::string& OpenTagsText() const { return m_OpenTags.Text(); }
  const OpenTagRecord& OpenTags() const { return m_OpenTags; }

  void SetFlags(std::uint32_t flags) { m_nFlags = flags; }
  std::uint32_t GetFlags() const { return m_nFlags; }

 protected:
  OpenTagRecord m_OpenTags;
  std::uint32_t m_nFlags = 0;
};

}  // namespace koru::markup
