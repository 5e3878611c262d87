#include "koru/markup/special_tags.h"

#include <unistd.h>

#include <cstddef>

#include "koru/markup/markup_text.h"
#include "koru/platform/profile.h"
#include "koru/platform/settings.h"

namespace koru::markup {

namespace {

// The number N of a key written "Tag %d" (any case), or -1.
long TagKeyNumber(const std::string& key) {
  std::string k = AsciiLower(key);
  if (k.size() < 5 || k.compare(0, 4, "tag ") != 0) return -1;
  std::string digits = k.substr(4);
  if (digits.size() > 9 || (digits.size() > 1 && digits[0] == '0')) return -1;
  long n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

void LoadList(const std::string& path, const char* section, std::unordered_set<std::string>& out) {
  out.clear();
  int number = platform::profile_int(path, section, "Number", 0);
  if (number <= 0) return;
  // Walk the keys that exist rather than 0 .. Number - 1: a huge Number must
  // not turn into millions of look-ups.
  for (const std::string& key : platform::profile_keys(path, section)) {
    long n = TagKeyNumber(key);
    if (n < 0 || n >= number) continue;
    if (auto value = platform::profile_find(path, section, key); value && !value->empty())
      out.insert(AsciiLower(*value));
  }
}

}  // namespace

bool SpecialTags::Load(const std::string& path) {
  m_setEmpty.clear();
  m_setNewline.clear();
  m_setNonBreaking.clear();
  if (path.empty() || ::access(path.c_str(), R_OK) != 0) return false;
  LoadList(path, "Newline Breaking Tags", m_setNewline);
  LoadList(path, "Non-Breaking Tags", m_setNonBreaking);
  LoadList(path, "HTML End Tag Immediatly", m_setEmpty);
  return true;
}

std::string SpecialTags::ConfiguredPath() {
  return platform::app_profile_string("Files", "Special Tags", "");
}

}  // namespace koru::markup
