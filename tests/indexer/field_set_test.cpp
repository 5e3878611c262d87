// Field sets: wildcard slots as the word list numbers them, and the fields
// read back through the engine's definition reader.
#include "koru/indexer/field_set.h"

#include <gtest/gtest.h>

#include "definition.h"
#include "koru/indexer/definition_writer.h"
#include "koru/indexer/index_definition.h"
#include "temp_dir.h"

namespace koru::indexer {
namespace {

// Wildcard fields get slots 1, 2, 3 in field-number order. Field 0 has slot 0, and fields without
// the rule get -1. The count of 3 leaves out field 0's slot.
TEST(FieldSet, WildcardSlotsNumberTheWildcardFieldsInOrder) {
  FieldSet f;
  f.define(2, {true, velt::kRuleWildcard, "A", "", {}});
  f.define(5, {true, 0, "B", "", {}});
  f.define(9, {true, velt::kRuleWildcard | velt::kRuleProximity, "C", "", {}});
  f.define(127, {true, velt::kRuleWildcard, "D", "", {}});
  f.define(0, {true, velt::kRuleWildcard, "never", "", {}});    // field 0 cannot be defined
  f.define(128, {true, velt::kRuleWildcard, "never", "", {}});  // nor beyond 127
  EXPECT_EQ(f.wildcard_slot_count(), 3);
  const std::pair<int, int> slots[] = {{0, 0}, {1, -1}, {2, 1}, {5, -1}, {9, 2}, {100, -1}, {127, 3}};
  for (auto [field, slot] : slots) EXPECT_EQ(f.wildcard_slot(field), slot) << field;
  EXPECT_EQ(f.highest_defined(), 127);
  EXPECT_FALSE(f.defined(0));
}

// The definition is written to a file, read by the engine, and rebuilt. Then every field's flags,
// rules, search name and also_index set, and every role, must come back unchanged.
TEST(FieldSet, ReadBackThroughTheEngineDefinitionReader) {
  Corpus c;
  c.name = "FIELDS";
  c.fields.define(1, {true, velt::kRuleWildcard | velt::kRuleProximity, "Title", "title", {}});
  FieldDef kw{true, velt::kRulePrefix | velt::kRuleNoUnhyphen, "Keywords", "kw", {}};
  kw.also_index.set(1);
  kw.also_index.set(77);
  c.fields.define(4, kw);
  c.fields.define(77, {true, velt::kRuleNumField, "Pages", "", {}});
  c.fields.set_role(velt::kRolePage, 77);
  c.fields.set_role(velt::kRoleTitle, 1);

  koru::testing::TempDir tmp;
  const auto path = tmp.write("FIELDS.ini", build_definition(c));
  ASSERT_EQ(velt::definition_read(path.string()), 1);
  const FieldSet back = FieldSet::from_engine_definition();
  for (int f = 0; f < velt::kFieldCount; ++f) {
    EXPECT_EQ(back.defined(f), c.fields.defined(f)) << f;
    EXPECT_EQ(back.field(f).rules, c.fields.field(f).rules) << f;
    EXPECT_EQ(back.field(f).search_name, c.fields.field(f).search_name) << f;
    EXPECT_EQ(back.field(f).also_index, c.fields.field(f).also_index) << f;
  }
  for (int r = 0; r < velt::kRoleCount; ++r)
    EXPECT_EQ(back.role_field(static_cast<velt::SpecialRole>(r)), c.fields.role_field(static_cast<velt::SpecialRole>(r)));
  // Title is the only wildcard field here, so it takes slot 1.
  EXPECT_EQ(back.wildcard_slot(1), 1);
}

TEST(FieldSet, SampleDefinitionHoldsTheSearchFormFields) {
  std::string error;
  const auto f = load_field_set(KORU_SOURCE_DIR "/samples/index/koru98-fields.ini", error);
  ASSERT_TRUE(f.has_value()) << error;
  EXPECT_EQ(f->role_field(velt::kRoleTitle), 2);
  EXPECT_EQ(f->role_field(velt::kRolePage), 8);
  EXPECT_EQ(f->role_field(velt::kRoleDate), 9);
  // The two blank leading entries make the indices match the field numbers 2 to 7.
  const char* names[] = {"", "", "title", "author", "affiliation", "keyword", "abstract", "category"};
  for (int n = 2; n <= 7; ++n) EXPECT_EQ(f->field(n).search_name, names[n]) << n;
  EXPECT_EQ(f->wildcard_slot_count(), 5);  // the five named fields of the form
  EXPECT_EQ(f->highest_defined(), 9);
}

}  // namespace
}  // namespace koru::indexer
