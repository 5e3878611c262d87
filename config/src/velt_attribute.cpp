/*
 * Reads and writes one attribute rule as numbered keys, such as "Attribute Path 3", in the
 * profile's current section, and matches it against an attribute name together with a tag path.
 * The path test reuses CVeltTag's pattern.
 */
#include "koru/config/velt_attribute.h"

#include "koru/config/profile_file.h"

namespace koru::config {

namespace {
std::string numbered(const char* key, int position) { return key + (" " + std::to_string(position)); }
}  // namespace

int CVeltAttribute::write(const ProfileFile& profile, int position) const {
  // The && stops at the first failed write, so the result is 1 only when all three keys were
  // written, and later keys stay unwritten after a failure.
  return profile.write_string(numbered("Attribute Path", position), m_strTagPath) &&
         profile.write_string(numbered("Attribute Name", position), m_strAttributeName) &&
         profile.write_int(numbered("Add to Attribute Field", position), m_nAddToAttributeField);
}

void CVeltAttribute::read(const ProfileFile& profile, int position) {
  profile.read_string(numbered("Attribute Path", position), m_strTagPath);
  // A value that the profile reports as its default text means the key is unset, so it is stored
  // as empty.
  if (profile.is_default(m_strTagPath)) m_strTagPath.clear();
  profile.read_string(numbered("Attribute Name", position), m_strAttributeName);
  if (profile.is_default(m_strAttributeName)) m_strAttributeName.clear();
  m_nAddToAttributeField = profile.read_int(numbered("Add to Attribute Field", position));
}

bool CVeltAttribute::matches(const std::string& path, const std::string& name) const {
  // The name must match exactly; the path goes through the wildcard pattern.
  return name == m_strAttributeName && CVeltTag::matches(path);
}

}  // namespace koru::config
