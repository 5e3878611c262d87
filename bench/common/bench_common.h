// Shared pieces of the benchmarks:
//  - BenchDoc and the document file: the texts every system indexes, written
//    once and read back by each child process, so all of them see the same
//    bytes;
//  - the synthetic corpus: a deterministic generator of short texts over a
//    Zipfian vocabulary of made-up but word-like words;
//  - the query words: chosen from the document frequencies of the texts at
//    fixed frequency bands, the same way for every corpus;
//  - process figures: VmRSS and VmHWM, running a child and reading its
//    output, wall time and ru_maxrss, evicting files from the page cache;
//  - timing statistics (median, 95th percentile).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

extern char** environ;

namespace koru::bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// ------------------------------------------------------------ documents

struct BenchDoc {
  std::string title;
  std::string body;  // paragraphs separated by '\n'
};

// One record per document: "<title bytes> <body bytes>\n" then the bytes.
inline void write_docs(const std::string& path, const std::vector<BenchDoc>& docs) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const BenchDoc& d : docs) {
    out << d.title.size() << ' ' << d.body.size() << '\n';
    out.write(d.title.data(), static_cast<std::streamsize>(d.title.size()));
    out.write(d.body.data(), static_cast<std::streamsize>(d.body.size()));
  }
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

inline std::vector<BenchDoc> read_docs(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(1);
  }
  std::vector<BenchDoc> docs;
  std::size_t tl = 0, bl = 0;
  while (in >> tl >> bl) {
    in.get();
    BenchDoc d;
    d.title.resize(tl);
    d.body.resize(bl);
    in.read(d.title.data(), static_cast<std::streamsize>(tl));
    in.read(d.body.data(), static_cast<std::streamsize>(bl));
    docs.push_back(std::move(d));
  }
  return docs;
}

inline std::uint64_t doc_bytes(const std::vector<BenchDoc>& docs) {
  std::uint64_t n = 0;
  for (const BenchDoc& d : docs) n += d.title.size() + 1 + d.body.size();
  return n;
}

// ------------------------------------------------------ synthetic corpus

// splitmix64: fixed output for a fixed seed on every platform, unlike the
// standard distributions.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
  int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1)); }

 private:
  std::uint64_t s_;
};

struct SyntheticShape {
  int texts = 40000;
  int vocabulary = 60000;
  double zipf_s = 1.0;
  std::uint64_t seed = 19980615;
};

// Word-like words from consonant-vowel syllables, distinct, ranked by the
// order they were made; rank r is drawn with weight 1 / r^s.
class ZipfVocabulary {
 public:
  ZipfVocabulary(int size, double s, Rng& rng) {
    static const char* onsets[] = {"b", "c", "d", "f", "g", "h", "j", "k", "l", "m", "n", "p", "r", "s",
                                   "t", "v", "w", "z", "br", "cl", "dr", "fl", "gr", "pl", "pr", "sh",
                                   "st", "th", "tr", "ch", "sp", "qu"};
    static const char* vowels[] = {"a", "e", "i", "o", "u", "ai", "ea", "ou", "io", "y"};
    static const char* codas[] = {"", "", "", "n", "r", "s", "t", "l", "m", "nd", "st", "ck", "ng", "x"};
    std::unordered_map<std::string, bool> seen;
    while (static_cast<int>(words_.size()) < size) {
      // Frequent words are short, as in real text.
      const int rank = static_cast<int>(words_.size());
      const int syllables = rank < 200 ? rng.range(1, 2) : rank < 5000 ? rng.range(1, 3) : rng.range(2, 4);
      std::string w;
      for (int i = 0; i < syllables; ++i) {
        w += onsets[rng.next() % std::size(onsets)];
        w += vowels[rng.next() % std::size(vowels)];
      }
      w += codas[rng.next() % std::size(codas)];
      if (w.size() < 2 || w == "and" || w == "or" || w == "not" || w == "near" || seen[w]) continue;
      seen[w] = true;
      words_.push_back(w);
    }
    cumulative_.reserve(words_.size());
    double total = 0;
    for (std::size_t r = 0; r < words_.size(); ++r) {
      total += 1.0 / std::pow(static_cast<double>(r + 1), s);
      cumulative_.push_back(total);
    }
    for (double& c : cumulative_) c /= total;
  }
  const std::string& draw(Rng& rng) const {
    const double u = rng.unit();
    auto it = std::lower_bound(cumulative_.begin(), cumulative_.end(), u);
    if (it == cumulative_.end()) --it;
    return words_[static_cast<std::size_t>(it - cumulative_.begin())];
  }

 private:
  std::vector<std::string> words_;
  std::vector<double> cumulative_;
};

// TEXTS short texts: a title of 3 to 8 words and 1 to 3 paragraphs of 2 to 5
// sentences of 5 to 16 words, sentences capitalised and ended by a full
// stop, now and then a comma.
inline std::vector<BenchDoc> synthetic_docs(const SyntheticShape& shape = {}) {
  Rng rng(shape.seed);
  ZipfVocabulary vocab(shape.vocabulary, shape.zipf_s, rng);
  std::vector<BenchDoc> docs;
  docs.reserve(static_cast<std::size_t>(shape.texts));
  for (int t = 0; t < shape.texts; ++t) {
    BenchDoc d;
    const int title_words = rng.range(3, 8);
    for (int i = 0; i < title_words; ++i) {
      std::string w = vocab.draw(rng);
      if (i == 0) w[0] = static_cast<char>(w[0] - 'a' + 'A');
      d.title += (i ? " " : "") + w;
    }
    const int paragraphs = rng.range(1, 3);
    for (int p = 0; p < paragraphs; ++p) {
      if (p) d.body += '\n';
      const int sentences = rng.range(2, 5);
      for (int s = 0; s < sentences; ++s) {
        if (s) d.body += ' ';
        const int words = rng.range(5, 16);
        for (int i = 0; i < words; ++i) {
          std::string w = vocab.draw(rng);
          if (i == 0) w[0] = static_cast<char>(w[0] - 'a' + 'A');
          if (i) d.body += ' ';
          d.body += w;
          if (i + 1 < words && rng.next() % 12 == 0) d.body += ',';
        }
        d.body += '.';
      }
    }
    docs.push_back(std::move(d));
  }
  return docs;
}

