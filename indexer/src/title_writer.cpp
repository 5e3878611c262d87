/*
 * Packs titles in text order into runs of kTitleRunBytes. A run is written through the callback
 * whenever the next title would not fit. finish then pads the run count to a multiple of the group
 * size and lists the first text number of each group.
 */
#include "koru/indexer/title_writer.h"

#include <vector>

#include "coding.h"
#include "koru/indexer/paged_index.h"

namespace koru::indexer {

std::string stored_title(std::string_view title) {
  std::string t(title.substr(0, title.find('\0')));
  if (t.size() > kTitleMax) t.resize(kTitleMax);
  return t;
}

std::string encode_title_run(const std::vector<TitleEntry>& entries) {
  std::string run;
  velt::put_u16(run, static_cast<std::uint16_t>(entries.size()));
  // Titles start after the count and 6 bytes per entry. For example, two entries 'ab' and 'c' get
  // offsets 14 and 17 and end at byte 19, before the zero fill.
  std::size_t offset = 2 + 6 * entries.size();
  for (const TitleEntry& e : entries) {
    velt::put_u32(run, e.text);
    velt::put_u16(run, static_cast<std::uint16_t>(offset));
    offset += e.title.size() + 1;
  }
  for (const TitleEntry& e : entries) run.append(e.title).push_back('\0');
  run.resize(kTitleRunBytes, '\0');
  return run;
}

// This gives one run per group below 5119 runs, two up to 10237, four up to 15356, and so on.
std::size_t title_group_runs(std::size_t runs) { return std::size_t{1} << (runs / 5119); }

TitleFiles build_titles(const Corpus& corpus) {
  std::vector<std::string_view> titles;
  titles.reserve(corpus.texts.size());
  for (const Text& text : corpus.texts) titles.push_back(text.title);
  return build_titles(titles);
}

void TitleRuns::add(std::uint32_t t, std::string_view title) {
  TitleEntry e{t, stored_title(title)};
  // The need is 6 bytes of entry header, plus the title and its NUL. used_ restarts at 2 for a new
  // run's count.
  const std::size_t need = 6 + e.title.size() + 1;
  if (used_ + need > kTitleRunBytes) {
    if (!run_.empty()) write_(encode_title_run(run_));
    run_.clear();
    run_first_.push_back(t);
    used_ = 2;
  }
  run_.push_back(std::move(e));
  used_ += need;
}

std::string TitleRuns::finish() {
  std::size_t runs = run_first_.size();
  if (!run_.empty()) {
    write_(encode_title_run(run_));
    // Fill the last group up to r runs with its last title; r may grow with
    // the runs, so settle both.
    const std::vector<TitleEntry> last{run_.back()};
    // For example, 5119 runs make r equal 2, so one copy run brings the total to 5120. r is
    // recomputed at each step because it may grow.
    for (std::size_t r = title_group_runs(runs); runs % r != 0; r = title_group_runs(runs)) {
      write_(encode_title_run(last));
      run_first_.push_back(last.front().text);
      ++runs;
    }
  }
  if (runs > kMaxTitleRuns)
    throw IndexError("the titles need " + std::to_string(runs) + " runs of 4 segments; " +
                     "the title file holds at most " + std::to_string(kMaxTitleRuns));
  std::string directory;
  const std::size_t r = title_group_runs(runs);
  velt::put_u16(directory, static_cast<std::uint16_t>(runs));
  for (std::size_t i = 0; i < runs; i += r) velt::put_u32(directory, run_first_[i]);
  return directory;
}

TitleFiles build_titles(const std::vector<std::string_view>& titles) {
  TitleFiles files;
  // The title file starts with kTitleFirstSegment segments of 2048 zero bytes before the runs.
  files.title_file.assign(kTitleFirstSegment * 2048, '\0');
  TitleRuns runs([&](std::string_view run) { files.title_file += run; });
  for (std::uint32_t t = 1; t <= titles.size(); ++t) runs.add(t, titles[t - 1]);
  files.directory = runs.finish();
  return files;
}

}  // namespace koru::indexer
