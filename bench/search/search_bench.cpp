// Query latency, ours (libvelt.so) next to SQLite FTS5 and Xapian, on the
// textbases and indexes index_bench left in the work folder: the Python
// documentation and the synthetic corpus, the same texts for every system.
//
//   search_bench [--work DIR] [--reps N] [--procs N]
//
// Queries are made from the document frequencies of the texts (words of 3 to
// 12 plain letters), by fixed rules, so every run and every system gets the
// same ones: words found in at most 30 %, 5 %, 0.5 % and 0.05 % of the texts
// (the commonest such word; at least one text), two- and three-word AND and OR, prefixes of
// three and four letters with "*", and pairs within five words (a /5w b,
// b the word seen most often that near a in one sentence).
//
// Two measures:
//  - warm, in one process: each system opened once, each query repeated
//    (a few runs first to warm up, then --reps, 200 unless told); median and
//    95th percentile. Every search yields the full, unranked set of matching
//    texts and counts it.
//  - whole process: a tiny program per system opens the index, runs the
//    query, prints the count and exits; wall time over --procs runs (15
//    unless told), median, the systems' runs taken in turn so that a
//    passing load falls on all of them alike. "warm" with the index files in
//    the page cache; "cold" with them evicted (posix_fadvise) before each run; the programs
//    and shared libraries stay cached in both.
// The ratio column is our time over the faster peer's (<1: ours faster).
// Where the counts differ the systems differ by design: our word proximity
// stays within one sentence, and a wildcard expands to at most 150 words.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_common.h"
#include "peers.h"
#include "velt/velt.h"

