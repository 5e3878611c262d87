// Profile files with the rules of the Windows private-profile services:
// names without regard to case, the first of duplicate sections or keys wins,
// values trimmed and unquoted, a missing file reads like an empty one.
#include "koru/platform/profile.h"

#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "file_io.h"
#include "ini_parse.h"
#include "text_util.h"

namespace koru::platform {
namespace {

using detail::IniLine;
using detail::iequals;
using Lines = std::vector<IniLine>;

// The engine asks for about a thousand keys of its definition file at start-up;
// a parsed copy is kept per path while the file's identity and times stay the
// same. Writes go through rename, which gives the file a new inode.
struct CacheEntry {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  std::int64_t mtime_ns = 0;
  std::int64_t ctime_ns = 0;
  std::shared_ptr<const Lines> lines;
};

std::mutex cache_mutex;
std::map<std::string, CacheEntry> cache;
constexpr std::size_t kCacheEntries = 16;
constexpr std::int64_t kRacyNs = 2'000'000'000;

std::int64_t ns(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::shared_ptr<const Lines> load(const std::string& path) {
  static const auto empty = std::make_shared<const Lines>();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return empty;
  {
    std::lock_guard<std::mutex> lock(cache_mutex);
    auto it = cache.find(path);
    if (it != cache.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino &&
        it->second.size == st.st_size && it->second.mtime_ns == ns(st.st_mtim) &&
        it->second.ctime_ns == ns(st.st_ctim))
      return it->second.lines;
  }
  std::string text;
  detail::ReadStatus status = detail::read_small_file(path, detail::kMaxProfileBytes, text);
  // An oversized file is read as far as the limit; an unreadable one as empty.
  if (status != detail::ReadStatus::kOk && status != detail::ReadStatus::kTooLarge) return empty;
  auto lines = std::make_shared<const Lines>(detail::parse_ini(text));
  // Time stamps move in clock ticks (two seconds on some file systems): a
  // file changed again within the same tick, at the same size, would look
  // unchanged. A file changed in the last seconds is therefore not kept.
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  if (ns(now) - ns(st.st_ctim) < kRacyNs) return lines;
  std::lock_guard<std::mutex> lock(cache_mutex);
  if (cache.size() >= kCacheEntries) cache.clear();
  cache[path] = CacheEntry{st.st_dev, st.st_ino, st.st_size, ns(st.st_mtim), ns(st.st_ctim), lines};
  return lines;
}

// Index of the first section line named SECTION, or lines.size().
std::size_t find_section(const Lines& lines, std::string_view section, std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i].kind == IniLine::Kind::kSection && iequals(lines[i].name, section)) return i;
  return lines.size();
}

// One past the last line of the section whose header is at HEADER.
std::size_t section_end(const Lines& lines, std::size_t header) {
  std::size_t i = header + 1;
  while (i < lines.size() && lines[i].kind != IniLine::Kind::kSection) ++i;
  return i;
}

bool is_key(const IniLine& line, std::string_view key) {
  return line.kind == IniLine::Kind::kKey && iequals(line.name, key);
}

// A line break inside a name or value would write lines of its own; a NUL
// would end it for every reader; '=' ends a key and ']' a section name.
bool writable(std::string_view section, std::string_view key, std::string_view value) {
  auto clean = [](std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; };
  return clean(section) && clean(key) && clean(value) && section.find(']') == std::string_view::npos &&
         key.find('=') == std::string_view::npos && !detail::trim(key).empty() &&
         !detail::trim(section).empty();
}

// Current text of a file for rewriting; false when it exists but cannot be
// read completely (rewriting it would lose data).
bool load_for_write(const std::string& path, std::string& text) {
  detail::ReadStatus status = detail::read_small_file(path, detail::kMaxProfileBytes, text);
  if (status == detail::ReadStatus::kMissing) {
    text.clear();
    return true;
  }
  return status == detail::ReadStatus::kOk;
}

std::string_view newline_of(std::string_view text) {
  std::size_t nl = text.find('\n');
  return (nl != std::string_view::npos && nl > 0 && text[nl - 1] == '\r') ? "\r\n" : "\n";
}

void forget(const std::string& path) {
  std::lock_guard<std::mutex> lock(cache_mutex);
  cache.erase(path);
}

}  // namespace

int profile_parse_int(std::string_view text) {
  text = detail::trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // 32-bit wrap-around like the system conversion; unsigned arithmetic keeps it defined.
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10u + static_cast<std::uint32_t>(c - '0');
  }
  if (negative) value = 0u - value;
  return static_cast<int>(value);
}

ProfileSnapshot::ProfileSnapshot(const std::string& path) : lines_(load(path)) {}

