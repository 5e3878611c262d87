// Query latency, ours (libvelt.so) next to SQLite FTS5 and Xapian, on the
// textbases and indexes index_bench left in the work folder, the same texts
// for every system: the Python documentation, long texts (those pages
// repeated), and synthetic short texts at two sizes.
//
//   search_bench [--work DIR] [--reps N] [--budget SECONDS] [--procs N]
//                [--corpus NAME,...]   (python, python-x10, synthetic, synthetic-170000)
//
// Queries are made from the document frequencies of the texts (words of 3 to
// 12 plain letters), by fixed rules, so every run and every system gets the
// same ones: words found in at most 30 %, 5 %, 0.5 % and 0.05 % of the texts
// (the commonest such word; at least one text); AND of two and three words,
// and of a rare word with a frequent one; OR; prefixes of three and four
// letters and prefixes that expand to 100 to 140 words; pairs within five
// words (a /5w b) and phrases of two words (a /+1w b), b the word that makes
// such pairs with a in the most texts, of those that never make them across
// a sentence end (where the peers and ours differ).
//
// Two measures:
//  - warm, in one process, interleaved: the three systems are open at once
//    and every repetition of a query runs it once in each, in turn (the
//    order rotating), so that a passing load on the machine falls on all of
//    them alike. A few runs first to warm up; then --reps repetitions (200
//    unless told), fewer for a slow query so that one takes about --budget
//    seconds (2 unless told), never fewer than 11. Median and 95th
//    percentile. Every search yields the full, unranked set of matching
//    texts and counts it.
//  - whole process (--procs N runs, 0: none, the default): a tiny program
//    per system opens the index, runs the query, prints the count and exits;
//    median wall time, the systems' runs taken in turn. "warm" with the
//    index files in the page cache; "cold" with them evicted
//    (posix_fadvise) before each run.
// The ratio column is our time over the faster peer's (<1: ours faster).
// The counts of every row are compared. A row whose systems did different
// work is marked and left out of the summary: the counts differ (our word
// proximity stays within one sentence, a word with inner dots is one word
// to us), or a prefix expands to more than the 150 words ours takes.
// The summary line of a corpus gives, per kind of query, the geometric mean
// of the ratios of its unmarked rows.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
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
  double budget = 2.0;
  int procs = 0;
  std::string corpus;  // only these corpora, by folder name, separated by commas
};

struct CorpusSet {
  std::string label;
  fs::path folder;
  std::string textbase_name;
  bool python;  // the fixed rows of the Python pages apply
};

// A partner for WORD in a pair within DISTANCE words (FOLLOWING: right
// after it): the word that makes such pairs in the most texts, of those
// that make them only inside sentences. The peers' proximity runs across
// sentence ends and ours does not; with such a partner both answer the same
// question. Full stops end sentences, lines end paragraphs, the title and
// the body are apart. Failing any such word, the one found in the most texts
// (its row is then marked). Ties by the word.
std::string commonest_neighbour(const std::vector<BenchDoc>& docs, const std::string& word, int distance,
                                bool following = false) {
  struct Count {
    long any = 0, inside = 0;  // texts with a pair at all, with one inside a sentence
    std::uint32_t last_any = 0, last_inside = 0;
  };
  std::map<std::string, Count> near;
  for (std::uint32_t t = 1; t <= docs.size(); ++t) {
    const BenchDoc& d = docs[t - 1];
    for (const std::string* part : {&d.title, &d.body}) {
      // The words of the part with the sentence each lies in.
      std::vector<std::string> w;
      std::vector<int> sentence_of;
      std::string sentence;
      int sentence_no = 0;
      auto flush = [&] {
        for (std::string& x : plain_words(sentence)) {
          w.push_back(std::move(x));
          sentence_of.push_back(sentence_no);
        }
        sentence.clear();
        ++sentence_no;
      };
      for (char c : *part) {
        if (c == '.' || c == '\n') flush();
        else sentence += c;
      }
      flush();
      const std::size_t reach = static_cast<std::size_t>(distance);
      for (std::size_t i = 0; i < w.size(); ++i) {
        if (w[i] != word) continue;
        const std::size_t lo = following ? i + 1 : i >= reach ? i - reach : 0;
        for (std::size_t j = lo; j < w.size() && j <= i + reach; ++j) {
          if (w[j] == word || w[j].size() < 3 || w[j] == "and" || w[j] == "not" || w[j] == "near") continue;
          Count& n = near[w[j]];
          if (n.last_any != t) {
            ++n.any;
            n.last_any = t;
          }
          if (sentence_of[j] == sentence_of[i] && n.last_inside != t) {
            ++n.inside;
            n.last_inside = t;
          }
        }
      }
    }
  }
  std::string best = word, best_same = word;
  long best_n = 0, best_same_n = 0;
  for (const auto& [w, n] : near) {
    if (n.inside > best_n) {
      best = w;
      best_n = n.inside;
    }
    if (n.inside == n.any && n.any > best_same_n) {
      best_same = w;
      best_same_n = n.any;
    }
  }
  return best_same_n > 0 ? best_same : best;
}

