/*
 * Reads a textbase definition from a profile file into one global record, then answers questions
 * about its fields. definition_read first clears that record. It then reads the VELT section's
 * required keys through definition_read_keys, which sends each key's value to a typed destination.
 * After that it reads one FIELDn section per field number from 1 to kMaxField and records which
 * field plays each special role. The accessors check that the field or role is in range and
 * otherwise return 0, null or kNoField, so callers may ask about any number.
 */
#include "definition.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "koru/platform/message.h"
#include "koru/platform/profile.h"
#include "koru/platform/trace.h"
#include "report.h"

namespace velt {
namespace {

// Values are read into a 200-character buffer: at most 199 characters.
constexpr std::size_t kValueMax = 199;

// Pairs a FIELDRULES item with its bit. parse_field_rules and rule_names both walk this table, so
// rule_names lists the set bits in table order, comma separated.
struct RuleName {
  std::string_view name;
  std::uint16_t bit;
};
constexpr RuleName kRuleNames[] = {
    {"NOTEXT", kRuleNoText},         {"NOINDEX", kRuleNoIndex},
    {"PROXIMITY", kRuleProximity},   {"LITERAL", kRuleLiteral},
    {"PREFIX", kRulePrefix},         {"PREFIXHEADER", kRulePrefixHeader},
    {"NUMFIELD", kRuleNumField},     {"SPECIAL", kRuleSpecial},
    {"NO_UNHYPHEN", kRuleNoUnhyphen}, {"INENTRY", kRuleInEntry},
    {"INTAG", kRuleInTag},           {"INHEADING", kRuleInHeading},
    {"NO_UNPUNCTUATE", kRuleNoUnpunctuate}, {"WILDCARD", kRuleWildcard},
};

// Indexed by role. read_special_role matches HTML values only against kRoleTitle through
// kRoleLink; INTERNAL values are compared against their own literal names.
constexpr std::string_view kRoleNames[kRoleCount] = {"TITLE",   "SCRIPT", "TEXT", "ADDRESS",
                                                     "LINK",    "PAGE",   "DATE", "TEXTID"};

// special maps each role to its field number, kNoField while no field has claimed it. complete
// becomes true only once every required VELT key was found.
struct Definition {
  DefinitionHeader header;
  std::array<FieldEntry, kFieldCount> fields;
  std::array<std::uint8_t, kRoleCount> special;
  std::string textbase_name;
  bool complete = false;
  Definition() { special.fill(kNoField); }
};
Definition g_def;

// Calls FN for every item of a list value split at commas and spaces.
template <typename Fn>
void for_each_item(std::string_view text, Fn fn) {
  // Items are split at any comma or space, and empty pieces are skipped: "1, 2" gives "1" and "2",
  // not an empty item between them.
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of(", ", pos);
    if (end == std::string_view::npos) end = text.size();
    if (end > pos) fn(text.substr(pos, end - pos));
    pos = end + 1;
  }
}

// Leading optional sign and decimal digits, saturating; no digits gives 0
// (the profile services read a value that is not a number as 0).
long long leading_number(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  // Each step takes the minimum with kCap, so value stays at or below 2^40 and value * 10 + 9
  // cannot overflow a long long.
  constexpr long long kCap = 1LL << 40;  // far beyond any value that matters
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min(kCap, value * 10 + (text[i] - '0'));
  return negative ? -value : value;
}

std::optional<std::string> read_text(const koru::platform::ProfileSnapshot& file,
                                     std::string_view section, const char* key) {
  auto value = file.find(section, key, kValueMax);
  // An empty value counts as absent, so a required key set to nothing fails just as a missing one
  // does.
  if (!value || value->empty()) return std::nullopt;
  return value;
}

// A text value into a fixed field: as many bytes as fit, NUL only when shorter.
void store_text(std::span<char> dest, std::string_view value) {
  // Zero-filling first leaves a NUL after a shorter value. A value as long as the field leaves
  // none, which is why stored_text bounds its length with strnlen.
  std::fill(dest.begin(), dest.end(), '\0');
  std::copy_n(value.begin(), std::min(value.size(), dest.size()), dest.begin());
}

std::string_view stored_text(std::span<const char> field) {
  return {field.data(), ::strnlen(field.data(), field.size())};
}

// Shows the message, reports it and ends the process, as every fatal
// definition error does. The message goes through the platform's message
// hook: standard error by default, a message box in the desktop program.
[[noreturn]] void definition_fatal(const std::string& message) {
  koru::platform::trace("velt: %s", message.c_str());
  koru::platform::show_message(message, "KORU98", koru::platform::MessageIcon::kError);
  report_fatal();
  std::exit(1);
}

// INTERNAL is looked at before HTML, and a section with neither claims no role. An unknown name,
// or a role some earlier field already holds, ends the process; the message names that earlier
// field.
void read_special_role(int field, const std::string& section,
                       const koru::platform::ProfileSnapshot& file) {
  int role = -1;
  std::string value;
  if (auto internal = read_text(file, section, "INTERNAL")) {
    value = *internal;
    if (value == "PAGE") role = kRolePage;
    else if (value == "DATE") role = kRoleDate;
    else if (value == "TEXTID") role = kRoleTextId;
    else
      definition_fatal("Error in section [" + section + "]: unknown internal field " + value);
  } else if (auto html = read_text(file, section, "HTML")) {
    value = *html;
    for (int r = kRoleTitle; r <= kRoleLink; ++r)
      if (value == kRoleNames[r]) role = r;
    if (role < 0)
      definition_fatal("Error in section [" + section + "]: unknown HTML field " + value);
  } else {
    return;
  }
  if (g_def.special[role] != kNoField)
    definition_fatal("Error in section [" + section + "]: field " +
                     std::to_string(g_def.special[role]) + " already defined as " + value);
  g_def.special[role] = static_cast<std::uint8_t>(field);
}

bool valid_field(int field) { return field >= 0 && field < kFieldCount; }

}  // namespace

