// One tag record of a field in a file-type description: the tag path pattern
// under which the field's text stands in documents of that file type.
#pragma once

#include <cstdint>
#include <string>

namespace koru::config {

class ProfileFile;

class CVeltTag {
 public:
  CVeltTag() = default;
  explicit CVeltTag(std::string tag_path) : m_strTagPath(std::move(tag_path)) {}
  CVeltTag(const CVeltTag&) = default;
  CVeltTag& operator=(const CVeltTag&) = default;
  CVeltTag(CVeltTag&&) = default;
  CVeltTag& operator=(CVeltTag&&) = default;
  virtual ~CVeltTag() = default;

  // Record POSITION (1-based) of the profile's current section.
  virtual int write(const ProfileFile& profile, int position) const;
  // A missing key reads as an empty path or 0; an empty value throws when the
  // profile has its throw flag set.
  virtual void read(const ProfileFile& profile, int position);

  const std::string& tag_path() const { return m_strTagPath; }
  bool matches(const std::string& path) const;

  // Kept for the indexing side; nothing here reads them.
  std::int32_t ignore_parent_fields() const { return m_nIgnoreParentFields; }
  std::int32_t add_to_tag_field() const { return m_nAddToTagField; }

 protected:
  std::string m_strTagPath;
  std::int32_t m_nIgnoreParentFields = 0;
  std::int32_t m_nAddToTagField = 0;
};

}  // namespace koru::config