std::optional<std::string> ProfileSnapshot::find(std::string_view section, std::string_view key,
                                                 std::size_t max_len) const {
  const Lines& lines = *lines_;
  std::size_t header = find_section(lines, section);
  if (header == lines.size()) return std::nullopt;
  std::size_t end = section_end(lines, header);
  for (std::size_t i = header + 1; i < end; ++i) {
    const IniLine& line = lines[i];
    if (!is_key(line, key)) continue;
    if (!line.value) return std::nullopt;  // "KEY" without '=' has no value
    return line.value->substr(0, max_len);
  }
  return std::nullopt;
}

std::optional<std::string> profile_find(const std::string& path, std::string_view section,
                                        std::string_view key, std::size_t max_len) {
  return ProfileSnapshot(path).find(section, key, max_len);
}

std::string profile_string(const std::string& path, std::string_view section, std::string_view key,
                           std::string_view def, std::size_t max_len) {
  if (auto v = profile_find(path, section, key, max_len)) return *v;
  return std::string(def.substr(0, std::min(max_len, def.size())));
}

int profile_int(const std::string& path, std::string_view section, std::string_view key, int def) {
  auto v = profile_find(path, section, key);
  if (!v || v->empty()) return def;
  return profile_parse_int(*v);
}

std::vector<std::string> profile_sections(const std::string& path) {
  auto lines = load(path);
  std::vector<std::string> names;
  for (const IniLine& line : *lines) {
    if (line.kind != IniLine::Kind::kSection) continue;
    bool seen = false;
    for (const auto& n : names) seen = seen || iequals(n, line.name);
    if (!seen) names.push_back(line.name);
  }
  return names;
}

std::vector<std::string> profile_keys(const std::string& path, std::string_view section) {
  auto lines = load(path);
  std::vector<std::string> names;
  std::size_t header = find_section(*lines, section);
  if (header == lines->size()) return names;
  std::size_t end = section_end(*lines, header);
  for (std::size_t i = header + 1; i < end; ++i) {
    const IniLine& line = (*lines)[i];
    if (line.kind != IniLine::Kind::kKey || line.name.empty()) continue;
    bool seen = false;
    for (const auto& n : names) seen = seen || iequals(n, line.name);
    if (!seen) names.push_back(line.name);
  }
  return names;
}

bool profile_write(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value) {
  if (!writable(section, key, value)) return false;
  detail::FolderWriteLock lock(path);
  std::string text;
  if (!load_for_write(path, text)) return false;
  const std::string_view nl = newline_of(text);
  const Lines lines = detail::parse_ini(text);
  const std::string entry = std::string(detail::trim(key)) + "=" + std::string(value);

  std::size_t header = find_section(lines, section);
  std::string out;
  if (header == lines.size()) {
    out = text;
    if (!out.empty() && out.back() != '\n') out += nl;
    out += "[" + std::string(detail::trim(section)) + "]" + std::string(nl) + entry + std::string(nl);
  } else {
    std::size_t end = section_end(lines, header);
    std::size_t at = lines.size();  // line to replace
    std::size_t after = header;     // last key line, to insert after
    for (std::size_t i = header + 1; i < end; ++i) {
      if (lines[i].kind == IniLine::Kind::kKey) after = i;
      if (at == lines.size() && is_key(lines[i], key)) at = i;
    }
    if (at != lines.size()) {
      // The existing line keeps its key spelling; its terminator stays as it was.
      const IniLine& old = lines[at];
      std::size_t content_end = old.next;
      while (content_end > old.begin && (text[content_end - 1] == '\n' || text[content_end - 1] == '\r'))
        --content_end;
      out = text.substr(0, old.begin) + old.name + "=" + std::string(value) + text.substr(content_end);
    } else {
      std::size_t pos = lines[after].next;
      std::string insert = entry + std::string(nl);
      std::string head = text.substr(0, pos);
      if (!head.empty() && head.back() != '\n') head += nl;
      out = head + insert + text.substr(pos);
    }
  }
  forget(path);
  return detail::replace_file(path, out);
}

bool profile_erase(const std::string& path, std::string_view section, std::string_view key) {
  detail::FolderWriteLock lock(path);
  std::string text;
  if (!load_for_write(path, text)) return false;
  const Lines lines = detail::parse_ini(text);
  std::vector<bool> drop(lines.size(), false);
  bool any = false;
  if (key.empty()) {
    // Every section of that name goes, so that no later duplicate shows through.
    for (std::size_t h = find_section(lines, section); h < lines.size(); h = find_section(lines, section, h + 1)) {
      std::size_t end = section_end(lines, h);
      for (std::size_t i = h; i < end; ++i) drop[i] = true;
      any = true;
    }
  } else {
    std::size_t header = find_section(lines, section);
    if (header < lines.size()) {
      std::size_t end = section_end(lines, header);
      for (std::size_t i = header + 1; i < end; ++i)
        if (is_key(lines[i], key)) drop[i] = any = true;
    }
  }
  if (!any) return true;
  std::string out;
  std::size_t start = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  out.append(text, 0, start);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (!drop[i]) out.append(text, lines[i].begin, lines[i].next - lines[i].begin);
  forget(path);
  return detail::replace_file(path, out);
}

}  // namespace koru::platform
