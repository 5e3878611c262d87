// The textbase definition file: a profile file with a [VELT] section that
// names the textbase and [FIELD1] .. [FIELD127] sections that define its
// fields. Read once per start-up into the definition header, the field table
// and the special-field map, which the rest of the engine consults.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "koru/platform/profile.h"

namespace velt {

constexpr int kFieldCount = 128;  // field numbers 0..127; 0 is never defined
constexpr int kMaxField = 127;
constexpr std::uint8_t kNoField = 255;
// The longest textbase name: the stored name field is 9 bytes with its NUL.
constexpr std::size_t kTextbaseNameMax = 8;

// Field rule flags (FIELDRULES).
enum RuleFlag : std::uint16_t {
  kRuleNoText = 0x8000,
  kRuleNoIndex = 0x4000,
  kRuleProximity = 0x2000,
  kRuleLiteral = 0x1000,
  kRulePrefix = 0x0800,
  kRulePrefixHeader = 0x0400,
  kRuleNumField = 0x0200,
  kRuleSpecial = 0x0100,
  kRuleNoUnhyphen = 0x0080,
  kRuleInEntry = 0x0040,
  kRuleInTag = 0x0020,
  kRuleInHeading = 0x0010,
  kRuleNoUnpunctuate = 0x0008,
  kRuleWildcard = 0x0004,
};

// Roles of the special-field map, by entry.
enum SpecialRole : int {
  kRoleTitle = 0,
  kRoleScript = 1,
  kRoleText = 2,
  kRoleAddress = 3,
  kRoleLink = 4,
  kRolePage = 5,
  kRoleDate = 6,
  kRoleTextId = 7,
  kRoleCount = 8,
};

// A set of field numbers 1..127: bit n is bit (n % 8) of byte (n / 8).
using IndexSet = std::array<std::uint8_t, 16>;

// The [VELT] values as stored. Text fields keep the stored widths; a value
// that fills its field has no NUL there, so read them with the accessors.
struct DefinitionHeader {
  std::array<char, 6> sign{};
  std::int16_t release = 0;
  std::array<char, 9> textbase_name{};
  std::int16_t textbase_version = 0;
  std::array<char, 17> title{};
  std::uint8_t large_model = 0;
  std::uint8_t full_text = 0;
};

struct FieldEntry {
  std::uint8_t defined = 0;
  std::uint16_t rules = 0;
  std::optional<std::string> search_name;
  std::optional<IndexSet> index_set;
};

// Reads the definition file at NATIVE_PATH. Returns 1 when everything was
// read, 0 when a required [VELT] key was missing (then no field is defined and
// the textbase name keeps its earlier value). An unknown INTERNAL or HTML value
// and a role given to two fields are fatal: the message is shown and the
// process ends with exit code 1.
int definition_read(const std::string& native_path);

// The table-driven key reader. Each kind of key has its destination type.
struct TextKey { std::span<char> dest; };         // copied, NUL only when shorter
struct IntegerKey { std::int16_t* dest; };        // -1 or no value: missing
struct TruthKey { std::uint8_t* dest; };          // 1 exactly for "TRUE"
struct RuleListKey { std::uint16_t* dest; };      // parse_field_rules
struct NumberListKey { IndexSet* dest; };         // numbers 1..127 set bits
using KeyDestination = std::variant<TextKey, IntegerKey, TruthKey, RuleListKey, NumberListKey>;

struct KeySpec {
  const char* name;
  KeyDestination dest;
  bool required;
};

// Reads the keys of SECTION in table order. Returns -1 when every required key
// was found, else the position of the first required key that was missing
// (reading stops there).
int definition_read_keys(std::string_view section, std::span<const KeySpec> keys,
                         const koru::platform::ProfileSnapshot& file);

std::uint16_t parse_field_rules(std::string_view text);

// Accessors. Field numbers outside 0..127 read as undefined.
const DefinitionHeader& definition_header();
bool definition_complete();  // the last definition_read found every [VELT] key
bool field_defined(int field);
std::uint16_t field_rules(int field);
const char* field_search_name(int field);  // nullptr when none
const IndexSet* field_index_set(int field);  // nullptr when none
int highest_defined_field();                 // 0 when no field is defined
std::uint8_t special_field(int role);        // kNoField when none or role unknown
bool full_text();
const std::string& textbase_name();
std::string_view special_role_name(int role);  // "TITLE", ..., "" for unknown

// Names of the rule flags set in RULES, in table order, joined by ",".
std::string rule_names(std::uint16_t rules);

}  // namespace velt
