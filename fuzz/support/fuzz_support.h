// Shared pieces of the fuzz targets: a private scratch folder for the whole
// run, files written from fuzz input, quiet messages, and the small textbase
// the engine targets search.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "koru/platform/message.h"
#include "small_textbase.h"

namespace koru::fuzz {

// A folder of this process's own, removed when the process ends normally.
inline const std::filesystem::path& run_folder() {
  static const std::filesystem::path folder = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "koru-fuzz-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(run_folder(), ec);
    });
    return std::filesystem::path(tmpl);
  }();
  return folder;
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Messages meant for a user (damage reports, query errors) would flood the
// fuzzer's output; they are dropped. No settings file of the machine's user
// takes part either.
inline void quiet_environment() {
  koru::platform::set_message_hook([](const std::string&, const std::string&, koru::platform::MessageIcon) {});
  ::setenv("KORU98_SETTINGS", (run_folder() / "no-settings.ini").c_str(), 1);
  ::unsetenv("KORU98_TRACE");
}

// Where a target may put seeds it generates itself (KORU_FUZZ_WRITE_SEED),
// or empty.
inline std::filesystem::path seed_folder() {
  const char* dir = std::getenv("KORU_FUZZ_WRITE_SEED");
  return dir != nullptr && *dir != '\0' ? std::filesystem::path(dir) : std::filesystem::path();
}

inline constexpr const char* kTextbaseName = "FUZZTB";

// Writes the small textbase into the run folder, with its scratch folder
// beside it; aborts when it cannot (the target would test nothing).
inline const koru::testing::SmallTextbase& small_textbase() {
  static const koru::testing::SmallTextbase tb = [] {
    const std::filesystem::path scratch = run_folder() / "scratch";
    std::filesystem::create_directories(scratch);
    ::setenv(kTextbaseName, scratch.c_str(), 1);
    auto out = koru::testing::write_small_textbase(run_folder() / "textbase", kTextbaseName);
    if (!out.error.empty()) {
      std::fprintf(stderr, "cannot write the fuzz textbase: %s\n", out.error.c_str());
      std::abort();
    }
    return out;
  }();
  return tb;
}

}  // namespace koru::fuzz
