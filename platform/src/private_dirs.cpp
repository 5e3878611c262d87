// Private per-user folders for scratch and runtime files. Shared folders such
// as /tmp are open to every user: a folder there is only used when it is ours
// and closed to others, so that nobody can plant or read our files.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "koru/platform/fs.h"
#include "user_dirs.h"

namespace koru::platform {
namespace {

// Creates FOLDER with mode 0700 when missing; true when it is then a real
// folder (not a link) owned by us with no access for group or others.
bool private_folder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// A textbase name becomes one folder name: path separators and the names
// "." and ".." would lead elsewhere.
std::string folder_name(const std::string& name) {
  std::string out;
  for (char c : name) out += (c == '/' || c == '\0') ? '_' : c;
  if (out.empty() || out == "." || out == "..") out = "_" + out;
  return out;
}

}  // namespace

std::optional<std::string> private_scratch_base(const std::string& textbase_name) {
  std::string root = detail::absolute_env("XDG_RUNTIME_DIR");
  std::string base;
  if (!root.empty() && folder_exists(root)) {
    base = root + "/koru98";
  } else {
    std::string tmp = detail::absolute_env("TMPDIR");
    if (tmp.empty() || !folder_exists(tmp)) tmp = "/tmp";
    base = tmp + "/koru98-" + std::to_string(::geteuid());
  }
  if (!private_folder(base)) return std::nullopt;
  std::string folder = base + "/" + folder_name(textbase_name);
  if (!private_folder(folder)) return std::nullopt;
  return folder;
}

std::optional<std::string> fresh_private_folder(const std::string& textbase_name) {
  std::string tmp = detail::absolute_env("TMPDIR");
  if (tmp.empty() || !folder_exists(tmp)) tmp = "/tmp";
  std::string pattern =
      tmp + "/koru98-" + std::to_string(::geteuid()) + "-" + folder_name(textbase_name) + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;  // made with mode 0700
  return pattern;
}

std::optional<std::string> private_runtime_dir() {
  std::string root = detail::absolute_env("XDG_RUNTIME_DIR");
  if (root.empty() || !folder_exists(root)) {
    root = detail::absolute_env("XDG_CACHE_HOME");
    if (root.empty()) {
      std::string home = detail::home_dir();
      if (home.empty()) return std::nullopt;
      root = home + "/.cache";
    }
    make_folders(root);
  }
  std::string folder = root + "/koru98";
  if (!private_folder(folder)) return std::nullopt;
  return folder;
}

}  // namespace koru::platform
