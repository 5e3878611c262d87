// The damage sweep: every component file of the sample proceedings'
// textbase, cut short at several lengths and with bytes flipped at many
// offsets, each case followed by a fixed list of operations (start-up,
// searches of every kind, titles, entries, texts by page, contexts, the
// highlighted copy, saved lists). Each case runs in a child process with a
// time limit, so that a crash, a sanitizer report or a hang fails that case
// by name. Where the operations' output differs from the undamaged
// textbase's, the engine must have reported an error, unless the damage is
// of the kind no reader can tell from good data (a flipped byte inside
// stored text, a word, a posting or a position): those are counted apart.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "koru/search/query.h"
#include "koru/search/textbase_connection.h"
#include "temp_dir.h"
#include "velt/velt.h"

namespace {

namespace fs = std::filesystem;
using koru::testing::TempDir;
using koru::testing::read_file;

constexpr unsigned kCaseSeconds = 20;

std::string hex_digest(std::string_view bytes) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  char out[20];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

// ---------------------------------------------------------------- the operations

// What one run of the operations gives: a line per operation, and the
// errors the engine reported.
struct RunOutput {
  std::vector<std::string> lines;
  std::vector<std::string> errors;
};

std::string list_line(VELT_RESULTLIST list) {
  std::string line = std::to_string(VELT_countresults(list)) + ":";
  for (std::int32_t i = 0; i < VELT_countresults(list); ++i)
    line += " " + std::to_string(VELT_gettextno(list, i));
  return line;
}

struct Search {
  const char* query;
  std::uint8_t field;
};
// Plain, boolean, wildcard, proximity by word, sentence and paragraph, in
// both orders, field, page and date searches.
constexpr Search kSearches[] = {
    {"learning", 0},
    {"neural and network*", 0},
    {"strat?gy or reinforcement", 0},
    {"learn* not neural", 0},
    {"learning /5w network*", 0},
    {"learning /+3w system", 0},
    {"agent* /1s learning", 0},
    {"learning /0p network", 0},
    {"knowledge /2p represent*", 0},
    {"learn*", 2},
    {"university", 4},
    {"planning", 5},
    {"1", 8},
    {"12", 8},
    {"15/6/98-16/6/98", 9},
    {"1/6/98-30/6/98", 9},
};

// Runs the operations on the textbase of CONFIG, writing each line to OUT
// as it goes (a crash leaves the lines before it).
void run_operations(const std::string& config, const std::string& scratch, std::FILE* out) {
  VELT_clear_errors();
  auto emit = [&](const std::string& line) {
    std::fprintf(out, "%s\n", line.c_str());
    std::fflush(out);
  };
  koru::search::CTextbaseConnection connection;
  const int opened = connection.open_config(config);
  emit("open " + std::to_string(opened));
  if (opened == 1) {
    for (const Search& s : kSearches) {
      const VELT_RESULTLIST list = VELT_search(1, s.query, s.field);
      emit(std::string("search ") + s.query + " " + std::to_string(s.field) + " = " + list_line(list));
      VELT_resultlist_destroy(list);
    }

    // Every title and entry of a list that holds most texts.
    const VELT_RESULTLIST all = VELT_search(1, "the or a", 0);
    for (std::int32_t i = 0; i < VELT_countresults(all); ++i) {
      char title[128] = {}, entry[128] = {};
      const int t = VELT_gettitle(all, i, title, sizeof title);
      const int e = VELT_getentry(all, i, entry, sizeof entry);
      emit("title " + std::to_string(VELT_gettextno(all, i)) + " " + std::to_string(t) + " " +
           title + " | entry " + std::to_string(e) + " " + entry);
    }

    // Texts by page, with the hits of a search marked, and their contexts.
    const VELT_RESULTLIST hits = VELT_search(1, "learning or network*", 0);
    const std::int32_t n = VELT_countresults(all);
    for (std::uint32_t t : {1u, static_cast<std::uint32_t>(n / 2), static_cast<std::uint32_t>(n)}) {
      VELT_TEXT text = VELT_text_load(1, t, hits);
      std::string line = "text " + std::to_string(t) + " " + (text ? "loaded" : "none");
      if (text != nullptr) {
        const std::int32_t pages = VELT_text_getpagecount(text);
        line += " pages " + std::to_string(pages);
        for (std::int32_t p = 0; p < pages && p < 8; ++p) {
          const char* raw = VELT_text_getrawtext(text, p);
          line += " " + hex_digest(raw ? raw : "");
          VELT_CONTEXT context = VELT_text_getcontext(text, p);
          std::uint16_t from = 0, start = 0, end = 0;
          int runs = 0;
          while (context && runs < 10000 && VELT_context_next_highlight(context, from, &start, &end) &&
                 end > from) {
            ++runs;
            from = end;
          }
          line += "/" + std::to_string(runs);
          VELT_context_free(context);
        }
        VELT_text_discard(text);
      }
      emit(line);
    }

    // A saved list read back.
    const std::string saved = scratch + "/list.bin";
    std::uint32_t length = 0;
    const std::uint8_t written = VELT_newwritebitmap(saved.c_str(), 0, hits);
    const VELT_RESULTLIST back = VELT_newreadbitmap(saved.c_str(), 0, &length);
    emit("saved " + std::to_string(written) + " " + list_line(back));
    VELT_resultlist_destroy(back);
    VELT_resultlist_destroy(hits);
    VELT_resultlist_destroy(all);

    // The highlighted copy of the first few papers found.
    koru::search::CQuery query(connection);
    query.SearchField("learning", 0);
    for (std::int32_t position = 0; position < 3 && position < query.GetCount(); ++position) {
      std::ostringstream copy;
      query.OpenDocument(copy, position);
      emit("open document " + std::to_string(position) + " " + hex_digest(copy.str()) + " " +
           std::to_string(query.GetHighlightCount()));
    }
  }
  for (std::int32_t i = 0; i < VELT_error_count() && i < VELT_ERROR_LOG_SIZE; ++i) {
    char file[512];
    const std::int32_t code = VELT_get_error(i, file, sizeof file);
    std::fprintf(out, "! %d %s\n", code, file);
  }
  std::fflush(out);
}

// ---------------------------------------------------------------- the cases

enum class Outcome { kUnchanged, kRefused, kReported, kQuietWellFormed, kQuiet, kCrashed, kHung };

struct Case {
  fs::path file;
  std::string name;  // for messages: "WORDS.QRN cut at 100"
  std::string damaged;
  bool detectable = true;  // false: a flip inside well-formed data
};

struct CaseResult {
  Outcome outcome = Outcome::kUnchanged;
  std::string detail;
};

class DamageSweep : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    const std::string src = KORU_SOURCE_DIR;
    const std::string cmd = std::string(VELT_EXE) + " index --definition-file " + src +
                            "/samples/index/koru98.index --documents " + src +
                            "/samples/proceedings/papers --output " + dir_->str() +
                            "/tb --force --quiet --jobs 1";
    ASSERT_EQ(0, std::system(cmd.c_str()));
    fs::create_directories(dir_->path() / "scratch");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    ::setenv("KORU98", (dir_->path() / "scratch").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (dir_->path() / "scratch").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", dir_->str().c_str(), 1);
    ::unsetenv("KORU98_SETTINGS");
    ::unsetenv("KORU98_TRACE");
  }

