#include "koru/platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "koru/platform/profile.h"
#include "koru/platform/settings.h"
#include "text_util.h"

namespace koru::platform {
namespace {

std::mutex drives_mutex;
std::optional<std::map<char, std::string>> drives_override;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool has_drive(std::string_view p) { return p.size() >= 2 && is_letter(p[0]) && p[1] == ':'; }

// A mapped folder without trailing slashes ("/" stays "/"; "" means the drive is unmapped).
std::string clean_folder(std::string_view folder) {
  folder = detail::trim(folder);
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  return std::string(folder);
}

std::vector<std::string> split_components(std::string_view rest) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (pos <= rest.size()) {
    std::size_t sep = rest.find_first_of("\\/", pos);
    std::size_t end = sep == std::string_view::npos ? rest.size() : sep;
    if (end > pos) parts.emplace_back(rest.substr(pos, end - pos));
    if (sep == std::string_view::npos) break;
    pos = sep + 1;
  }
  return parts;
}

bool exists(const std::string& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

// The entry of folder DIR whose name matches NAME without regard to case; the
// smallest such name when there are several, so the choice does not depend on
// the order the file system lists them in.
std::optional<std::string> find_ignoring_case(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (struct dirent* e = ::readdir(d)) {
    std::string_view entry = e->d_name;
    if (detail::iequals(entry, name) && (!best || entry < *best)) best = std::string(entry);
  }
  ::closedir(d);
  return best;
}

std::string join(const std::string& base, const std::string& name) {
  if (base.empty()) return name;
  if (base.back() == '/') return base + name;
  return base + "/" + name;
}

}  // namespace

std::string to_internal(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

std::optional<std::string> drive_folder(char letter) {
  if (!is_letter(letter)) return std::nullopt;
  letter = upper(letter);
  {
    std::lock_guard<std::mutex> lock(drives_mutex);
    if (drives_override) {
      auto it = drives_override->find(letter);
      if (it == drives_override->end()) return std::nullopt;
      return it->second;
    }
  }
  std::string folder = clean_folder(profile_string(settings_path(), "Drives", std::string(1, letter), ""));
  if (folder.empty()) return std::nullopt;
  return folder;
}

std::vector<char> drive_letters() {
  std::vector<char> letters;
  {
    std::lock_guard<std::mutex> lock(drives_mutex);
    if (drives_override) {
      for (const auto& entry : *drives_override) letters.push_back(entry.first);
      return letters;
    }
  }
  for (const std::string& key : profile_keys(settings_path(), "Drives"))
    if (key.size() == 1 && drive_folder(key[0])) letters.push_back(upper(key[0]));
  std::sort(letters.begin(), letters.end());
  letters.erase(std::unique(letters.begin(), letters.end()), letters.end());
  return letters;
}

void drives_set_override(std::optional<std::string> spec) {
  std::lock_guard<std::mutex> lock(drives_mutex);
  if (!spec) {
    drives_override.reset();
    return;
  }
  std::map<char, std::string> map;
  std::string_view rest = *spec;
  while (!rest.empty()) {
    std::size_t semi = rest.find(';');
    std::string_view item = detail::trim(rest.substr(0, semi));
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view letter = detail::trim(item.substr(0, eq));
    std::string folder = clean_folder(item.substr(eq + 1));
    if (letter.size() == 1 && is_letter(letter[0]) && !folder.empty()) map[upper(letter[0])] = folder;
  }
  drives_override = std::move(map);
}

std::optional<std::string> to_native(std::string_view internal) {
  // The system would end the name at a NUL and open some other file.
  if (internal.find('\0') != std::string_view::npos) return std::nullopt;
  std::string base;  // folder the components hang from, as it exists
  bool clamp = true;  // ".." never climbs above BASE (as at a drive's root)
  std::string_view rest = internal;
  if (has_drive(internal)) {
    auto folder = drive_folder(internal[0]);
    if (!folder) return std::nullopt;
    base = *folder;
    rest.remove_prefix(2);
  } else if (!rest.empty() && (rest.front() == '\\' || rest.front() == '/')) {
    base = "/";
  } else {
    clamp = false;  // a relative path stays relative to the working folder
  }
  bool trailing = !rest.empty() && (rest.back() == '\\' || rest.back() == '/');

  std::vector<std::string> parts;
  for (std::string& c : split_components(rest)) {
    if (c == ".") continue;
    if (c == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!clamp) {
        parts.push_back(c);
      }
      continue;
    }
    parts.push_back(std::move(c));
  }

  std::string exact = base;
  for (const std::string& c : parts) exact = join(exact, c);
  if (exact.empty()) exact = ".";
  auto finish = [trailing](std::string p) {
    if (trailing && p.back() != '/') p += '/';
    return p;
  };
  if (exists(exact)) return finish(exact);

  // Walk the components, taking each as it is when it exists and otherwise
  // the entry that matches it without regard to case; past the first
  // component with no match at all, the rest keeps its exact case.
  std::string path = base;
  std::size_t i = 0;
  for (; i < parts.size(); ++i) {
    std::string candidate = join(path, parts[i]);
    if (parts[i] == ".." || exists(candidate)) {
      path = candidate;
      continue;
    }
    auto match = find_ignoring_case(path, parts[i]);
    if (!match) break;
    path = join(path, *match);
  }
  for (; i < parts.size(); ++i) path = join(path, parts[i]);
  if (path.empty()) path = ".";
  return finish(path);
}

PathParts split_path(std::string_view internal) {
  PathParts parts;
  std::string_view rest = internal;
  if (has_drive(rest)) {
    parts.drive = std::string(rest.substr(0, 2));
    rest.remove_prefix(2);
  }
  std::size_t slash = rest.find_last_of("\\/");
  if (slash != std::string_view::npos) {
    parts.dir = std::string(rest.substr(0, slash + 1));
    rest.remove_prefix(slash + 1);
  }
  std::size_t dot = rest.rfind('.');
  if (dot != std::string_view::npos) {
    parts.ext = std::string(rest.substr(dot));
    rest = rest.substr(0, dot);
  }
  parts.name = std::string(rest);
  return parts;
}

}  // namespace koru::platform
