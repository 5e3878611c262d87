// The memory the engine holds once VELT_init has opened a textbase of the
// synthetic corpus (40,000 texts, left by index_bench), and after a first
// search, next to what SQLite and Xapian hold after opening their indexes of
// the same texts. Each system is measured in a fresh child process: heap in
// use (mallinfo2 uordblks, plus mmapped blocks) and resident size (VmRSS)
// before and after.
//
//   startup_memory_bench [--work DIR]
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_common.h"
#include "peers.h"
#include "velt/velt.h"

namespace {

namespace fs = std::filesystem;
using namespace koru::bench;

struct Snapshot {
  long heap_kb;
  long rss_kb;
};

Snapshot snapshot() {
  const struct mallinfo2 m = mallinfo2();
  return {static_cast<long>((m.uordblks + m.hblkhd) / 1024), proc_status_kb("VmRSS")};
}

// child SYSTEM FOLDER: prints "heap0 rss0 heap1 rss1 heap2 rss2": before
// opening, after opening, after one search.
int child_main(const std::string& system, const fs::path& folder, const std::string& word) {
  const Snapshot before = snapshot();
  Snapshot opened{}, searched{};
  long found = -1;
  if (system == "velt") {
    std::string def;
    for (const auto& e : fs::directory_iterator(folder / "velt"))
      if (e.path().extension() == ".ini" && e.path().filename() != "special-tags.ini") def = e.path().string();
    if (VELT_init_no_callbacks(def.c_str(), ((folder / "velt").string() + "/").c_str()) != 1) return 1;
    opened = snapshot();
    const VELT_RESULTLIST l = VELT_search(1, word.c_str(), 0);
    found = VELT_countresults(l);
    if (l > 0) VELT_resultlist_destroy(l);
    searched = snapshot();
    VELT_uninit(1);
  } else if (system == "sqlite") {
    auto s = std::make_unique<SqliteSearcher>((folder / "fts5.db").string());
    opened = snapshot();
    found = s->count("\"" + word + "\"");
    searched = snapshot();
  } else if (system == "xapian") {
    auto s = std::make_unique<XapianSearcher>((folder / "xapian").string());
    opened = snapshot();
    found = s->count(BenchQuery{"", "word", {word}, 0});
    searched = snapshot();
  } else {
    return 2;
  }
  std::printf("%ld %ld %ld %ld %ld %ld %ld\n", before.heap_kb, before.rss_kb, opened.heap_kb, opened.rss_kb,
              searched.heap_kb, searched.rss_kb, found);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "child") return child_main(argv[2], argv[3], argv[4]);
  fs::path work = "bench-data";
  if (argc == 3 && std::string(argv[1]) == "--work") work = argv[2];
  work = fs::absolute(work);
  const fs::path folder = work / "synthetic";
  const std::vector<BenchDoc> docs = read_docs((work / "synthetic.docs").string());
  const std::vector<WordFrequency> df = document_frequencies(docs);
  const std::string word = word_at_fraction(df, docs.size(), 0.05);
  const int runs = 5;
  std::printf("Memory held after opening the synthetic corpus (%zu texts); medians of %d fresh processes.\n"
              "heap = malloc'd bytes in use (mallinfo2 uordblks + hblkhd); RSS = VmRSS. One search: \"%s\".\n",
              docs.size(), runs, word.c_str());
  std::printf("  %-8s %10s %10s %10s %10s %13s %13s %8s\n", "system", "RSS0 kB", "RSS1 kB", "heap +kB", "RSS +kB",
              "heap +kB srch", "RSS +kB srch", "found");
  for (const char* system : {"velt", "sqlite", "xapian"}) {
    std::vector<double> r0a, r1a, h1, r1, h2, r2;
    long found = -1;
    for (int i = 0; i < runs; ++i) {
      const ChildResult r = run_child({self_exe(), "child", system, folder.string(), word});
      long v[7] = {};
      if (r.status != 0 || std::sscanf(r.output.c_str(), "%ld %ld %ld %ld %ld %ld %ld", &v[0], &v[1], &v[2], &v[3],
                                       &v[4], &v[5], &v[6]) != 7) {
        std::fprintf(stderr, "%s: child failed (%d)\n", system, r.status);
        return 1;
      }
      r0a.push_back(static_cast<double>(v[1]));
      r1a.push_back(static_cast<double>(v[3]));
      h1.push_back(static_cast<double>(v[2] - v[0]));
      r1.push_back(static_cast<double>(v[3] - v[1]));
      h2.push_back(static_cast<double>(v[4] - v[0]));
      r2.push_back(static_cast<double>(v[5] - v[1]));
      found = v[6];
    }
    std::printf("  %-8s %10.0f %10.0f %10.0f %10.0f %13.0f %13.0f %8ld\n",
                std::string(system) == "velt" ? "ours" : system, median(r0a), median(r1a), median(h1), median(r1),
                median(h2), median(r2), found);
  }
  std::printf("(RSS0/RSS1: VmRSS before and after opening; +kB: growth over the process before opening;\n"
              " 'srch': after opening and one search. The libraries are loaded before RSS0 in every case.)\n");
  return 0;
}