  static std::string config() { return (dir_->path() / "tb" / "KORU98.cfg").string(); }

  // Runs the operations in a child with a time limit.
  static bool run_child(RunOutput& result, int& status) {
    const std::string out_path = (dir_->path() / "scratch" / "run.txt").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::alarm(kCaseSeconds);
      std::FILE* out = std::fopen(out_path.c_str(), "w");
      if (out == nullptr) ::_exit(99);
      run_operations(config(), (dir_->path() / "scratch").string(), out);
      std::fclose(out);
      ::_exit(0);
    }
    if (pid < 0) return false;
    ::waitpid(pid, &status, 0);
    std::ifstream in(out_path);
    for (std::string line; std::getline(in, line);)
      (line.rfind("! ", 0) == 0 ? result.errors : result.lines).push_back(line);
    return true;
  }

  static TempDir* dir_;
};
TempDir* DamageSweep::dir_ = nullptr;

// ------------------------------------------------- where damage is detectable

struct Range {
  std::size_t from, to;
};

std::uint32_t u32_at(const std::string& b, std::size_t at) {
  if (at + 4 > b.size()) return 0;
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t u16_at(const std::string& b, std::size_t at) {
  if (at + 2 > b.size()) return 0;
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}

// Header of an index directory or page at AT: count and entries.
Range table_at(const std::string& b, std::size_t at) {
  return {at, std::min(b.size(), at + 2 + 6 * std::size_t{u16_at(b, at)})};
}

// The byte ranges of FILE whose bytes say where or how long other data is
// (offsets, counts, lengths, directories, record heads). A flip there
// leaves the file in a state its readers can tell from good data; a flip
// elsewhere (stored text, words, postings, positions, titles, paths) may
// leave it well-formed.
std::vector<Range> structural_ranges(const std::string& name, const std::string& b,
                                     const std::string& preload) {
  std::vector<Range> r;
  auto section = [&](std::size_t descriptor) {
    return Range{u32_at(preload, descriptor), u32_at(preload, descriptor) + u16_at(preload, descriptor + 4)};
  };
  if (name == "PRELOAD.QRN") {
    r = {{0, 13}, {14, 19}, {260, 264}, {268, 286}, {292, 298}, {304, 310}};
    r.push_back(section(280));  // C: the inverted index's top directory
    r.push_back(section(292));  // D: the title directory
  } else if (name == "TABLES.QRN" || name == "SNTCHEAD.QRN" || name == "PARGHEAD.QRN") {
    r = {{0, b.size()}};
  } else if (name.rfind("TEXT0", 0) == 0) {
    r = {{0, 8192}};
  } else if (name == "ADDRESS.QRN") {
    r = {{0, 4 * 258}};
    for (std::size_t at = 4 * 258; at + 6 <= b.size(); at += 6) r.push_back({at + 2, at + 6});
  } else if (name == "WORDTEXT.QRN" || name.rfind("WRDTXT", 0) == 0 || name.rfind("NUMB", 0) == 0) {
    // Page headers: the pages the directory names (sub-files and numeric
    // indexes carry theirs in segment 0).
    std::vector<std::uint16_t> pages;
    if (name == "WORDTEXT.QRN") {
      const Range c = section(280);
      const std::string top = preload.substr(std::min(c.from, preload.size()), c.to - c.from);
      for (std::size_t i = 0; i < u16_at(top, 0); ++i) pages.push_back(u16_at(top, 2 + 6 * i + 4));
    } else {
      r.push_back(table_at(b, 0));
      for (std::size_t i = 0; i < u16_at(b, 0); ++i) pages.push_back(u16_at(b, 2 + 6 * i + 4));
    }
    for (std::uint16_t p : pages)
      if (p != 65535) r.push_back(table_at(b, std::size_t{p} * 2048));
  } else if (name == "HEADER.QRN") {
    for (std::size_t at = 10 * 2048; at < b.size(); at += 4 * 2048) r.push_back(table_at(b, at));
  } else if (name.rfind("ENTRY", 0) == 0) {
    for (std::size_t at = 0; at < b.size(); at += 3 * 2048) r.push_back({at + 2, at + 2 + 512});
  }
  return r;
}

bool in_ranges(const std::vector<Range>& ranges, std::size_t at) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [&](const Range& r) { return at >= r.from && at < r.to; });
}

