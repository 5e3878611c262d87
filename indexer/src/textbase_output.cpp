/*
 * Stages a textbase in a fresh sibling folder of the destination and swaps it in on commit. Each
 * write puts one component file in the staging folder's group subfolders. commit moves any older
 * textbase aside, renames the staging folder into place and then removes the old one. Without a
 * commit, the destructor deletes the staging folder.
 */
#include "koru/indexer/textbase_output.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <random>

#include "koru/indexer/paged_index.h"

namespace koru::indexer {
namespace {

constexpr std::array<const char*, 5> kGroups{"WORDS", "INDEX", "TEXT", "PRELOAD", "GRAPHICS"};

std::string random_suffix() {
  std::random_device rd;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(rd()));
  return buf;
}

std::filesystem::path unique_sibling(const std::filesystem::path& dest, const char* tag) {
  for (;;) {
    std::filesystem::path p = dest;
    // The tag is appended to the whole path, so 'out/tb' gives a sibling named 'out/tb.building-'
    // plus eight hex digits, not a child folder.
    p += std::string(".") + tag + "-" + random_suffix();
    if (!std::filesystem::exists(p)) return p;
  }
}

}  // namespace

std::string component_file_name(velt::Component component, std::uint32_t number) {
  const velt::ComponentName& c = velt::component_name(static_cast<int>(component));
  char name[32];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
  // The format string comes from the component table, hence the silenced warnings. snprintf cuts
  // any name longer than 31 characters.
  std::snprintf(name, sizeof name, c.format, number);
#pragma GCC diagnostic pop
  return std::string(c.group) + "/" + name + ".QRN";
}

TextbaseOutput::TextbaseOutput(std::filesystem::path destination)
    : destination_(std::move(destination)) {
  // A trailing separator leaves no file name, so 'out/tb/' is taken as 'out/tb'.
  if (destination_.has_filename() == false) destination_ = destination_.parent_path();
  std::error_code ec;
  if (!destination_.parent_path().empty()) std::filesystem::create_directories(destination_.parent_path(), ec);
  staging_ = unique_sibling(destination_, "building");
  for (const char* group : kGroups) {
    // create_directories returns false with no error for a folder that already exists, so only a
    // set error code throws.
    if (!std::filesystem::create_directories(staging_ / group, ec) && ec)
      throw IndexError("cannot create " + (staging_ / group).string() + ": " + ec.message());
  }
}

TextbaseOutput::~TextbaseOutput() {
  if (committed_) return;
  std::error_code ec;
  std::filesystem::remove_all(staging_, ec);
}

void TextbaseOutput::write(velt::Component component, std::uint32_t number, std::string_view bytes) {
  write(component, number, std::span<const std::string_view>(&bytes, 1));
}

std::filesystem::path TextbaseOutput::path_of(velt::Component component, std::uint32_t number) const {
  if (number & velt::kLocalCopyFlag)
    throw IndexError("component number " + std::to_string(number) + " has the local-copy bit set");
  return staging_ / component_file_name(component, number);
}

void TextbaseOutput::write(velt::Component component, std::uint32_t number,
                           std::span<const std::string_view> pieces) {
  const std::filesystem::path path = path_of(component, number);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (std::string_view piece : pieces) out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  out.close();
  if (!out) throw IndexError("cannot write " + path.string());
}

void TextbaseOutput::commit() {
  std::error_code ec;
  std::filesystem::path old;
  if (std::filesystem::exists(destination_)) {
    old = unique_sibling(destination_, "old");
    std::filesystem::rename(destination_, old, ec);
    if (ec) throw IndexError("cannot move the older textbase aside: " + ec.message());
  }
  std::filesystem::rename(staging_, destination_, ec);
  if (ec) {
    std::error_code ignored;
    // The rename failed, so the old textbase is put back, ignoring any second failure, before the
    // first failure is reported.
    if (!old.empty()) std::filesystem::rename(old, destination_, ignored);
    throw IndexError("cannot move the new textbase into place: " + ec.message());
  }
  // This is set before the old folder is removed, so the destructor leaves the new textbase alone.
  // A failed removal of the old folder is ignored.
  committed_ = true;
  if (!old.empty()) std::filesystem::remove_all(old, ec);
}

}  // namespace koru::indexer
