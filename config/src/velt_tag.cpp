/*
 * Reads and writes one tag rule as numbered keys, such as "Tag Path 2", in the profile's current
 * section, and matches tag paths against the rule's wildcard pattern with tag_path_matches.
 */
#include "koru/config/velt_tag.h"

#include "koru/config/profile_file.h"
#include "koru/config/tag_path_pattern.h"

namespace koru::config {

namespace {
std::string numbered(const char* key, int position) { return key + (" " + std::to_string(position)); }
}  // namespace

int CVeltTag::write(const ProfileFile& profile, int position) const {
  // Writing stops at the first failure; the result is 1 only when all three keys were written.
  return profile.write_string(numbered("Tag Path", position), m_strTagPath) &&
         profile.write_int(numbered("Ignore Parent Fields", position), m_nIgnoreParentFields) &&
         profile.write_int(numbered("Add to Tag Field", position), m_nAddToTagField);
}

void CVeltTag::read(const ProfileFile& profile, int position) {
  profile.read_string(numbered("Tag Path", position), m_strTagPath);
  // A value equal to the profile's default text counts as unset and is stored as empty.
  if (profile.is_default(m_strTagPath)) m_strTagPath.clear();
  m_nIgnoreParentFields = profile.read_int(numbered("Ignore Parent Fields", position));
  m_nAddToTagField = profile.read_int(numbered("Add to Tag Field", position));
}

// An empty pattern matches only an empty path, because the whole path must be used up.
bool CVeltTag::matches(const std::string& path) const { return tag_path_matches(m_strTagPath, path); }

}  // namespace koru::config