// ------------------------------------------------------------ query words

// Lower-case runs of ASCII letters between other characters: the words every
// system indexes alike. Runs touching digits or non-ASCII bytes are left out.
inline std::vector<std::string> plain_words(const std::string& text) {
  std::vector<std::string> out;
  std::string w;
  bool plain = true;
  auto flush = [&] {
    if (!w.empty() && plain) out.push_back(w);
    w.clear();
    plain = true;
  };
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 128 && std::isalpha(u)) w += static_cast<char>(std::tolower(u));
    else if (u >= 128 || std::isdigit(u) || u == '_') {
      w += '#';
      plain = false;
    } else flush();
  }
  flush();
  return out;
}

struct WordFrequency {
  std::string word;
  std::uint32_t docs;
};

// Document frequency of every plain word of 3 to 12 letters, commonest first
// (ties by the word).
inline std::vector<WordFrequency> document_frequencies(const std::vector<BenchDoc>& docs) {
  std::unordered_map<std::string, std::pair<std::uint32_t, std::uint32_t>> df;  // count, last doc
  for (std::uint32_t i = 0; i < docs.size(); ++i) {
    for (const std::string* part : {&docs[i].title, &docs[i].body})
      for (std::string& w : plain_words(*part)) {
        if (w.size() < 3 || w.size() > 12) continue;
        auto& e = df[w];
        if (e.first == 0 || e.second != i + 1) {
          ++e.first;
          e.second = i + 1;
        }
      }
  }
  std::vector<WordFrequency> out;
  for (auto& [w, e] : df)
    if (w != "and" && w != "not" && w != "near") out.push_back({w, e.first});
  std::sort(out.begin(), out.end(), [](const WordFrequency& a, const WordFrequency& b) {
    return a.docs != b.docs ? a.docs > b.docs : a.word < b.word;
  });
  return out;
}

// The first word (commonest first) found in at most FRACTION of the texts,
// after SKIP such words.
inline std::string word_at_fraction(const std::vector<WordFrequency>& df, std::size_t text_count,
                                    double fraction, int skip = 0) {
  for (const WordFrequency& w : df)
    if (w.docs <= fraction * static_cast<double>(text_count) && skip-- <= 0) return w.word;
  return df.empty() ? std::string("x") : df.back().word;
}

inline std::uint32_t df_of(const std::vector<WordFrequency>& df, const std::string& word) {
  for (const WordFrequency& w : df)
    if (w.word == word) return w.docs;
  return 0;
}

// ------------------------------------------------------ process figures

// A "Vm...:" line of /proc/self/status, in kB.
inline long proc_status_kb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
  return -1;
}

struct ChildResult {
  int status = -1;
  double wall_seconds = 0;
  long max_rss_kb = 0;  // the child's peak resident size
  std::string output;   // its standard output
};

// Runs ARGS (ARGS[0] a path) with its standard output caught; waits and reads
// its resource use.
inline ChildResult run_child(const std::vector<std::string>& args, bool keep_stderr = true) {
  ChildResult r;
  int pipefd[2];
  if (::pipe(pipefd) != 0) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
  posix_spawn_file_actions_addclose(&fa, pipefd[0]);
  if (!keep_stderr) posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto t0 = Clock::now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(pipefd[1]);
  if (rc != 0) {
    ::close(pipefd[0]);
    std::fprintf(stderr, "cannot run %s\n", argv[0]);
    return r;
  }
  char buf[4096];
  ssize_t got;
  while ((got = ::read(pipefd[0], buf, sizeof buf)) > 0) r.output.append(buf, static_cast<std::size_t>(got));
  ::close(pipefd[0]);
  struct rusage ru {};
  int status = 0;
  ::wait4(pid, &status, 0, &ru);
  r.wall_seconds = seconds_since(t0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.max_rss_kb = ru.ru_maxrss;
  return r;
}

inline std::string self_exe() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

// Drops the cached pages of every file below PATH (or of PATH), so that the
// next reads come from the disk. Only these files leave the page cache; the
// rest of the machine is untouched.
inline void evict_from_page_cache(const std::filesystem::path& path) {
  auto evict = [](const std::filesystem::path& f) {
    int fd = ::open(f.c_str(), O_RDONLY);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  };
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_regular_file(ec)) evict(it->path());
  } else {
    evict(path);
  }
}

// ---------------------------------------------------------------- statistics

inline double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double idx = p * static_cast<double>(v.size() - 1);
  const std::size_t lo = static_cast<std::size_t>(idx);
  const std::size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (v[hi] - v[lo]) * (idx - static_cast<double>(lo));
}
inline double median(std::vector<double> v) { return percentile(std::move(v), 0.5); }

}  // namespace koru::bench
