/*
 * Holds the definition of each field numbered 1 to velt::kMaxField and the field that plays each
 * special role. define and set_role ignore numbers out of range, and the lookups return an
 * undefined field or velt::kNoField for them. from_engine_definition builds a set from the
 * engine's own field tables.
 */
#include "koru/indexer/field_set.h"

namespace koru::indexer {

FieldSet::FieldSet() { roles_.fill(velt::kNoField); }

void FieldSet::define(int number, FieldDef def) {
  if (number < 1 || number > velt::kMaxField) return;
  // A stored definition is marked defined whatever its flag said.
  def.defined = true;
  fields_[static_cast<std::size_t>(number)] = std::move(def);
}

void FieldSet::set_role(velt::SpecialRole role, int field) {
  if (role < 0 || role >= velt::kRoleCount) return;
  // A field out of range sets the role to kNoField, clearing any field it had.
  roles_[static_cast<std::size_t>(role)] =
      (field >= 1 && field <= velt::kMaxField) ? static_cast<std::uint8_t>(field) : velt::kNoField;
}

const FieldDef& FieldSet::field(int number) const {
  static const FieldDef undefined;
  // Field 0 is read from the table. Only numbers outside 0..kMaxField get the shared undefined
  // definition.
  if (number < 0 || number > velt::kMaxField) return undefined;
  return fields_[static_cast<std::size_t>(number)];
}

int FieldSet::role_field(velt::SpecialRole role) const {
  if (role < 0 || role >= velt::kRoleCount) return velt::kNoField;
  return roles_[static_cast<std::size_t>(role)];
}

int FieldSet::highest_defined() const {
  for (int f = velt::kMaxField; f >= 1; --f)
    if (fields_[static_cast<std::size_t>(f)].defined) return f;
  return 0;
}

// Slots count wildcard fields from 1 up to and including this one. For example, with wildcard
// fields 2, 5 and 9, field 5 gets slot 2. Field 0 always has slot 0, and a field without the rule
// gets -1.
int FieldSet::wildcard_slot(int number) const {
  if (number == 0) return 0;
  if (!defined(number) || !has_rule(number, velt::kRuleWildcard)) return -1;
  int slot = 0;
  for (int f = 1; f <= number; ++f)
    if (defined(f) && has_rule(f, velt::kRuleWildcard)) ++slot;
  return slot;
}

int FieldSet::wildcard_slot_count() const {
  int n = 0;
  for (int f = 1; f <= velt::kMaxField; ++f)
    if (defined(f) && has_rule(f, velt::kRuleWildcard)) ++n;
  return n;
}

FieldSet FieldSet::from_engine_definition() {
  FieldSet set;
  for (int f = 1; f <= velt::kMaxField; ++f) {
    if (!velt::field_defined(f)) continue;
    FieldDef def;
    def.rules = velt::field_rules(f);
    if (const char* s = velt::field_search_name(f)) def.search_name = s;
    if (const velt::IndexSet* idx = velt::field_index_set(f))
      for (int n = 1; n <= velt::kMaxField; ++n)
        if ((*idx)[static_cast<std::size_t>(n / 8)] & (1u << (n % 8))) def.also_index.set(static_cast<std::size_t>(n));
    set.define(f, std::move(def));
  }
  for (int r = 0; r < velt::kRoleCount; ++r) {
    std::uint8_t f = velt::special_field(r);
    if (f != velt::kNoField) set.set_role(static_cast<velt::SpecialRole>(r), f);
  }
  return set;
}

}  // namespace koru::indexer
