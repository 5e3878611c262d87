// Where a textbase is written: a staging folder beside the destination with
// the group folders (WORDS, INDEX, TEXT, PRELOAD, GRAPHICS), renamed into
// place only when every file is written. A textbase is therefore either the
// old one or the new one, never half-written; a failed build leaves no
// staging folder behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "files.h"  // engine: component indices

namespace koru::indexer {

// The component's file below the textbase folder, as the file layer names
// it: group folder, formatted name and ".QRN" ("INDEX/NUMB0005.QRN").
std::string component_file_name(velt::Component component, std::uint32_t number);

class TextbaseOutput {
 public:
  explicit TextbaseOutput(std::filesystem::path destination);
  ~TextbaseOutput();
  TextbaseOutput(const TextbaseOutput&) = delete;
  TextbaseOutput& operator=(const TextbaseOutput&) = delete;

  // Throws IndexError when the file cannot be written, or when NUMBER has
  // bit 6 set (the file layer would read it as its local-copy flag).
  void write(velt::Component component, std::uint32_t number, std::string_view bytes);
  // The same for a file that is PIECES end to end, written as they are
  // rather than joined in memory first.
  void write(velt::Component component, std::uint32_t number, std::span<const std::string_view> pieces);

  // Where write() puts that file, for a writer that writes it itself; the
  // same checks.
  std::filesystem::path path_of(velt::Component component, std::uint32_t number) const;

  const std::filesystem::path& staging() const { return staging_; }
  const std::filesystem::path& destination() const { return destination_; }

  // Replaces the destination (and an older textbase there) with the staging
  // folder. Throws IndexError on failure, leaving the older textbase.
  void commit();

 private:
  std::filesystem::path destination_;
  std::filesystem::path staging_;
  bool committed_ = false;
};

}  // namespace koru::indexer
