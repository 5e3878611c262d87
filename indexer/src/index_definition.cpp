/*
 * Reads an index definition profile and a field-set profile into structures, reporting a bad input
 * as nullopt with a message in the error out-parameter. load_index_definition checks the Index
 * section and its 1 to 64 FileType sections, resolving named files against the definition's folder
 * through Reader. load_field_set walks FIELD1 up to velt::kMaxField, collecting rules, search
 * names, extra index targets and special roles. type_of then maps a document's extension to one of
 * the loaded types.
 */
#include "koru/indexer/index_definition.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "koru/platform/profile.h"

namespace koru::indexer {
namespace {

namespace fs = std::filesystem;

// Values are cut as the engine's definition reader cuts them.
constexpr std::size_t kValueMax = 199;
// The field rule, beside the engine's own, that makes a field a keyword list.
constexpr const char* kKeywordsRule = "KEYWORDS";

// The char is passed to tolower as unsigned char, so bytes above 127 stay valid input.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Commas, spaces and tabs all separate items, and empty items are dropped, so "html, .htm,,txt"
// gives html, .htm and txt. The appended comma flushes the last item.
std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> items;
  std::string item;
  for (char c : text + ",") {
    if (c == ',' || c == ' ' || c == '\t') {
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item.push_back(c);
    }
  }
  return items;
}

// The name is compared case-insensitively, and only windows-1252 spellings pass.
bool known_code_page(const std::string& name) {
  const std::string n = lower(name);
  return n == "windows-1252" || n == "cp1252" || n == "1252";
}

// Wraps profile lookups on one definition file, with folder_ as the base for relative file names.
class Reader {
 public:
  explicit Reader(const fs::path& path) : path_(path.string()), folder_(path.parent_path()) {}

  std::string text(const std::string& section, const std::string& key) const {
    return platform::profile_string(path_, section, key, "");
  }
  int number(const std::string& section, const std::string& key, int def) const {
    return platform::profile_int(path_, section, key, def);
  }
  // A file named relative to the definition's folder; ERROR when it is missing.
  fs::path file(const std::string& section, const std::string& key, bool required, std::string& error) const {
    const std::string value = text(section, key);
    if (value.empty()) {
      // Only the first error is kept, so the load can go on reading and the earliest problem is
      // the one reported.
      if (required && error.empty()) error = "[" + section + "] " + key + " names no file";
      return {};
    }
    fs::path p = fs::path(value).is_absolute() ? fs::path(value) : folder_ / value;
    std::error_code ec;
    // The path is returned even when the file is missing, so the caller learns of the failure only
    // through error.
    if (!fs::is_regular_file(p, ec) && error.empty())
      error = "[" + section + "] " + key + ": " + p.string() + " is not a readable file";
    return p.lexically_normal();
  }

 private:
  std::string path_;
  fs::path folder_;
};

}  // namespace

// The extension is lowercased and its dot removed, so "Report.HTM" looks up "htm". The first type
// listing it wins, and -1 means no type matches.
int IndexDefinition::type_of(const fs::path& document) const {
  std::string ext = lower(document.extension().string());
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  for (std::size_t i = 0; i < types.size(); ++i)
    if (std::find(types[i].extensions.begin(), types[i].extensions.end(), ext) != types[i].extensions.end())
      return static_cast<int>(i);
  return -1;
}

