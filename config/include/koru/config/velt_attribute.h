// One attribute record of a field in a file-type description: the field's text
// is the value of the attribute NAME on tags whose path matches the pattern.
#pragma once

#include <cstdint>
#include <string>

#include "koru/config/velt_tag.h"

namespace koru::config {

class CVeltAttribute : public CVeltTag {
 public:
  CVeltAttribute() = default;
  CVeltAttribute(std::string tag_path, std::string attribute_name)
      : CVeltTag(std::move(tag_path)), m_strAttributeName(std::move(attribute_name)) {}

  int write(const ProfileFile& profile, int position) const override;
  void read(const ProfileFile& profile, int position) override;

  const std::string& attribute_name() const { return m_strAttributeName; }
  // The name compares exactly: ALT is not alt.
  bool matches(const std::string& path, const std::string& name) const;

  std::int32_t add_to_attribute_field() const { return m_nAddToAttributeField; }

 private:
  std::string m_strAttributeName;
  std::int32_t m_nAddToAttributeField = 0;
};

}  // namespace koru::config
