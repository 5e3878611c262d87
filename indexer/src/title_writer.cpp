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

std::size_t title_group_runs(std::size_t runs) { return std::size_t{1} << (runs / 5119); }

TitleFiles build_titles(const Corpus& corpus) {
  std::vector<std::string_view> titles;
  titles.reserve(corpus.texts.size());
  for (const Text& text : corpus.texts) titles.push_back(text.title);
  return build_titles(titles);
}

TitleFiles build_titles(const std::vector<std::string_view>& titles) {
  std::vector<std::vector<TitleEntry>> runs;
  std::size_t used = kTitleRunBytes;  // bytes of the current run; full before the first
  for (std::uint32_t t = 1; t <= titles.size(); ++t) {
    TitleEntry e{t, stored_title(titles[t - 1])};
    const std::size_t need = 6 + e.title.size() + 1;
    if (used + need > kTitleRunBytes) {
      runs.emplace_back();
      used = 2;
    }
    runs.back().push_back(std::move(e));
    used += need;
  }
  // Fill the last group up to r runs; r may grow with b, so settle both.
  for (std::size_t r = title_group_runs(runs.size()); runs.size() % r != 0;
       r = title_group_runs(runs.size()))
    runs.push_back({runs.back().back()});
  if (runs.size() > kMaxTitleRuns)
    throw IndexError("the titles need " + std::to_string(runs.size()) + " runs of 4 segments; " +
                     "the title file holds at most " + std::to_string(kMaxTitleRuns));

  TitleFiles files;
  files.title_file.assign(kTitleFirstSegment * 2048, '\0');
  for (const auto& run : runs) files.title_file += encode_title_run(run);
  const std::size_t r = title_group_runs(runs.size());
  velt::put_u16(files.directory, static_cast<std::uint16_t>(runs.size()));
  for (std::size_t i = 0; i < runs.size(); i += r) velt::put_u32(files.directory, runs[i].front().text);
  return files;
}

}  // namespace koru::indexer