// Cuts at several lengths, flips in the structural ranges and across the
// whole file.
std::vector<Case> cases_for(const fs::path& file, const std::string& preload) {
  const std::string bytes = read_file(file);
  const std::string name = file.filename().string();
  const std::size_t n = bytes.size();
  std::vector<Case> out;
  std::set<std::size_t> cuts = {0, n / 3, 2 * n / 3, n > 0 ? n - 1 : 0};
  for (std::size_t cut : cuts)
    if (cut < n) out.push_back({file, name + " cut at " + std::to_string(cut), bytes.substr(0, cut), true});

  const std::vector<Range> structural = structural_ranges(name, bytes, preload);
  std::set<std::size_t> flips;
  // A few bytes of each structural range (its start, middle and end)...
  std::size_t taken = 0;
  for (const Range& r : structural) {
    if (r.from >= n || r.to <= r.from || taken >= 18) continue;
    const std::size_t to = std::min(r.to, n);
    for (std::size_t at : {r.from, r.from + (to - r.from) / 2, to - 1}) flips.insert(at);
    taken += 3;
  }
  // ...and offsets spread over the whole file.
  constexpr std::size_t kSpread = 10;
  for (std::size_t k = 0; k < kSpread && n > 0; ++k)
    flips.insert(k * n / kSpread + (k * 7919) % std::max<std::size_t>(1, n / kSpread));
  for (std::size_t at : flips) {
    if (at >= n) continue;
    std::string damaged = bytes;
    damaged[at] = static_cast<char>(damaged[at] ^ 0xFF);
    out.push_back({file, name + " byte " + std::to_string(at) + " flipped", damaged,
                   in_ranges(structural, at)});
  }
  return out;
}