std::uint16_t parse_field_rules(std::string_view text) {
  std::uint16_t rules = 0;
  for_each_item(text, [&](std::string_view item) {
    for (const RuleName& r : kRuleNames)
      if (item == r.name) rules |= r.bit;
  });
  return rules;
}

int definition_read_keys(std::string_view section, std::span<const KeySpec> keys,
                         const koru::platform::ProfileSnapshot& file) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const KeySpec& key = keys[i];
    bool present = std::visit(
        [&](auto& dest) -> bool {
          using T = std::decay_t<decltype(dest)>;
          // A missing key gives the sentinel -1, which is stored as 0 and reported absent; a value
          // that reads as -1 is treated the same way. Other values are clamped to 16 bits, so
          // "40000" is stored as 32767.
          if constexpr (std::is_same_v<T, IntegerKey>) {
            auto text = read_text(file, section, key.name);
            long long v = text ? leading_number(*text) : -1;
            *dest.dest = static_cast<std::int16_t>(
                v == -1 ? 0
                        : std::clamp<long long>(v, std::numeric_limits<std::int16_t>::min(),
                                                std::numeric_limits<std::int16_t>::max()));
            return v != -1;
          } else {
            auto text = read_text(file, section, key.name);
            if (!text) return false;
            if constexpr (std::is_same_v<T, TextKey>) {
              store_text(dest.dest, *text);
            } else if constexpr (std::is_same_v<T, TruthKey>) {
              *dest.dest = *text == "TRUE" ? 1 : 0;
            } else if constexpr (std::is_same_v<T, RuleListKey>) {
              *dest.dest = parse_field_rules(*text);
            } else {
              // Each number sets bit v % 8 of byte v / 8; for example 10 sets bit 2 of byte 1.
              // Numbers outside 1..kMaxField are ignored.
              for_each_item(*text, [&](std::string_view item) {
                long long v = leading_number(item);
                if (v >= 1 && v <= kMaxField)
                  (*dest.dest)[static_cast<std::size_t>(v / 8)] |=
                      static_cast<std::uint8_t>(1u << (v % 8));
              });
            }
            return true;
          }
        },
        key.dest);
    // Stops at the first missing required key and returns its index. Keys before it have already
    // been stored, and keys after it are not read.
    if (!present && key.required) return static_cast<int>(i);
  }
  return -1;
}