// Every plain word of the texts, once: what a prefix can expand to.
std::set<std::string> vocabulary(const std::vector<BenchDoc>& docs) {
  std::set<std::string> v;
  for (const BenchDoc& d : docs)
    for (const std::string* part : {&d.title, &d.body})
      for (std::string& w : plain_words(*part)) v.insert(std::move(w));
  return v;
}

std::size_t expansions(const std::set<std::string>& vocab, const std::string& prefix) {
  std::size_t n = 0;
  for (auto it = vocab.lower_bound(prefix); it != vocab.end() && it->compare(0, prefix.size(), prefix) == 0; ++it)
    ++n;
  return n;
}

// Up to COUNT prefixes of three letters (then four, then two, when too few)
// that expand to 100 to 140 words, the most expanding first (ties by the
// prefix).
std::vector<std::string> broad_prefixes(const std::set<std::string>& vocab, std::size_t count) {
  std::vector<std::string> out;
  for (std::size_t len : {3u, 4u, 2u}) {
    std::map<std::string, std::size_t> n;
    for (const std::string& w : vocab)
      if (w.size() > len) ++n[w.substr(0, len)];
    std::vector<std::pair<std::size_t, std::string>> fit;
    for (const auto& [p, k] : n)
      if (k >= 100 && k <= 140) fit.push_back({k, p});
    std::sort(fit.begin(), fit.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    for (const auto& f : fit)
      if (out.size() < count) out.push_back(f.second);
    if (out.size() >= count) break;
  }
  return out;
}

struct Row {
  BenchQuery q;
  std::string category;
  std::string mark;  // why the systems did different work; empty: the same
};

std::vector<Row> make_queries(const std::vector<BenchDoc>& docs, bool python) {
  const std::vector<WordFrequency> df = document_frequencies(docs);
  const std::set<std::string> vocab = vocabulary(docs);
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
  std::vector<Row> q;
  auto add = [&](const std::string& label, const std::string& category, const std::string& kind,
                 std::vector<std::string> words, int distance) {
    q.push_back({{label, kind, std::move(words), distance}, category, {}});
  };
  add("word ~30% (" + df_label(hi) + ")", "word", "word", {hi}, 0);
  add("word ~5% (" + df_label(mid) + ")", "word", "word", {mid}, 0);
  add("word ~0.5% (" + df_label(low) + ")", "word", "word", {low}, 0);
  add("word rare (" + df_label(rare) + ")", "word", "word", {rare}, 0);
  add("hi AND mid", "and", "and", {hi, mid}, 0);
  add("hi AND mid AND mid", "and", "and", {hi, mid, mid2}, 0);
  add("rare AND hi", "rare-and", "and", {rare, hi}, 0);
  add("low AND hi", "rare-and", "and", {low, hi}, 0);
  add("mid OR low", "or", "or", {mid, low}, 0);
  add("hi OR mid OR low", "or", "or", {hi, mid, low2}, 0);
  for (const auto& [fraction, len] : {std::pair{0.05, 3u}, {0.005, 4u}}) {
    const std::string p = prefix_of(fraction, len);
    add("prefix " + p + "* (" + std::to_string(expansions(vocab, p)) + " words)", "prefix", "prefix", {p}, 0);
  }
  std::vector<std::string> broad = broad_prefixes(vocab, 2);
  if (python)
    for (const char* p : {"threa", "trace", "byte"}) broad.push_back(p);
  for (const std::string& p : broad) {
    const std::size_t e = expansions(vocab, p);
    add("prefix " + p + "* (" + std::to_string(e) + " words)", e >= 100 ? "prefix-100" : "prefix", "prefix", {p}, 0);
  }
  for (const auto& [name, w] : {std::pair{"hi", hi}, {"mid", mid}, {"low", low}})
    add(std::string(name) + " /5w neighbour", "near", "near", {w, commonest_neighbour(docs, w, 5)}, 5);
  for (const auto& [name, w] : {std::pair{"hi", hi}, {"mid", mid}, {"low", low}})
    add(std::string(name) + " /+1w next", "phrase", "phrase", {w, commonest_neighbour(docs, w, 1, true)}, 1);
  if (python && df_of(df, "contextlib") > 0) add("contextlib /+1w utilities", "phrase", "phrase",
                                                 {"contextlib", "utilities"}, 1);
  // Ours takes at most 150 words of a prefix: beyond that it answers
  // another question, whatever the counts say.
  for (Row& r : q)
    if (r.q.kind == "prefix" && expansions(vocab, r.q.words[0]) > 150) r.mark = "150-word limit";
  return q;
}

struct Timing {
  double median_us = 0, p95_us = 0;
  long count = -1;
};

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

// Runs FNS (one per system) REPS times over, each repetition once in each
// system, the order rotating; a few runs first to warm up and to learn the
// count and the time of a round, from which the repetitions are cut down to
// about BUDGET seconds.
std::vector<Timing> interleaved(const std::vector<std::function<long()>>& fns, int reps, double budget) {
  std::vector<Timing> t(fns.size());
  const auto t0 = Clock::now();
  for (int i = 0; i < 3; ++i)
    for (std::size_t k = 0; k < fns.size(); ++k) t[k].count = fns[k]();
  const double round = seconds_since(t0) / 3;
  reps = std::max(11, std::min(reps, static_cast<int>(budget / std::max(round, 1e-9))));
  std::vector<std::vector<double>> us(fns.size());
  for (int r = 0; r < reps; ++r)
    for (std::size_t j = 0; j < fns.size(); ++j) {
      const std::size_t k = (static_cast<std::size_t>(r) + j) % fns.size();
      const auto s0 = Clock::now();
      const long c = fns[k]();
      us[k].push_back(seconds_since(s0) * 1e6);
      if (c != t[k].count) t[k].count = -2;  // would mean a changing answer
    }
  for (std::size_t k = 0; k < fns.size(); ++k) {
    t[k].median_us = median(us[k]);
    t[k].p95_us = percentile(us[k], 0.95);
  }
  return t;
}

// The mark of a row whose counts differ, by what differs between systems.
std::string count_mark(const Row& r, const std::vector<long>& counts) {
  if (counts[0] == counts[1] && counts[0] == counts[2]) return r.mark;
  if (!r.mark.empty()) return r.mark;
  if (r.q.kind == "near" || r.q.kind == "phrase") return "counts differ: sentences";
  if (r.q.kind == "prefix") return "counts differ: expansion";
  return "counts differ: dotted words";
}

void print_row(const std::string& label, double ours, double a, double b, const char* fmt, long c0, long c1,
               long c2, const std::string& mark) {
  const double best = std::min(a, b);
  std::printf("  %-34s ", label.c_str());
  std::printf(fmt, ours);
  std::printf(fmt, a);
  std::printf(fmt, b);
  std::printf(" %6.2f%s  %ld/%ld/%ld%s%s\n", ours / best, mark.empty() ? " " : "*", c0, c1, c2,
              mark.empty() ? "" : "  ", mark.c_str());
}

int run(const Options& o) {
  const fs::path work = fs::absolute(o.work);
  const std::vector<CorpusSet> sets = {
      {"Python documentation", work / "python", "python.docs", true},
      {"Long texts: Python pages x10", work / "python-x10", "python-x10.docs", true},
      {"Synthetic corpus", work / "synthetic", "synthetic.docs", false},
      {"Synthetic corpus, large", work / "synthetic-170000", "synthetic-170000.docs", false}};
  std::printf("Search latency, warm, the three systems interleaved query by query. The machine is shared\n"
              "with other work: figures are medians (and 95th percentiles) of repeated runs; compare lines\n"
              "of one run. Counts: texts found by ours/SQLite/Xapian. '*' marks a row whose systems did\n"
              "different work (left out of the summary): our word proximity stays within a sentence, a\n"
              "wildcard expands to at most 150 words, and a word with inner dots (self.addr) is one word to us.\n");
  std::vector<std::string> summaries;
  for (const CorpusSet& set : sets) {
    if (!o.corpus.empty() && ("," + o.corpus + ",").find("," + set.folder.filename().string() + ",") == std::string::npos)
      continue;
    const fs::path tb = set.folder / "velt";
    if (!fs::exists(tb) || !fs::exists(work / set.textbase_name)) {
      std::printf("\n== %s: not built (run index_bench) ==\n", set.label.c_str());
      continue;
    }
    const std::string def = definition_of(tb);
    if (def.empty()) {
      std::fprintf(stderr, "no textbase in %s: run index_bench first\n", tb.c_str());
      return 1;
    }
    std::vector<Row> rows;
    std::size_t text_count = 0;
    {
      const std::vector<BenchDoc> docs = read_docs((work / set.textbase_name).string());
      text_count = docs.size();
      rows = make_queries(docs, set.python);
    }
    std::printf("\n== %s: %zu texts ==\n", set.label.c_str(), text_count);
    std::printf("Queries:\n");
    for (const Row& r : rows)
      std::printf("  %-34s ours: %-36s FTS5: %s\n", r.q.label.c_str(), r.q.velt().c_str(), r.q.fts5().c_str());

    if (VELT_init_no_callbacks(def.c_str(), (tb.string() + "/").c_str()) != 1) {
      std::fprintf(stderr, "cannot open %s\n", def.c_str());
      return 1;
    }
    std::map<std::string, std::vector<double>> ratios, marked_ratios;
    {
      SqliteSearcher lite((set.folder / "fts5.db").string());
      XapianSearcher xap((set.folder / "xapian").string());
      std::printf("\nWarm, one process, interleaved, up to %d repetitions: median microseconds\n", o.reps);
      std::printf("  %-34s %10s %10s %10s %7s  %10s  %s\n", "query", "ours", "SQLite", "Xapian", "ratio",
                  "found", "");
      for (Row& r : rows) {
        const std::string velt_text = r.q.velt(), fts5_text = r.q.fts5();
        const std::vector<Timing> t = interleaved(
            {[&] {
               // The engine's checker edits the query in place: give it a copy.
               std::string copy = velt_text;
               const VELT_RESULTLIST l = VELT_search(1, copy.c_str(), 0);
               const long c = VELT_countresults(l);
               if (l > 0) VELT_resultlist_destroy(l);
               return c;
             },
             [&] { return lite.count(fts5_text); }, [&] { return xap.count(r.q); }},
            o.reps, o.budget);
        r.mark = count_mark(r, {t[0].count, t[1].count, t[2].count});
        print_row(r.q.label, t[0].median_us, t[1].median_us, t[2].median_us, " %10.1f", t[0].count, t[1].count,
                  t[2].count, r.mark);
        std::printf("  %-34s ", "  95th percentile");
        std::printf(" %10.1f %10.1f %10.1f\n", t[0].p95_us, t[1].p95_us, t[2].p95_us);
        std::fflush(stdout);
        (r.mark.empty() ? ratios : marked_ratios)[r.category].push_back(
            t[0].median_us / std::min(t[1].median_us, t[2].median_us));
      }
    }
    VELT_uninit(1);
    auto means = [](std::map<std::string, std::vector<double>>& by_kind) {
      std::string out;
      for (const char* c : {"word", "and", "rare-and", "or", "prefix", "prefix-100", "near", "phrase"}) {
        const std::vector<double>& v = by_kind[c];
        if (v.empty()) {
          out += std::string(" ") + c + " -;";
          continue;
        }
        double log_sum = 0;
        for (double x : v) log_sum += std::log(x);
        char part[64];
        std::snprintf(part, sizeof part, " %s %.2f (%zu);", c, std::exp(log_sum / static_cast<double>(v.size())),
                      v.size());
        out += part;
      }
      return out;
    };
    const std::string summary =
        set.label + " (" + std::to_string(text_count) + " texts), geometric mean of ratios:" + means(ratios);
    std::printf("\nSummary: %s\n", summary.c_str());
    // Not a comparison: what the marked rows would give, for reference.
    std::printf("Marked rows only, for reference (other work than the peers'):%s\n", means(marked_ratios).c_str());
    summaries.push_back(summary);

    // Whole processes.
    if (o.procs <= 0) continue;
    for (bool cold : {false, true}) {
      const int runs = cold ? std::max(3, o.procs / 3) : o.procs;
      std::printf("\nWhole process (open, search, exit), %s page cache, %d runs: median milliseconds\n",
                  cold ? "cold (index files evicted)" : "warm", runs);
      std::printf("  %-34s %10s %10s %10s %7s  %s\n", "query", "ours", "SQLite", "Xapian", "ratio", "found");
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (cold && i % 3 != 1) continue;  // a third of the queries when cold
        const BenchQuery& q = rows[i].q;
        std::vector<long> c;
        const std::vector<double> m = process_medians_ms(
            {{KORU_BENCH_VELT_ONCE, def, tb.string() + "/", q.velt()},
             {KORU_BENCH_SQLITE_ONCE, (set.folder / "fts5.db").string(), q.fts5()},
             {KORU_BENCH_XAPIAN_ONCE, (set.folder / "xapian").string(), q.encode()}},
            runs,
            cold ? std::vector<fs::path>{tb, set.folder / "fts5.db", set.folder / "xapian"}
                 : std::vector<fs::path>(3),
            c);
        print_row(q.label, m[0], m[1], m[2], " %10.2f", c[0], c[1], c[2], rows[i].mark);
      }
    }
  }
  std::printf("\nSummaries (ratio ours / faster peer, geometric mean per kind of query, rows counted):\n");
  for (const std::string& s : summaries) std::printf("  %s\n", s.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--work") o.work = argv[i + 1];
    else if (a == "--reps") o.reps = std::atoi(argv[i + 1]);
    else if (a == "--budget") o.budget = std::atof(argv[i + 1]);
    else if (a == "--procs") o.procs = std::atoi(argv[i + 1]);
    else if (a == "--corpus") o.corpus = argv[i + 1];
    else {
      std::fprintf(stderr,
                   "usage: search_bench [--work DIR] [--reps N] [--budget SECONDS] [--procs N] [--corpus NAME,...]\n");
      return 2;
    }
  }
  return run(o);
}