const char* outcome_name(Outcome o) {
  switch (o) {
    case Outcome::kUnchanged: return "unchanged";
    case Outcome::kRefused: return "refused";
    case Outcome::kReported: return "changed with a message";
    case Outcome::kQuietWellFormed: return "changed quietly (well-formed damage)";
    case Outcome::kQuiet: return "changed quietly";
    case Outcome::kCrashed: return "crashed";
    case Outcome::kHung: return "hung";
  }
  return "?";
}

TEST_F(DamageSweep, DamagedComponentsAreReportedNeverFatal) {
  RunOutput good;
  int status = 0;
  ASSERT_TRUE(run_child(good, status));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the undamaged run failed";
  ASSERT_TRUE(good.errors.empty()) << "the undamaged textbase reports " << good.errors.front();
  ASSERT_GT(good.lines.size(), 40u);
  ASSERT_EQ("open 1", good.lines.front());

  const fs::path tb = dir_->path() / "tb";
  const std::string preload = read_file(tb / "PRELOAD" / "PRELOAD.QRN");
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(tb)) {
    if (!e.is_regular_file()) continue;
    const std::string ext = e.path().extension().string();
    if (ext == ".QRN" || ext == ".qrn") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 15u);

  std::map<Outcome, int> counts;
  std::vector<std::string> failures, well_formed;
  int total = 0;
  for (const fs::path& file : files) {
    const std::string original = read_file(file);
    for (const Case& c : cases_for(file, preload)) {
      ++total;
      { std::ofstream(file, std::ios::binary | std::ios::trunc) << c.damaged; }
      RunOutput got;
      ASSERT_TRUE(run_child(got, status));
      Outcome o = Outcome::kUnchanged;
      if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) o = Outcome::kHung;
      else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) o = Outcome::kCrashed;
      else if (got.lines == good.lines) o = Outcome::kUnchanged;
      else if (!got.errors.empty()) o = got.lines.front() == "open 1" ? Outcome::kReported : Outcome::kRefused;
      else if (got.lines.front() != "open 1") o = Outcome::kQuiet;  // refused without a word
      else o = c.detectable ? Outcome::kQuiet : Outcome::kQuietWellFormed;
      ++counts[o];
      if (o == Outcome::kQuietWellFormed) well_formed.push_back(c.name);
      if (o == Outcome::kQuiet || o == Outcome::kCrashed || o == Outcome::kHung) {
        std::string first_change;
        for (std::size_t i = 0; i < std::max(got.lines.size(), good.lines.size()); ++i) {
          const std::string a = i < good.lines.size() ? good.lines[i] : "(none)";
          const std::string b = i < got.lines.size() ? got.lines[i] : "(none)";
          if (a != b) {
            first_change = "\n    was: " + a.substr(0, 160) + "\n    now: " + b.substr(0, 160);
            break;
          }
        }
        failures.push_back(c.name + ": " + outcome_name(o) + first_change);
      }
    }
    { std::ofstream(file, std::ios::binary | std::ios::trunc) << original; }
  }

  std::printf("damage sweep over %zu files: %d cases\n", files.size(), total);
  for (Outcome o : {Outcome::kUnchanged, Outcome::kRefused, Outcome::kReported, Outcome::kQuiet,
                    Outcome::kQuietWellFormed, Outcome::kCrashed, Outcome::kHung})
    std::printf("  %-38s %d\n", outcome_name(o), counts[o]);
  for (const std::string& w : well_formed) std::printf("  well-formed damage: %s\n", w.c_str());
  std::string list;
  for (const std::string& f : failures) list += "\n  " + f;
  EXPECT_TRUE(failures.empty()) << failures.size() << " cases failed:" << list;
}

}  // namespace
