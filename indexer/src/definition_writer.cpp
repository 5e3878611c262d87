/*
 * Writes a textbase definition as profile text. A VELT section holds the identity and options.
 * Then comes one FIELDn section per defined field, giving its name, rules, search name, the fields
 * it is also indexed into, and any special role.
 */
#include "koru/indexer/definition_writer.h"

#include <array>

#include "koru/indexer/paged_index.h"
#include "profile_text.h"

namespace koru::indexer {

std::string build_definition(const Corpus& corpus, const DefinitionOptions& options) {
  if (corpus.name.empty() || corpus.name.size() > velt::kTextbaseNameMax)
    throw IndexError("the textbase name \"" + corpus.name + "\" must have 1 to 8 characters");
  ProfileText ini;
  ini.section("VELT");
  ini.value("SIGN", "KORUTB");
  ini.value("RELEASE", options.release);
  ini.value("TEXTBASENAME", corpus.name);
  ini.value("TEXTBASEVERSION", options.version);
  // The title falls back to the name, and a given title is cut to its first 16 characters.
  ini.value("TEXTBASETITLE", options.title.empty() ? corpus.name : options.title.substr(0, 16));
  ini.value("LARGEMODEL", "TRUE");
  ini.value("FULLTEXT", options.full_text ? "TRUE" : "FALSE");

  // This table is the reverse of the field set's role table, indexed by field, with -1 meaning no
  // role. A role whose field lies outside 1..kMaxField is skipped. A field holding two roles is an
  // error, because each section can name only one.
  std::array<int, velt::kFieldCount> role_of;
  role_of.fill(-1);
  for (int role = 0; role < velt::kRoleCount; ++role) {
    const int f = corpus.fields.role_field(static_cast<velt::SpecialRole>(role));
    if (f < 1 || f > velt::kMaxField) continue;
    if (role_of[static_cast<std::size_t>(f)] >= 0)
      throw IndexError("field " + std::to_string(f) + " has two special roles; a definition names one");
    role_of[static_cast<std::size_t>(f)] = role;
  }

  for (int n = 1; n <= velt::kMaxField; ++n) {
    const FieldDef& def = corpus.fields.field(n);
    if (!def.defined) continue;
    ini.section("FIELD" + std::to_string(n));
    ini.value("NAME", def.name.empty() ? "FIELD" + std::to_string(n) : def.name);
    if (def.rules) ini.value("FIELDRULES", velt::rule_names(def.rules));
    if (!def.search_name.empty()) ini.value("SRCHNAME", def.search_name);
    std::string index;
    for (int i = 1; i <= velt::kMaxField; ++i)
      if (def.also_index.test(static_cast<std::size_t>(i))) index += (index.empty() ? "" : ",") + std::to_string(i);
    if (!index.empty()) ini.value("INDEX", index);
    const int role = role_of[static_cast<std::size_t>(n)];
    // Roles numbered from velt::kRolePage upward are written as INTERNAL, and lower ones as HTML,
    // each by its role name.
    if (role >= velt::kRolePage) ini.value("INTERNAL", velt::special_role_name(role));
    else if (role >= 0) ini.value("HTML", velt::special_role_name(role));
  }
  return ini.text();
}

}  // namespace koru::indexer
