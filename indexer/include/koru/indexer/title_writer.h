// The titles: the title file (HEADER, in the TEXT group) and its directory,
// which start-up preloads (PRELOAD section D).
//
// The title file keeps segments 0-9 unused (zero), then runs of 4 segments:
// u16 count m, m entries {u32 text number, u16 offset of the title from the
// run start}, then the NUL-terminated titles. Runs are grouped r at a time,
// r = 2^(b / 5119) for b runs; the directory is u16 b, then for each group
// the lowest text number it holds.
//
// Writing choices the reader leaves open:
//  - every text has an entry, an empty title for a text without one, so a
//    lookup of any text number finds its entry;
//  - titles are cut at 126 bytes (the lookup keeps no more) and at an
//    embedded NUL;
//  - b is made a multiple of r by repeating the last entry in further runs,
//    so every group has its r runs and a lookup never reads past the file;
//  - group segments must stay below 65536: at most 16381 runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "koru/indexer/corpus.h"

namespace koru::indexer {

constexpr std::size_t kTitleMax = 126;
constexpr std::size_t kTitleRunBytes = 4 * 2048;
constexpr std::size_t kTitleFirstSegment = 10;
constexpr std::size_t kMaxTitleRuns = (65535 - kTitleFirstSegment) / 4;

struct TitleFiles {
  std::string title_file;  // HEADER
  std::string directory;   // PRELOAD section D
};

// A title as the title file keeps it: up to its first NUL, at most kTitleMax
// bytes.
std::string stored_title(std::string_view title);

struct TitleEntry {
  std::uint32_t text;
  std::string title;  // stored_title()
};
// One run of kTitleRunBytes: a count, {text, offset} per entry, the titles.
std::string encode_title_run(const std::vector<TitleEntry>& entries);

// The title file's runs, built title after title: each run is handed to
// WRITE when full (the file's first kTitleFirstSegment segments, zeros, are
// the caller's to write before them).
class TitleRuns {
 public:
  explicit TitleRuns(std::function<void(std::string_view)> write) : write_(std::move(write)) {}
  // The title of text T, the texts in order from 1.
  void add(std::uint32_t t, std::string_view title);
  // Writes the last run and those that fill its group; the run directory
  // (start-up section D). Throws IndexError when the titles need more runs
  // than segments number.
  std::string finish();

 private:
  std::function<void(std::string_view)> write_;
  std::vector<TitleEntry> run_;           // the open run
  std::size_t used_ = kTitleRunBytes;     // its bytes; full before the first
  std::vector<std::uint32_t> run_first_;  // first text of every run
};

// Throws IndexError when the titles need more runs than segments number.
TitleFiles build_titles(const Corpus& corpus);
// The same from the titles alone: TITLES[t - 1] is the title of text t.
TitleFiles build_titles(const std::vector<std::string_view>& titles);

// Runs per title group for B runs.
std::size_t title_group_runs(std::size_t runs);



}  // namespace koru::indexer