int definition_read(const std::string& native_path) {
  // Every part of the global record is reset here, so a failed read leaves nothing from an earlier
  // one.
  g_def.header = DefinitionHeader{};
  g_def.special.fill(kNoField);
  // A new start-up describes a new textbase: fields of an earlier run must not
  // survive a definition that turns out incomplete.
  g_def.fields = {};
  g_def.complete = false;

  // Read once: every one of the 127 fields is looked up, most of them absent.
  const koru::platform::ProfileSnapshot file(native_path);
  DefinitionHeader& h = g_def.header;
  const KeySpec velt_keys[] = {
      {"SIGN", TextKey{h.sign}, true},
      {"RELEASE", IntegerKey{&h.release}, true},
      {"TEXTBASENAME", TextKey{h.textbase_name}, true},
      {"TEXTBASEVERSION", IntegerKey{&h.textbase_version}, true},
      {"TEXTBASETITLE", TextKey{h.title}, true},
      {"LARGEMODEL", TruthKey{&h.large_model}, true},
      {"FULLTEXT", TruthKey{&h.full_text}, true},
  };
  // With a required VELT key missing, the result is 0, complete stays false and every field stays
  // undefined.
  if (definition_read_keys("VELT", velt_keys, file) != -1) {
    report_fatal();
    return 0;
  }
  g_def.complete = true;

  // The name field holds 8 characters and its NUL; a longer TEXTBASENAME is
  // cut to 8 so that the name is always a proper string.
  if (h.textbase_name.back() != '\0') {
    koru::platform::trace("velt: TEXTBASENAME longer than %zu characters is cut", kTextbaseNameMax);
    h.textbase_name.back() = '\0';
  }
  g_def.textbase_name = std::string(stored_text(h.textbase_name));

  for (int n = 1; n <= kMaxField; ++n) {
    char name[32], form[256], search[32];
    std::int16_t display = 0;
    std::uint16_t rules = 0;
    IndexSet index{};
    // TextKey writes nothing when SRCHNAME is absent, so this NUL makes stored_text see an empty
    // name.
    search[0] = '\0';
    const KeySpec field_keys[] = {
        {"NAME", TextKey{name}, true},
        {"FIELDRULES", RuleListKey{&rules}, false},
        {"FORM", TextKey{form}, false},
        {"SRCHNAME", TextKey{search}, false},
        {"DISPLAY", IntegerKey{&display}, false},
        {"INDEX", NumberListKey{&index}, false},
    };
    const std::string section = "FIELD" + std::to_string(n);
    FieldEntry& entry = g_def.fields[static_cast<std::size_t>(n)];
    // NAME is the only required field key. A section without it leaves the entry cleared and
    // undefined, and no special role is read for that field.
    if (definition_read_keys(section, field_keys, file) != -1) {
      entry = FieldEntry{};
      continue;
    }
    entry.defined = 1;
    entry.rules = rules;
    std::string_view sname = stored_text(search);
    if (!sname.empty()) entry.search_name = std::string(sname);
    // index_set is kept only when some bit is set, so field_index_set returns null both for a
    // missing INDEX and for one with no usable numbers.
    if (std::any_of(index.begin(), index.end(), [](std::uint8_t b) { return b != 0; }))
      entry.index_set = index;
    read_special_role(n, section, file);
  }
  return 1;
}

const DefinitionHeader& definition_header() { return g_def.header; }
bool definition_complete() { return g_def.complete; }

bool field_defined(int field) {
  return valid_field(field) && g_def.fields[static_cast<std::size_t>(field)].defined != 0;
}

std::uint16_t field_rules(int field) {
  return valid_field(field) ? g_def.fields[static_cast<std::size_t>(field)].rules : 0;
}

const char* field_search_name(int field) {
  if (!valid_field(field)) return nullptr;
  const auto& name = g_def.fields[static_cast<std::size_t>(field)].search_name;
  return name ? name->c_str() : nullptr;
}

const IndexSet* field_index_set(int field) {
  if (!valid_field(field)) return nullptr;
  const auto& set = g_def.fields[static_cast<std::size_t>(field)].index_set;
  return set ? &*set : nullptr;
}

// Scans downward from kMaxField and returns the first defined field, or 0 when no field is
// defined.
int highest_defined_field() {
  for (int n = kMaxField; n >= 1; --n)
    if (field_defined(n)) return n;
  return 0;
}

std::uint8_t special_field(int role) {
  return (role >= 0 && role < kRoleCount) ? g_def.special[static_cast<std::size_t>(role)]
                                          : kNoField;
}

bool full_text() { return g_def.header.full_text != 0; }

const std::string& textbase_name() { return g_def.textbase_name; }

std::string_view special_role_name(int role) {
  return (role >= 0 && role < kRoleCount) ? kRoleNames[role] : std::string_view{};
}

std::string rule_names(std::uint16_t rules) {
  std::string out;
  for (const RuleName& r : kRuleNames) {
    if ((rules & r.bit) == 0) continue;
    if (!out.empty()) out += ',';
    out += r.name;
  }
  return out;
}

}  // namespace velt
