// The application's field table: the fields of the textbase definition file
// ([FIELD0] to [FIELD127]) with, per file type, the tag and attribute records
// of the file-type description (FTD) files. The highlighter asks it which
// fields the text under a tag path, or in an attribute, belongs to.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "koru/config/field.h"
#include "koru/config/field_mask.h"

namespace koru::config {

class ProfileFile;

class FileINI {
 public:
  // Largest file type index load_ftd accepts, and the most tag or attribute
  // records one field may declare; larger counts are treated as damage.
  static constexpr int kMaxFileTypes = 1024;
  static constexpr int kMaxRecords = 4096;

  FileINI() = default;
  FileINI(const FileINI&) = delete;
  FileINI& operator=(const FileINI&) = delete;

  // Replaces the table with the fields of the definition file. A field whose
  // NAME is missing or empty stays undefined. Returns 1, or 0 when the file is
  // missing, a folder or unreadable (the table is then empty).
  int load(const std::string& path);

  // Reads the records of FILE_TYPE from an FTD file, replacing those it had.
  // A key present with an empty value, an absurd record count, or a file that
  // cannot be read ends the loading: with PASS_ON non-zero the
  // VeltINIException is thrown on, otherwise 0 is returned. Records read
  // before the failure stay.
  int load_ftd(int file_type, const std::string& path, int pass_on);

  // Adds FIELD under its number, replacing any field there, and gives it the
  // roles its flags name (the field that held a role before loses the flag).
  void register_field(const Field& field);
  void clear();

  void set_file_type(int file_type) { m_nFileType = file_type; }
  int file_type() const { return m_nFileType; }

  FieldMask fields_for_tag(const std::string& tag_path) const;
  FieldMask fields_for_attribute(const std::string& tag_path, const std::string& name) const;

  const Field* field(int number) const;
  bool is_defined(int number) const;
  const FieldMask& defined_fields() const { return m_maskDefined; }
  int count() const { return m_nCount; }
  // Lowest number that may be free, or -1 when every number is taken.
  int next_free_number() const { return m_nNextFree; }

  // Role holders, or nullptr.
  const Field* main_field() const { return m_pMainField; }
  const Field* attribute_field() const { return m_pAttributeField; }
  const Field* tag_field() const { return m_pTagField; }

 private:
  void take_role(Field*& slot, Field* field, std::uint32_t flag);
  void load_ftd_records(int file_type, ProfileFile& profile);

  std::array<std::unique_ptr<Field>, kFieldCount> m_apFields;
  FieldMask m_maskDefined;
  Field* m_pMainField = nullptr;
  Field* m_pAttributeField = nullptr;
  Field* m_pTagField = nullptr;
  int m_nFileType = 0;
  int m_nNextFree = 1;
  int m_nCount = 0;
};

}  // namespace koru::config
