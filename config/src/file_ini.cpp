/*
 * Builds the field table from a textbase definition file, then attaches to each field the tag and
 * attribute records of an FTD file for one file type. Callers load the definition file first and
 * then load_ftd for each file type. set_file_type chooses whose records the lookups consult. The
 * table owns each Field; the main, attribute and tag role pointers point into it and are reset
 * whenever the fields they name are replaced or cleared.
 */
#include "koru/config/file_ini.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "koru/config/profile_file.h"
#include "koru/config/velt_ini_exception.h"
#include "koru/platform/trace.h"

namespace koru::config {
namespace {

// A record count beyond any real description would make the reader loop for
// hours over keys that are not there.
std::int32_t checked_count(const ProfileFile& profile, const char* key, int field) {
  // A missing or negative count reads as 0 or below, so the caller stores no records. The
  // exception is thrown whatever the profile's throw flag is, and load_ftd catches it.
  std::int32_t n = profile.read_int(key);
  if (n > FileINI::kMaxRecords)
    throw VeltINIException(profile.path(), ERANGE,
                           "[Field" + std::to_string(field) + "] " + key + "=" + std::to_string(n) +
                               " is out of range");
  return n;
}

// Turns the access state into an errno value for the trace and the exception; EIO covers an enum
// value outside the listed ones.
int access_error(ProfileFile::Access access) {
  switch (access) {
    case ProfileFile::Access::kReadable: return 0;
    case ProfileFile::Access::kMissing: return ENOENT;
    case ProfileFile::Access::kFolder: return EISDIR;
    case ProfileFile::Access::kUnreadable: return EACCES;
  }
  return EIO;
}

}  // namespace

// The selected file type is kept.
void FileINI::clear() {
  for (auto& f : m_apFields) f.reset();
  m_maskDefined.reset();
  m_pMainField = m_pAttributeField = m_pTagField = nullptr;
  m_nNextFree = 1;
  m_nCount = 0;
}

// Throw flag 0: an empty value reads as empty instead of throwing.
int FileINI::load(const std::string& path) {
  clear();
  ProfileFile profile(path, 0);
  if (int error = access_error(profile.access()); error != 0) {
    platform::trace("FileINI::load: definition file %s cannot be read (%s)", path.c_str(),
                    std::strerror(error));
    return 0;
  }
  auto value = [&](const std::string& key) {
    std::string text;
    profile.read_string(key, text);
    // A missing key comes back as the profile's default marker, which is mapped to an empty string
    // here.
    return profile.is_default(text) ? std::string() : text;
  };
  for (int n = 0; n < kFieldCount; ++n) {
    profile.set_section("FIELD" + std::to_string(n));
    // An empty NAME leaves the field undefined, as it does for the engine, so
    // that both sides agree on which fields exist.
    std::string name = value("NAME");
    if (name.empty()) continue;
    register_field(Field(name, Field::parse_rules(value("FIELDRULES")), n,
                         Field::parse_index(value("INDEX"))));
  }
  return 1;
}

// Keeps one holder per role: if field 3 holds kTag and field 7 arrives with kTag, field 3 loses
// the flag and the slot points to 7.
void FileINI::take_role(Field*& slot, Field* field, std::uint32_t flag) {
  if (!field->has_flag(flag)) return;
  if (slot != nullptr && slot != field) slot->clear_flag(flag);
  slot = field;
}

void FileINI::register_field(const Field& field) {
  int n = field.number();
  if (n < 0 || n >= kFieldCount) return;
  auto i = static_cast<std::size_t>(n);
  // Role pointers to the replaced field are cleared before its storage is freed, and the count is
  // lowered so that a replacement leaves it unchanged.
  if (Field* old = m_apFields[i].get()) {
    for (Field** slot : {&m_pMainField, &m_pAttributeField, &m_pTagField})
      if (*slot == old) *slot = nullptr;
    --m_nCount;
  }
  m_apFields[i] = std::make_unique<Field>(field);
  Field* f = m_apFields[i].get();
  m_maskDefined.set(i);
  ++m_nCount;
  // Field 0 is always the main field, and kMain is taken last so that it wins over a main flag set
  // on an earlier field.
  if (n == 0) f->set_flag(Field::kMain);
  take_role(m_pAttributeField, f, Field::kAttribute);
  take_role(m_pTagField, f, Field::kTag);
  take_role(m_pMainField, f, Field::kMain);
  // Advances only when the number filled is the current candidate: with 1 free and 2 already
  // defined, filling 1 moves it to 3. Replacing a field never lowers it.
  if (n == m_nNextFree) {
    while (m_nNextFree < kFieldCount && m_maskDefined.test(static_cast<std::size_t>(m_nNextFree)))
      ++m_nNextFree;
    if (m_nNextFree == kFieldCount) m_nNextFree = -1;
  }
}

int FileINI::load_ftd(int file_type, const std::string& path, int pass_on) {
  try {
    if (file_type < 0 || file_type >= kMaxFileTypes)
      throw VeltINIException(path, EINVAL, "file type " + std::to_string(file_type) + " is out of range");
    // Records of this type are dropped from every field before the file is opened, so a file that
    // fails to open leaves the type with no records.
    for (auto& f : m_apFields)
      if (f) f->drop_records(file_type);
    // Throw flag 1: an empty value in a record throws from inside the read and is caught below.
    ProfileFile profile(path, 1);
    if (int error = access_error(profile.access()); error != 0)
      throw VeltINIException(path, error, "file-type description cannot be read");
    load_ftd_records(file_type, profile);
  } catch (const VeltINIException& e) {
    platform::trace("FileINI::load_ftd: %s", e.what());
    if (pass_on != 0) throw;
    return 0;
  }
  return 1;
}

// Only defined fields are looked up, each in its [FieldN] section, with records numbered from 1; a
// count of 0 or below leaves that type without records for the field.
void FileINI::load_ftd_records(int file_type, ProfileFile& profile) {
  for (auto& f : m_apFields) {
    if (!f) continue;
    int n = f->number();
    profile.set_section("Field" + std::to_string(n));
    std::int32_t k = checked_count(profile, "Tag Number", n);
    if (k > 0) {
      std::vector<CVeltTag> tags(static_cast<std::size_t>(k));
      for (int j = 1; j <= k; ++j) tags[static_cast<std::size_t>(j - 1)].read(profile, j);
      f->set_tags(file_type, std::move(tags));
    }
    std::int32_t m = checked_count(profile, "Attribute Number", n);
    if (m > 0) {
      std::vector<CVeltAttribute> attributes(static_cast<std::size_t>(m));
      for (int j = 1; j <= m; ++j) attributes[static_cast<std::size_t>(j - 1)].read(profile, j);
      f->set_attributes(file_type, std::move(attributes));
    }
  }
}

// Uses the records of the selected file type; a type with no records loaded adds no fields.
FieldMask FileINI::fields_for_tag(const std::string& tag_path) const {
  FieldMask mask;
  for (const auto& f : m_apFields)
    if (f && f->matches_tag(m_nFileType, tag_path)) mask.set(static_cast<std::size_t>(f->number()));
  return mask;
}

FieldMask FileINI::fields_for_attribute(const std::string& tag_path, const std::string& name) const {
  FieldMask mask;
  for (const auto& f : m_apFields)
    if (f && f->matches_attribute(m_nFileType, tag_path, name))
      mask.set(static_cast<std::size_t>(f->number()));
  return mask;
}

// Null for a number out of range or a field not defined.
const Field* FileINI::field(int number) const {
  if (number < 0 || number >= kFieldCount) return nullptr;
  return m_apFields[static_cast<std::size_t>(number)].get();
}

bool FileINI::is_defined(int number) const { return field(number) != nullptr; }

}  // namespace koru::config
