#include "mapped_files.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <map>
#include <vector>

namespace velt {
namespace {

struct Mapping {
  std::uint64_t checked = 0;  // the search in which it was last checked
  dev_t device = 0;
  ino_t inode = 0;
  std::uint64_t size = 0;
  void* base = MAP_FAILED;
};

// By descriptor: the file layer keeps positional files open from one
// search to the next, so a descriptor names the same file until a new
// start-up; the identity check covers one closed and opened again.
std::uint64_t g_search = 1;

std::map<int, Mapping>& mappings() {
  static std::map<int, Mapping> m;
  return m;
}
// Mappings replaced by another of the same descriptor: a window made
// before may still read them, so they go at the next start-up only.
std::vector<Mapping>& retired() {
  static std::vector<Mapping> r;
  return r;
}

void unmap(Mapping& m) {
  if (m.base != MAP_FAILED) ::munmap(m.base, static_cast<std::size_t>(m.size));
  m.base = MAP_FAILED;
}

}  // namespace

std::span<const unsigned char> mapped_file(int fd) {
  if (fd < 0) return {};
  const auto known = mappings().find(fd);
  if (known != mappings().end() && known->second.checked == g_search && known->second.base != MAP_FAILED)
    return {static_cast<const unsigned char*>(known->second.base), static_cast<std::size_t>(known->second.size)};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return {};
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > SIZE_MAX / 2) return {};
  Mapping& m = mappings()[fd];
  if (m.base != MAP_FAILED && m.device == st.st_dev && m.inode == st.st_ino && m.size == size) {
    m.checked = g_search;
    return {static_cast<const unsigned char*>(m.base), static_cast<std::size_t>(size)};
  }
  if (m.base != MAP_FAILED) retired().push_back(m);
  m.base = MAP_FAILED;
  void* p = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) {
    mappings().erase(fd);
    return {};
  }
  m = Mapping{g_search, st.st_dev, st.st_ino, size, p};
  return {static_cast<const unsigned char*>(p), static_cast<std::size_t>(size)};
}

void mapped_files_check_again() { ++g_search; }

void mapped_files_forget() {
  for (auto& [fd, m] : mappings()) unmap(m);
  mappings().clear();
  for (Mapping& m : retired()) unmap(m);
  retired().clear();
}

}  // namespace velt