std::optional<IndexDefinition> load_index_definition(const fs::path& path, std::string& error) {
  // Cleared first, so a non-empty error afterwards always belongs to this call.
  error.clear();
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    error = path.string() + " is not a readable file";
    return std::nullopt;
  }
  const Reader in(path);
  IndexDefinition def;
  def.path = path;
  def.name = in.text("Index", "Name");
  def.title = in.text("Index", "Title");
  // Fields is required, while SpecialTags may be absent but must exist if named. File errors do
  // not return here; they are checked after the types are read.
  def.fields = in.file("Index", "Fields", true, error);
  def.special_tags = in.file("Index", "SpecialTags", false, error);
  const std::string code_page = in.text("Index", "CodePage");
  // An absent CodePage keeps the value def already holds. IndexDynamic below defaults to 1.
  if (!code_page.empty()) def.code_page = code_page;
  def.index_dynamic = in.number("Index", "IndexDynamic", 1);
  def.www_address = in.text("Index", "WWWAddress");
  def.www_root_folder = in.text("Index", "WWWRootFolder");

  // These checks return at once and overwrite any file error recorded above.
  if (def.name.empty() || def.name.size() > velt::kTextbaseNameMax) {
    error = "[Index] Name must have 1 to 8 characters";
    return std::nullopt;
  }
  if (!known_code_page(def.code_page)) {
    error = "code page " + def.code_page + " is not supported; the textbase holds windows-1252";
    return std::nullopt;
  }
  // A missing key reads as 0 and is therefore rejected.
  const int count = in.number("Index", "File Types", 0);
  if (count < 1 || count > 64) {
    error = "[Index] File Types must name 1 to 64 document types";
    return std::nullopt;
  }
  for (int i = 1; i <= count; ++i) {
    const std::string section = "FileType" + std::to_string(i);
    DocumentType type;
    type.name = in.text(section, "Name");
    type.format = in.text(section, "Format");
    type.ftd = in.file(section, "FTD", true, error);
    // split_list never yields an empty item, so e[0] is always valid. ".HTM" and "htm" both end up
    // as "htm".
    for (const std::string& e : split_list(lower(in.text(section, "Extensions"))))
      type.extensions.push_back(e[0] == '.' ? e.substr(1) : e);
    // A type without Extensions matches html and htm documents.
    if (type.extensions.empty()) type.extensions = {"html", "htm"};
    def.types.push_back(std::move(type));
  }
  // Failures from Fields, SpecialTags or any FTD surface here, after every type has been read.
  if (!error.empty()) return std::nullopt;
  return def;
}

std::optional<FieldSet> load_field_set(const fs::path& path, std::string& error) {
  error.clear();
  const std::string file = path.string();
  // Every value is cut to kValueMax characters.
  auto value = [&](const std::string& section, const char* key) {
    return platform::profile_string(file, section, key, "", kValueMax);
  };
  // Maps a field's INTERNAL or HTML value to the special role it claims.
  static constexpr struct {
    const char* key;
    const char* name;
    velt::SpecialRole role;
  } kRoles[] = {{"INTERNAL", "PAGE", velt::kRolePage},     {"INTERNAL", "DATE", velt::kRoleDate},
                {"INTERNAL", "TEXTID", velt::kRoleTextId}, {"HTML", "TITLE", velt::kRoleTitle},
                {"HTML", "SCRIPT", velt::kRoleScript},     {"HTML", "TEXT", velt::kRoleText},
                {"HTML", "ADDRESS", velt::kRoleAddress},   {"HTML", "LINK", velt::kRoleLink}};

  FieldSet set;
  for (int n = 1; n <= velt::kMaxField; ++n) {
    const std::string section = "FIELD" + std::to_string(n);
    FieldDef def;
    def.name = value(section, "NAME");
    // A number without NAME is skipped, so field numbers may have gaps.
    if (def.name.empty()) continue;
    const std::string rules = value(section, "FIELDRULES");
    def.rules = velt::parse_field_rules(rules);
    // The KEYWORDS flag needs an exact uppercase item in the split rule list.
    for (const std::string& rule : split_list(rules))
      if (rule == kKeywordsRule) def.keywords = true;
    def.search_name = value(section, "SRCHNAME").substr(0, 32);
    // Targets outside 1 to kMaxField are dropped, so an item of 0 sets nothing.
    for (const std::string& item : split_list(value(section, "INDEX"))) {
      const int v = platform::profile_parse_int(item);
      if (v >= 1 && v <= velt::kMaxField) def.also_index.set(static_cast<std::size_t>(v));
    }
    set.define(n, std::move(def));

    // INTERNAL wins over HTML, as the engine reads them.
    std::string key = "INTERNAL", role_name = value(section, "INTERNAL");
    if (role_name.empty()) {
      key = "HTML";
      role_name = value(section, "HTML");
    }
    // A field with neither INTERNAL nor HTML claims no role.
    if (role_name.empty()) continue;
    const auto* role = std::find_if(std::begin(kRoles), std::end(kRoles),
                                    [&](const auto& r) { return key == r.key && role_name == r.name; });
    if (role == std::end(kRoles)) {
      error = "[" + section + "]: unknown " + key + " field " + role_name;
      return std::nullopt;
    }
    // Each role may belong to only one field. A second claimant fails, and the message names the
    // field that holds the role.
    if (set.role_field(role->role) != velt::kNoField) {
      error = "[" + section + "]: field " + std::to_string(set.role_field(role->role)) + " already defined as " +
              role_name;
      return std::nullopt;
    }
    set.set_role(role->role, n);
  }
  return set;
}

}  // namespace koru::indexer
