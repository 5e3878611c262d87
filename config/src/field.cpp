/*
 * Parses the rule and index lists of a field definition and keeps, per file type, the tag and
 * attribute records that tie a field to document text. Records for each file type sit in an
 * optional slot indexed by file type. A disengaged slot means nothing was loaded for that type; an
 * engaged but empty slot is possible too. The matching methods walk the slot for one file type and
 * stop at the first record that matches.
 */
#include "koru/config/field.h"

#include <algorithm>
#include <array>
#include <utility>

namespace koru::config {
namespace {

// Calls FN for each item of a list separated by commas or spaces, skipping empty items: "WILDCARD,
// TAG" gives "WILDCARD", then an empty run at the space (skipped), then "TAG".
template <typename Fn>
void for_each_item(std::string_view text, Fn fn) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = text.find_first_of(", ", i);
    if (end == std::string_view::npos) end = text.size();
    if (end > i) fn(text.substr(i, end - i));
    i = end + 1;
  }
}

// Null for a negative index, an index past the end, or a slot never filled, so callers can treat
// all three as having no records.
template <typename T>
const std::vector<T>* element(const std::vector<std::optional<std::vector<T>>>& arrays, int i) {
  if (i < 0 || static_cast<std::size_t>(i) >= arrays.size() || !arrays[static_cast<std::size_t>(i)])
    return nullptr;
  return &*arrays[static_cast<std::size_t>(i)];
}

template <typename T>
void store(std::vector<std::optional<std::vector<T>>>& arrays, int i, std::vector<T> records) {
  if (i < 0) return;
  if (static_cast<std::size_t>(i) >= arrays.size()) arrays.resize(static_cast<std::size_t>(i) + 1);
  arrays[static_cast<std::size_t>(i)] = std::move(records);
}

}  // namespace

// Names match exactly and case-sensitively; unknown names are ignored and duplicates set the same
// bit once.
std::uint32_t Field::parse_rules(std::string_view rules) {
  static constexpr std::array<std::pair<std::string_view, std::uint32_t>, 8> kNames{{
      {"WILDCARD", kWildcard},
      {"NO_UNPUNCTUATE", kNoUnpunctuate},
      {"NUMFIELD", kNumField},
      {"PROXIMITY", kProximity},
      {"AddToGeneral", kAddToGeneral},
      {"ATTRIBUTE", kAttribute},
      {"TAG", kTag},
      {"DATE", kDate},
  }};
  std::uint32_t flags = 0;
  for_each_item(rules, [&](std::string_view item) {
    for (const auto& [name, bit] : kNames)
      if (item == name) flags |= bit;
  });
  return flags;
}

// An item holding any non-digit is skipped whole, and a number that is kFieldCount or larger sets
// no bit.
FieldMask Field::parse_index(std::string_view items) {
  FieldMask mask;
  for_each_item(items, [&](std::string_view item) {
    int value = 0;
    for (char c : item) {
      if (c < '0' || c > '9') return;
      value = std::min(value * 10 + (c - '0'), kFieldCount);  // long numbers stay out of range
    }
    if (value < kFieldCount) mask.set(static_cast<std::size_t>(value));
  });
  return mask;
}

// The field starts with no tag or attribute records for any file type.
Field::Field(std::string name, std::uint32_t flags, std::int32_t number, FieldMask index_set)
    : m_strName(std::move(name)), m_nFlags(flags), m_nNumber(number), m_maskIndex(index_set) {}

const std::vector<CVeltTag>* Field::tags(int file_type) const {
  return element(m_oaTagArrays, file_type);
}

const std::vector<CVeltAttribute>* Field::attributes(int file_type) const {
  return element(m_oaAttributeArrays, file_type);
}

void Field::set_tags(int file_type, std::vector<CVeltTag> tags) {
  store(m_oaTagArrays, file_type, std::move(tags));
}

void Field::set_attributes(int file_type, std::vector<CVeltAttribute> attributes) {
  store(m_oaAttributeArrays, file_type, std::move(attributes));
}

// Disengages the slots of FILE_TYPE without shrinking the arrays, so the type then reads as having
// no records.
void Field::drop_records(int file_type) {
  if (file_type < 0) return;
  auto i = static_cast<std::size_t>(file_type);
  if (i < m_oaTagArrays.size()) m_oaTagArrays[i].reset();
  if (i < m_oaAttributeArrays.size()) m_oaAttributeArrays[i].reset();
}

bool Field::matches_tag(int file_type, const std::string& path) const {
  if (const auto* records = tags(file_type))
    for (const CVeltTag& tag : *records)
      if (tag.matches(path)) return true;
  return false;
}

bool Field::matches_attribute(int file_type, const std::string& path,
                              const std::string& name) const {
  if (const auto* records = attributes(file_type))
    for (const CVeltAttribute& attribute : *records)
      if (attribute.matches(path, name)) return true;
  return false;
}

}  // namespace koru::config