namespace {

namespace fs = std::filesystem;
using namespace koru::bench;

struct Options {
  fs::path work = "bench-data";
  int reps = 200;
  int procs = 15;
};

struct CorpusSet {
  std::string label;
  fs::path folder;
  std::string textbase_name;
};

// The word found most often within DISTANCE words of WORD in one sentence
// (full stops end sentences, lines end paragraphs), so that the proximity
// queries find something; ties by the word.
std::string commonest_neighbour(const std::vector<BenchDoc>& docs, const std::string& word, int distance) {
  std::map<std::string, long> near;
  for (const BenchDoc& d : docs) {
    std::string sentence;
    auto scan = [&] {
      const std::vector<std::string> w = plain_words(sentence);
      for (std::size_t i = 0; i < w.size(); ++i) {
        if (w[i] != word) continue;
        const std::size_t lo = i >= static_cast<std::size_t>(distance) ? i - static_cast<std::size_t>(distance) : 0;
        for (std::size_t j = lo; j < w.size() && j <= i + static_cast<std::size_t>(distance); ++j)
          if (w[j] != word && w[j].size() >= 3 && w[j] != "and" && w[j] != "not" && w[j] != "near") ++near[w[j]];
      }
      sentence.clear();
    };
    for (const std::string* part : {&d.title, &d.body}) {
      for (char c : *part) {
        if (c == '.' || c == '\n') scan();
        else sentence += c;
      }
      scan();
    }
  }
  std::string best = word;
  long best_n = 0;
  for (const auto& [w, n] : near)
    if (n > best_n) {
      best = w;
      best_n = n;
    }
  return best;
}

std::vector<BenchQuery> make_queries(const std::vector<BenchDoc>& docs) {
  const std::vector<WordFrequency> df = document_frequencies(docs);
  const std::size_t n = docs.size();
  const std::string hi = word_at_fraction(df, n, 0.30);
  const std::string mid = word_at_fraction(df, n, 0.05), mid2 = word_at_fraction(df, n, 0.05, 1);
  const std::string low = word_at_fraction(df, n, 0.005), low2 = word_at_fraction(df, n, 0.005, 1);
  // At least one text; on a small corpus the two lowest bands may meet, and
  // then the rare word is the next one down the list.
  std::string rare = word_at_fraction(df, n, std::max(0.0005, 1.0 / static_cast<double>(n)));
  if (rare == low) rare = word_at_fraction(df, n, std::max(0.0005, 1.0 / static_cast<double>(n)), 1);
  // Prefixes of words of at least the prefix length plus two.
  auto prefix_of = [&](double fraction, std::size_t len) {
    for (int skip = 0; skip < 50; ++skip) {
      const std::string w = word_at_fraction(df, n, fraction, skip);
      if (w.size() >= len + 2) return w.substr(0, len);
    }
    return std::string("pro").substr(0, len);
  };
  auto df_label = [&](const std::string& w) { return std::to_string(df_of(df, w)); };
  std::vector<BenchQuery> q;
  q.push_back({"word ~30% (" + df_label(hi) + ")", "word", {hi}, 0});
  q.push_back({"word ~5% (" + df_label(mid) + ")", "word", {mid}, 0});
  q.push_back({"word ~0.5% (" + df_label(low) + ")", "word", {low}, 0});
  q.push_back({"word rare (" + df_label(rare) + ")", "word", {rare}, 0});
  q.push_back({"hi AND mid", "and", {hi, mid}, 0});
  q.push_back({"hi AND mid AND mid", "and", {hi, mid, mid2}, 0});
  q.push_back({"mid OR low", "or", {mid, low}, 0});
  q.push_back({"hi OR mid OR low", "or", {hi, mid, low2}, 0});
  q.push_back({"prefix 3 letters*", "prefix", {prefix_of(0.05, 3)}, 0});
  q.push_back({"prefix 4 letters*", "prefix", {prefix_of(0.005, 4)}, 0});
  q.push_back({"hi /5w neighbour", "near", {hi, commonest_neighbour(docs, hi, 5)}, 5});
  q.push_back({"mid /5w neighbour", "near", {mid, commonest_neighbour(docs, mid, 5)}, 5});
  return q;
}

struct Timing {
  double median_us = 0, p95_us = 0;
  long count = -1;
};

template <typename Fn>
Timing time_query(int reps, Fn&& fn) {
  Timing t;
  for (int i = 0; i < 3; ++i) t.count = fn();
  std::vector<double> us;
  us.reserve(static_cast<std::size_t>(reps));
  for (int i = 0; i < reps; ++i) {
    const auto t0 = Clock::now();
    const long c = fn();
    us.push_back(seconds_since(t0) * 1e6);
    if (c != t.count) t.count = -2;  // would mean a changing answer
  }
  t.median_us = median(us);
  t.p95_us = percentile(us, 0.95);
  return t;
}

std::string definition_of(const fs::path& textbase) {
  for (const auto& e : fs::directory_iterator(textbase))
    if (e.path().extension() == ".ini" && e.path().filename() != "special-tags.ini") return e.path().string();
  return {};
}

// Median milliseconds of whole runs of each program of PROGRAMS, taken in
// turn (one run of each, RUNS times over) so that a passing load on the
// machine falls on every system alike; each with the page cache evicted of
// its EVICT path first when that is given.
std::vector<double> process_medians_ms(const std::vector<std::vector<std::string>>& programs, int runs,
                                       const std::vector<fs::path>& evict, std::vector<long>& counts) {
  std::vector<std::vector<double>> ms(programs.size());
  counts.assign(programs.size(), 0);
  for (int i = 0; i < runs; ++i) {
    for (std::size_t p = 0; p < programs.size(); ++p) {
      if (!evict[p].empty()) evict_from_page_cache(evict[p]);
      const ChildResult r = run_child(programs[p]);
      if (r.status != 0) {
        std::fprintf(stderr, "%s failed (%d)\n", programs[p][0].c_str(), r.status);
        return std::vector<double>(programs.size(), -1);
      }
      counts[p] = std::atol(r.output.c_str());
      ms[p].push_back(r.wall_seconds * 1e3);
    }
  }
  std::vector<double> out;
  for (const std::vector<double>& m : ms) out.push_back(median(m));
  return out;
}

void print_row(const std::string& label, double ours, double a, double b, const char* fmt, long c0, long c1,
               long c2) {
  const double best = std::min(a, b);
  std::printf("  %-26s ", label.c_str());
  std::printf(fmt, ours);
  std::printf(fmt, a);
  std::printf(fmt, b);
  std::printf(" %6.2f   %ld/%ld/%ld\n", ours / best, c0, c1, c2);
}

int run(const Options& o) {
  const fs::path work = fs::absolute(o.work);
  const std::vector<CorpusSet> sets = {{"Python documentation", work / "python", "python.docs"},
                                       {"Synthetic corpus", work / "synthetic", "synthetic.docs"}};
  std::printf("Search latency. Machine shared with other work: figures are medians (and 95th percentiles)\n"
              "of repeated runs. Counts: texts found by ours/SQLite/Xapian. They differ where the systems do:\n"
              "our word proximity stays within a sentence, a wildcard expands to at most 150 words, and a\n"
              "word with inner dots (self.addr) is one word to us.\n");
  for (const CorpusSet& set : sets) {
    const std::vector<BenchDoc> docs = read_docs((work / set.textbase_name).string());
    const std::vector<BenchQuery> queries = make_queries(docs);
    const fs::path tb = set.folder / "velt";
    const std::string def = definition_of(tb);
    if (def.empty()) {
      std::fprintf(stderr, "no textbase in %s: run index_bench first\n", tb.c_str());
      return 1;
    }
    std::printf("\n== %s: %zu texts ==\n", set.label.c_str(), docs.size());
    std::printf("Queries:\n");
    for (const BenchQuery& q : queries)
      std::printf("  %-26s ours: %-32s FTS5: %s\n", q.label.c_str(), q.velt().c_str(), q.fts5().c_str());

    // Warm, in this process.
    std::vector<Timing> ours, lite, xap;
    if (VELT_init_no_callbacks(def.c_str(), (tb.string() + "/").c_str()) != 1) {
      std::fprintf(stderr, "cannot open %s\n", def.c_str());
      return 1;
    }
    for (const BenchQuery& q : queries) {
      const std::string text = q.velt();
      ours.push_back(time_query(o.reps, [&] {
        // The engine's checker edits the query in place: give it a copy.
        std::string copy = text;
        const VELT_RESULTLIST l = VELT_search(1, copy.c_str(), 0);
        const long c = VELT_countresults(l);
        if (l > 0) VELT_resultlist_destroy(l);
        return c;
      }));
    }
    VELT_uninit(1);
    {
      SqliteSearcher s((set.folder / "fts5.db").string());
      for (const BenchQuery& q : queries) {
        const std::string text = q.fts5();
        lite.push_back(time_query(o.reps, [&] { return s.count(text); }));
      }
    }
    {
      XapianSearcher s((set.folder / "xapian").string());
      for (const BenchQuery& q : queries) xap.push_back(time_query(o.reps, [&] { return s.count(q); }));
    }
    std::printf("\nWarm, one process, %d repetitions: median microseconds (ratio ours / faster peer)\n", o.reps);
    std::printf("  %-26s %10s %10s %10s %7s   %s\n", "query", "ours", "SQLite", "Xapian", "ratio", "found");
    for (std::size_t i = 0; i < queries.size(); ++i)
      print_row(queries[i].label, ours[i].median_us, lite[i].median_us, xap[i].median_us, " %10.1f", ours[i].count,
                lite[i].count, xap[i].count);
    std::printf("\nWarm, one process: 95th percentile microseconds\n");
    std::printf("  %-26s %10s %10s %10s %7s   %s\n", "query", "ours", "SQLite", "Xapian", "ratio", "found");
    for (std::size_t i = 0; i < queries.size(); ++i)
      print_row(queries[i].label, ours[i].p95_us, lite[i].p95_us, xap[i].p95_us, " %10.1f", ours[i].count,
                lite[i].count, xap[i].count);

    // Whole processes.
    for (bool cold : {false, true}) {
      std::printf("\nWhole process (open, search, exit), %s page cache, %d runs: median milliseconds\n",
                  cold ? "cold (index files evicted)" : "warm", cold ? std::max(3, o.procs / 3) : o.procs);
      std::printf("  %-26s %10s %10s %10s %7s   %s\n", "query", "ours", "SQLite", "Xapian", "ratio", "found");
      const int runs = cold ? std::max(3, o.procs / 3) : o.procs;
      for (std::size_t i = 0; i < queries.size(); ++i) {
        if (cold && i % 3 != 1) continue;  // a third of the queries when cold
        const BenchQuery& q = queries[i];
        std::vector<long> c;
        const std::vector<double> m = process_medians_ms(
            {{KORU_BENCH_VELT_ONCE, def, tb.string() + "/", q.velt()},
             {KORU_BENCH_SQLITE_ONCE, (set.folder / "fts5.db").string(), q.fts5()},
             {KORU_BENCH_XAPIAN_ONCE, (set.folder / "xapian").string(), q.encode()}},
            runs,
            cold ? std::vector<fs::path>{tb, set.folder / "fts5.db", set.folder / "xapian"}
                 : std::vector<fs::path>(3),
            c);
        print_row(q.label, m[0], m[1], m[2], " %10.2f", c[0], c[1], c[2]);
      }
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--work") o.work = argv[i + 1];
    else if (a == "--reps") o.reps = std::atoi(argv[i + 1]);
    else if (a == "--procs") o.procs = std::atoi(argv[i + 1]);
    else {
      std::fprintf(stderr, "usage: search_bench [--work DIR] [--reps N] [--procs N]\n");
      return 2;
    }
  }
  return run(o);
}
