// One field of the textbase as the application sees it: its name, rule flags
// and number from the textbase definition file, and per file type the tag and
// attribute records that say where its text stands in a document.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "koru/config/field_mask.h"
#include "koru/config/velt_attribute.h"
#include "koru/config/velt_tag.h"

namespace koru::config {

class Field {
 public:
  // Rule flags; the names are those of the FIELDRULES list.
  static constexpr std::uint32_t kMain = 0x0001;  // field 0, no name of its own
  static constexpr std::uint32_t kWildcard = 0x0004;
  static constexpr std::uint32_t kNoUnpunctuate = 0x0008;
  static constexpr std::uint32_t kNumField = 0x0200;
  static constexpr std::uint32_t kProximity = 0x2000;
  static constexpr std::uint32_t kAddToGeneral = 0x10000;
  static constexpr std::uint32_t kAttribute = 0x20000;
  static constexpr std::uint32_t kTag = 0x40000;
  static constexpr std::uint32_t kDate = 0x80000;

  // FIELDRULES text to flags: items split at commas and spaces, names
  // compared exactly, unknown names ignored.
  static std::uint32_t parse_rules(std::string_view rules);
  // INDEX text to a set: each item made only of decimal digits with a value
  // from 0 to 127 sets its bit; anything else is ignored.
  static FieldMask parse_index(std::string_view items);

  Field() = default;
  Field(std::string name, std::uint32_t flags, std::int32_t number, FieldMask index_set = {});

  const std::string& name() const { return m_strName; }
  std::uint32_t flags() const { return m_nFlags; }
  bool has_flag(std::uint32_t flag) const { return (m_nFlags & flag) != 0; }
  void set_flag(std::uint32_t flag) { m_nFlags |= flag; }
  void clear_flag(std::uint32_t flag) { m_nFlags &= ~flag; }
  std::int32_t number() const { return m_nNumber; }
  const FieldMask& index_set() const { return m_maskIndex; }

  // Records of FILE_TYPE, or nullptr when the field has none for it.
  const std::vector<CVeltTag>* tags(int file_type) const;
  const std::vector<CVeltAttribute>* attributes(int file_type) const;
  void set_tags(int file_type, std::vector<CVeltTag> tags);
  void set_attributes(int file_type, std::vector<CVeltAttribute> attributes);
  void drop_records(int file_type);

  bool matches_tag(int file_type, const std::string& path) const;
  bool matches_attribute(int file_type, const std::string& path, const std::string& name) const;

 private:
  std::string m_strName;
  std::uint32_t m_nFlags = 0;
  std::int32_t m_nNumber = 0;
  FieldMask m_maskIndex;
  std::vector<std::optional<std::vector<CVeltTag>>> m_oaTagArrays;
  std::vector<std::optional<std::vector<CVeltAttribute>>> m_oaAttributeArrays;
};

}  // namespace koru::config
