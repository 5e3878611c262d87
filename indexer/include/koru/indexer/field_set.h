// The fields of a textbase being built: per field number 0..127 whether it is
// defined, its rule flags, search name, index set and special role. Filled
// from the textbase definition file (through the engine's reader, so both
// sides parse it alike) or directly by tests and tools.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

#include "definition.h"  // engine: rule flags, roles, field limits

namespace koru::indexer {

using FieldMask = std::bitset<velt::kFieldCount>;

struct FieldDef {
  bool defined = false;
  std::uint16_t rules = 0;
  std::string name;
  std::string search_name;
  FieldMask also_index;  // INDEX: further fields its words are indexed under
  // The KEYWORDS rule (the indexer's own: the engine passes over it): the
  // field's text is a list of keywords, each also indexed whole as one
  // dictionary entry (KeywordList).
  bool keywords = false;
};

class FieldSet {
 public:
  FieldSet();

  // Defines field NUMBER (1..127); other numbers are ignored.
  void define(int number, FieldDef def);
  // Gives ROLE to FIELD (255: nobody).
  void set_role(velt::SpecialRole role, int field);

  const FieldDef& field(int number) const;
  bool defined(int number) const { return field(number).defined; }
  bool has_rule(int number, std::uint16_t rule) const { return (field(number).rules & rule) != 0; }
  int role_field(velt::SpecialRole role) const;  // 255 when no field has it
  int highest_defined() const;                   // 0 when none

  // Wildcard slots number the fields with the WILDCARD rule from 1, in field
  // order; field 0 has slot 0; -1 for a field without a slot.
  int wildcard_slot(int number) const;
  int wildcard_slot_count() const;

  // The fields the engine's definition reader holds (velt::definition_read
  // must have run).
  static FieldSet from_engine_definition();

 private:
  std::array<FieldDef, velt::kFieldCount> fields_;
  std::array<std::uint8_t, velt::kRoleCount> roles_;
};

}  // namespace koru::indexer
