// Indexing throughput and peak memory: our indexer next to SQLite FTS5 and
// Xapian, on the same texts in the same run, each build in a child process of
// its own so that each peak resident size is its own.
//
//   index_bench [--work DIR] [--html DIR] [--texts N] [--runs N]
//               [--large N] [--copies N] [--reuse]
//   index_bench --scale N,N,... [--work DIR] [--velt PATH]
//
// Corpora:
//  - the HTML pages of the Python documentation. Ours is measured twice: the
//    whole `velt index` run (HTML reading and textbase writing), and the
//    textbase writing alone from the documents already read. The peers index
//    the text our HTML reader extracted (its word stream, one folded form per
//    position, paragraphs on lines, the page title apart), written to a file
//    before any build; their figures therefore leave out HTML parsing. The
//    line to set beside them is ours from that same extracted text, through
//    the corpus model as for the synthetic texts: everyone then starts from
//    the same strings and tokenizes them. "Writing only" starts from texts
//    our reader has already tokenized, and stores the HTML besides.
//    Throughput is given for every system as MB of HTML per second, so the
//    lines compare directly.
//  - N synthetic short texts (40,000 unless told): everyone gets the same
//    title and body strings; ours goes through the corpus model (TextBuilder
//    then write_textbase), the peers through their usual insert paths.
//  - for the search benchmark, two larger corpora, built once each (one
//    run): N synthetic texts (--large, 170,000 unless told; 0: none), and
//    long texts, the extracted Python pages repeated (--copies, 10 unless
//    told; 0: none), ours through the corpus model. With --reuse a larger
//    corpus whose three indexes are already there is not built again.
// With --scale, only ours, at each of the given numbers of synthetic texts
// (one build each): `velt index` on the texts written as HTML pages (its
// whole run: reading and writing, peak of the process), and the corpus
// model both ways, held whole then written, and streamed text by text
// (StreamingTextbaseWriter). --velt names another velt to run, such as an
// older build, for a before-and-after table.
// Each figure is the median of the runs (3 unless told). Peak memory is the
// child's VmHWM at its end (for `velt index`, its ru_maxrss); "held" is the
// child's resident size with its input loaded, just before the build starts.
// The textbases of the last run stay in the work folder for the search
// benchmark.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench_common.h"
#include "koru/indexer/document_reading.h"
#include "koru/indexer/index_definition.h"
#include "koru/indexer/streaming_textbase_writer.h"
#include "koru/indexer/text_builder.h"
#include "koru/indexer/text_side_writers.h"
#include "peers.h"

namespace {

namespace fs = std::filesystem;
using namespace koru::bench;
using namespace koru::indexer;

struct Options {
  fs::path work = "bench-data";
  fs::path html = "/usr/share/doc/python3.11/html";
  int texts = 40000;
  int runs = 3;
  int large = 170000;
  int copies = 10;
  bool reuse = false;
  std::vector<int> scale;
  std::string velt = KORU_BENCH_VELT;
};

std::uintmax_t folder_bytes(const fs::path& p) {
  std::error_code ec;
  if (!fs::is_directory(p, ec)) return fs::file_size(p, ec);
  std::uintmax_t total = 0;
  for (auto it = fs::recursive_directory_iterator(p, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file(ec)) total += it->file_size(ec);
  return total;
}

// ------------------------------------------------------------- HTML corpus

// The documents of the definition below FOLDER read as `velt index` reads
// them: same definition, same field files, same reader, path order.
struct HtmlCorpus {
  Corpus corpus;
  TextbaseFilesOptions files;
  std::uint64_t html_bytes = 0;
};

HtmlCorpus read_html_corpus(const fs::path& definition, const fs::path& folder) {
  std::string error;
  const std::optional<IndexDefinition> def = load_index_definition(definition, error);
  if (!def) {
    std::fprintf(stderr, "%s: %s\n", definition.c_str(), error.c_str());
    std::exit(1);
  }
  std::optional<FieldSet> fields = load_field_set(def->fields, error);
  if (!fields) {
    std::fprintf(stderr, "%s: %s\n", def->fields.c_str(), error.c_str());
    std::exit(1);
  }
  const std::vector<DocumentSource> docs = find_documents(*def, folder, error);
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(1);
  }

  HtmlCorpus h;
  h.corpus.name = def->name;
  h.corpus.fields = *fields;
  read_documents(*def, *fields, docs, 0, [&](std::size_t i, DocumentOutcome&& read) {
    if (read.text) {
      h.html_bytes += fs::file_size(docs[i].path);
      h.corpus.texts.push_back(std::move(*read.text));
    }
    return true;
  });
  h.files.definition.title = def->title;
  h.files.www_address = def->www_address;
  h.files.www_root_folder = def->www_root_folder;
  h.files.index_dynamic = def->index_dynamic;
  h.files.code_page = def->code_page;
  for (const DocumentType& t : def->types) h.files.file_types.push_back({t.name, t.format, t.ftd});
  h.files.special_tags = def->special_tags;
  return h;
}

// The text the peers get for a read document: at each position the shortest
// form indexed there (a compound's first part rather than the whole),
// paragraphs on lines of their own.
BenchDoc extracted_doc(const Text& t) {
  BenchDoc d;
  d.title = t.title;
  std::size_t i = 0;
  std::uint32_t paragraph = 0;
  while (i < t.words.size()) {
    std::size_t best = i;
    std::size_t j = i;
    for (; j < t.words.size() && t.words[j].position == t.words[i].position; ++j)
      if (t.form(t.words[j]).size() < t.form(t.words[best]).size()) best = j;
    const std::uint32_t in = t.paragraph_of(t.words[best].position);
    if (!d.body.empty()) d.body += in != paragraph ? '\n' : ' ';
    paragraph = in;
    d.body += t.form(t.words[best]);
    i = j;
  }
  return d;
}

// ------------------------------------------------------------ child builds

// A document's title and paragraphs through the text builder.
Text text_of_doc(TextBuilder& b, const BenchDoc& d) {
    b.set_title(d.title);
    b.add_text(0, d.title);
    b.end_paragraph();
    std::size_t start = 0;
    while (start <= d.body.size()) {
      std::size_t end = d.body.find('\n', start);
      if (end == std::string::npos) end = d.body.size();
      b.add_text(0, std::string_view(d.body).substr(start, end - start));
      b.end_paragraph();
      start = end + 1;
    }
    b.set_stored(d.title + "\n" + d.body);
  return b.finish();
}

// Title and body strings through the corpus model, as an application that
// has its texts as strings would build a textbase.
Corpus corpus_of_docs(const std::vector<BenchDoc>& docs) {
  Corpus c;
  c.name = "SYNTH";
  c.texts.reserve(docs.size());
  TextBuilder b(c.fields);
  for (const BenchDoc& d : docs) {
    c.texts.push_back(text_of_doc(b, d));
  }
  return c;
}

// The same texts streamed: each built, handed to the writer and dropped.
void write_ours_streamed(const std::vector<BenchDoc>& docs, const fs::path& out, const TextbaseFilesOptions& files) {
  std::error_code ec;
  fs::remove_all(out, ec);
  FieldSet fields;
  StreamingTextbaseWriter writer("SYNTH", fields, out.string(), files);
  TextBuilder b(fields);
  for (const BenchDoc& d : docs) {
    if (!writer.add(text_of_doc(b, d))) break;
  }
  const BuildResult r = writer.finish();
  if (!r.ok) {
    std::fprintf(stderr, "textbase not written: %s\n", r.error.c_str());
    std::exit(1);
  }
}

void write_ours(const Corpus& corpus, const fs::path& out, const TextbaseFilesOptions& files) {
  auto writers = complete_textbase_writers(files);
  std::error_code ec;
  fs::remove_all(out, ec);
  const BuildResult r = write_textbase(corpus, out.string(), writers, IndexLayout{});
  if (!r.ok) {
    std::fprintf(stderr, "textbase not written: %s\n", r.error.c_str());
    std::exit(1);
  }
}

// child SYSTEM INPUT OUTPUT [DEFINITION]: loads the input untimed, then builds
// and prints "seconds held_kb peak_kb", the peak of the whole process.
int child_main(int argc, char** argv) {
  if (argc < 5) return 2;
  const std::string system = argv[2], input = argv[3], output = argv[4];
  std::error_code ec;
  fs::remove_all(output, ec);
  if (system == "velt-write") {
    HtmlCorpus h = read_html_corpus(argv[5], input);
    const long held = proc_status_kb("VmRSS");
    const auto t0 = Clock::now();
    write_ours(h.corpus, output, h.files);
    std::printf("%.6f %ld %ld\n", seconds_since(t0), held, proc_status_kb("VmHWM"));
    return 0;
  }
  const std::vector<BenchDoc> docs = read_docs(input);
  const long held = proc_status_kb("VmRSS");
  const auto t0 = Clock::now();
  TextbaseFilesOptions files;
  files.definition.title = "Texts";
  if (system == "velt") {
    const Corpus c = corpus_of_docs(docs);
    write_ours(c, output, files);
  } else if (system == "velt-streamed") {
    write_ours_streamed(docs, output, files);
  } else if (system == "sqlite") {
    sqlite_build(docs, output);
  } else if (system == "xapian") {
    xapian_build(docs, output);
  } else {
    return 2;
  }
  std::printf("%.6f %ld %ld\n", seconds_since(t0), held, proc_status_kb("VmHWM"));
  return 0;
}

// peak PROGRAM ARGS...: runs the program and prints its output, then its
// peak resident size in kB. The peak a parent reads from wait4 also counts
// the memory of the process that called exec, so this small process stands
// between the large parent and the program measured.
int peak_main(int argc, char** argv) {
  std::vector<std::string> args(argv + 2, argv + argc);
  const ChildResult r = run_child(args, false);
  std::fputs(r.output.c_str(), stdout);
  std::printf("\nPEAK %ld\n", r.max_rss_kb);
  return r.status;
}

// ------------------------------------------------------------------ parent

struct Measure {
  std::vector<double> seconds, peak_mb, held_mb;
  double index_mb = 0;
};

void print_table(const char* title, double input_mb, const char* unit,
                 const std::vector<std::pair<std::string, Measure>>& rows) {
  std::printf("\n%s (%.1f MB %s, median of %zu runs)\n", title, input_mb, unit,
              rows.empty() ? std::size_t{0} : rows[0].second.seconds.size());
  std::printf("  %-34s %9s %9s %10s %10s %10s\n", "system", "seconds", "MB/s", "peak MB", "held MB", "index MB");
  for (const auto& [name, m] : rows) {
    const double s = median(m.seconds);
    const double held = median(m.held_mb);
    std::printf("  %-34s %9.2f %9.2f %10.1f %10s %10.1f\n", name.c_str(), s, input_mb / s, median(m.peak_mb),
                held > 0 ? std::to_string(held).substr(0, std::to_string(held).find('.') + 2).c_str() : "-",
                m.index_mb);
  }
}

// The synthetic texts as HTML pages the Python pages' definition reads: the
// title as <title> and <h1>, each paragraph a <p>; a folder per thousand.
void write_html_pages(const std::vector<BenchDoc>& docs, const fs::path& folder) {
  for (std::size_t i = 0; i < docs.size(); ++i) {
    const fs::path dir = folder / std::to_string(i / 1000);
    if (i % 1000 == 0) fs::create_directories(dir);
    char name[32];
    std::snprintf(name, sizeof name, "t%07zu.html", i);
    std::ofstream out(dir / name, std::ios::binary);
    out << "<html><head><title>" << docs[i].title << "</title></head><body><h1>" << docs[i].title << "</h1>\n<p>";
    for (char c : docs[i].body) {
      if (c == '\n') out << "</p>\n<p>";
      else out << c;
    }
    out << "</p></body></html>\n";
  }
}

int scale_main(const Options& o) {
  const fs::path work = fs::absolute(o.work);
  const fs::path def = fs::path(KORU_BENCH_SOURCE_DIR) / "python-docs.index";
  const std::string self = self_exe();
  struct Row {
    int texts;
    double input_mb;
    ChildResult index;
    std::string memory, streamed;  // "seconds held_kb peak_kb"
  };
  std::vector<Row> rows;
  for (int n : o.scale) {
    const fs::path dir = work / ("scale-" + std::to_string(n));
    const fs::path html = dir / "html", docs_file = dir / "texts.docs";
    const std::vector<BenchDoc> docs = synthetic_docs(SyntheticShape{n});
    if (!fs::exists(docs_file)) {
      std::printf("Writing %d texts as HTML pages in %s ...\n", n, html.c_str());
      std::fflush(stdout);
      fs::create_directories(dir);
      write_html_pages(docs, html);
      write_docs(docs_file.string(), docs);
    }
    Row row{n, static_cast<double>(doc_bytes(docs)) / 1e6, {}, {}, {}};
    std::printf("%d texts: velt index ...\n", n);
    std::fflush(stdout);
    std::error_code ec;
    fs::remove_all(dir / "velt", ec);
    row.index = run_child({self, "peak", o.velt, "index", "--definition-file", def.string(), "--documents", html.string(),
                           "--output", (dir / "velt").string(), "--quiet", "--json"});
    std::printf("%d texts: corpus model, held then written ...\n", n);
    std::fflush(stdout);
    row.memory = run_child({self, "child", "velt", docs_file.string(), (dir / "memory").string()}).output;
    std::printf("%d texts: corpus model, streamed ...\n", n);
    std::fflush(stdout);
    row.streamed = run_child({self, "child", "velt-streamed", docs_file.string(), (dir / "streamed").string()}).output;
    fs::remove_all(dir / "memory", ec);
    fs::remove_all(dir / "streamed", ec);
    rows.push_back(std::move(row));
  }
  std::printf("\nScale (one build each; peak: the process's VmHWM or ru_maxrss; held: the texts loaded before the\n"
              "build, which the corpus-model children hold as strings and velt index never holds)\n");
  std::printf("  %8s %8s | %-24s | %-32s | %-32s\n", "texts", "text MB", "velt index: s, peak MB",
              "corpus model held: s, peak, held", "corpus model streamed: s, peak, held");
  for (const Row& r : rows) {
    const std::string& out = r.index.output;
    const std::size_t at = out.find("\"seconds\":"), p = out.rfind("PEAK ");
    const double secs = at == std::string::npos ? r.index.wall_seconds : std::atof(out.c_str() + at + 10);
    const double peak = p == std::string::npos ? 0 : std::atof(out.c_str() + p + 5) / 1024.0;
    double ms = 0, ss = 0;
    long mh = 0, mp = 0, sh = 0, sp = 0;
    std::sscanf(r.memory.c_str(), "%lf %ld %ld", &ms, &mh, &mp);
    std::sscanf(r.streamed.c_str(), "%lf %ld %ld", &ss, &sh, &sp);
    std::printf("  %8d %8.1f | %8.2f s %9.1f MB | %7.2f s %7.1f MB %7.1f MB | %7.2f s %7.1f MB %7.1f MB\n", r.texts,
                r.input_mb, secs, peak, ms, static_cast<double>(mp) / 1024, static_cast<double>(mh) / 1024, ss,
                static_cast<double>(sp) / 1024, static_cast<double>(sh) / 1024);
  }
  return 0;
}

int parent_main(const Options& o) {
  fs::create_directories(o.work);
  const fs::path work = fs::absolute(o.work);
  const fs::path def = fs::path(KORU_BENCH_SOURCE_DIR) / "python-docs.index";
  const std::string self = self_exe();

  // Inputs, written once.
  std::printf("Preparing the inputs in %s ...\n", work.c_str());
  const std::vector<BenchDoc> synth = synthetic_docs(SyntheticShape{o.texts});
  write_docs((work / "synthetic.docs").string(), synth);
  double html_mb = 0;
  std::size_t html_pages = 0;
  {
    HtmlCorpus h = read_html_corpus(def, o.html);
    std::vector<BenchDoc> extracted;
    for (const Text& t : h.corpus.texts) extracted.push_back(extracted_doc(t));
    write_docs((work / "python.docs").string(), extracted);
    html_mb = static_cast<double>(h.html_bytes) / 1e6;
    html_pages = h.corpus.texts.size();
    std::printf("  Python documentation: %zu pages, %.1f MB of HTML, %.1f MB of extracted text\n", html_pages,
                html_mb, static_cast<double>(doc_bytes(extracted)) / 1e6);
  }
  const double synth_mb = static_cast<double>(doc_bytes(synth)) / 1e6;
  std::printf("  synthetic: %d texts, %.1f MB of text\n", o.texts, synth_mb);

  auto run = [&](Measure& m, const std::vector<std::string>& args, const fs::path& out, bool json_velt) {
    ChildResult r = run_child(args);
    if (r.status != 0) {
      std::fprintf(stderr, "child failed (%d): %s\n", r.status, args[0].c_str());
      std::exit(1);
    }
    double secs = 0;
    long held_kb = 0, peak_kb = 0;
    if (json_velt) {
      // velt index --json: "seconds": the whole run, reading and writing.
      const std::size_t at = r.output.find("\"seconds\":");
      secs = at == std::string::npos ? r.wall_seconds : std::atof(r.output.c_str() + at + 10);
      const std::size_t p = r.output.rfind("PEAK ");
      peak_kb = p == std::string::npos ? 0 : std::atol(r.output.c_str() + p + 5);
    } else {
      std::sscanf(r.output.c_str(), "%lf %ld %ld", &secs, &held_kb, &peak_kb);
    }
    m.seconds.push_back(secs);
    m.peak_mb.push_back(static_cast<double>(peak_kb) / 1024.0);
    m.held_mb.push_back(static_cast<double>(held_kb) / 1024.0);
    m.index_mb = static_cast<double>(folder_bytes(out)) / 1e6;
  };

  std::vector<std::pair<std::string, Measure>> html_rows = {
      {"ours: velt index (read + write)", {}},
      {"ours: writing only", {}},
      {"ours: from the extracted text", {}},
      {"SQLite FTS5 (extracted text)", {}},
      {"Xapian (extracted text)", {}}};
  std::vector<std::pair<std::string, Measure>> synth_rows = {
      {"ours (corpus model)", {}}, {"SQLite FTS5", {}}, {"Xapian", {}}};
  const fs::path py = work / "python", sy = work / "synthetic";
  fs::create_directories(py);
  fs::create_directories(sy);
  for (int r = 0; r < o.runs; ++r) {
    std::printf("Run %d of %d ...\n", r + 1, o.runs);
    std::fflush(stdout);
    std::error_code ec;
    fs::remove_all(py / "velt", ec);
    run(html_rows[0].second,
        {self, "peak", o.velt, "index", "--definition-file", def.string(), "--documents", o.html.string(), "--output",
         (py / "velt").string(), "--quiet", "--json"},
        py / "velt", true);
    run(html_rows[1].second, {self, "child", "velt-write", o.html.string(), (py / "velt").string(), def.string()},
        py / "velt", false);
    run(html_rows[2].second, {self, "child", "velt", (work / "python.docs").string(), (py / "velt-text").string()},
        py / "velt-text", false);
    run(html_rows[3].second, {self, "child", "sqlite", (work / "python.docs").string(), (py / "fts5.db").string()},
        py / "fts5.db", false);
    run(html_rows[4].second, {self, "child", "xapian", (work / "python.docs").string(), (py / "xapian").string()},
        py / "xapian", false);
    run(synth_rows[0].second, {self, "child", "velt", (work / "synthetic.docs").string(), (sy / "velt").string()},
        sy / "velt", false);
    run(synth_rows[1].second, {self, "child", "sqlite", (work / "synthetic.docs").string(), (sy / "fts5.db").string()},
        sy / "fts5.db", false);
    run(synth_rows[2].second, {self, "child", "xapian", (work / "synthetic.docs").string(), (sy / "xapian").string()},
        sy / "xapian", false);
  }
  std::printf("\nIndexing. Figures are medians over runs on a machine shared with other work;\n"
              "the inputs are in the page cache (warm); every system writes its index to the same disk.\n"
              "'held MB' is the child's resident size with its input loaded, before the build (the velt index\n"
              "process reads its documents as it goes, so nothing is held before).\n");
  print_table(("Python documentation, " + std::to_string(html_pages) + " pages").c_str(), html_mb, "of HTML",
              html_rows);
  print_table(("Synthetic corpus, " + std::to_string(o.texts) + " texts").c_str(), synth_mb, "of text", synth_rows);
  auto ratio = [](const Measure& a, const Measure& b) { return median(b.seconds) / median(a.seconds); };
  std::printf("\nSpeed of ours relative to each peer (>1: ours faster)\n");
  std::printf("  Python docs, from the extracted text vs SQLite FTS5: %.2f, vs Xapian: %.2f\n",
              ratio(html_rows[2].second, html_rows[3].second), ratio(html_rows[2].second, html_rows[4].second));
  std::printf("  Python docs, writing only vs SQLite FTS5: %.2f, vs Xapian: %.2f\n",
              ratio(html_rows[1].second, html_rows[3].second), ratio(html_rows[1].second, html_rows[4].second));
  std::printf("  Python docs, whole velt index vs SQLite FTS5: %.2f, vs Xapian: %.2f\n",
              ratio(html_rows[0].second, html_rows[3].second), ratio(html_rows[0].second, html_rows[4].second));
  std::printf("  Synthetic vs SQLite FTS5: %.2f, vs Xapian: %.2f\n", ratio(synth_rows[0].second, synth_rows[1].second),
              ratio(synth_rows[0].second, synth_rows[2].second));

  // The larger corpora of the search benchmark, one build of each system.
  auto build_once = [&](const std::string& name, const std::string& title, const std::vector<BenchDoc>& docs) {
    const fs::path dir = work / name, input = work / (name + ".docs");
    if (o.reuse && fs::exists(dir / "velt") && fs::exists(dir / "fts5.db") && fs::exists(dir / "xapian") &&
        fs::exists(input)) {
      std::printf("\n%s: kept from an earlier run\n", title.c_str());
      return;
    }
    write_docs(input.string(), docs);
    fs::create_directories(dir);
    std::vector<std::pair<std::string, Measure>> rows = {{"ours (corpus model)", {}}, {"SQLite FTS5", {}}, {"Xapian", {}}};
    const char* systems[] = {"velt", "sqlite", "xapian"};
    const char* outs[] = {"velt", "fts5.db", "xapian"};
    for (int k = 0; k < 3; ++k) {
      std::printf("Building %s: %s ...\n", title.c_str(), systems[k]);
      std::fflush(stdout);
      run(rows[static_cast<std::size_t>(k)].second, {self, "child", systems[k], input.string(), (dir / outs[k]).string()},
          dir / outs[k], false);
    }
    print_table(title.c_str(), static_cast<double>(doc_bytes(docs)) / 1e6, "of text", rows);
  };
  if (o.large > 0)
    build_once("synthetic-" + std::to_string(o.large), "Synthetic corpus, " + std::to_string(o.large) + " texts",
               synthetic_docs(SyntheticShape{o.large}));
  if (o.copies > 0) {
    const std::vector<BenchDoc> pages = read_docs((work / "python.docs").string());
    std::vector<BenchDoc> copies;
    copies.reserve(pages.size() * static_cast<std::size_t>(o.copies));
    for (int c = 0; c < o.copies; ++c) copies.insert(copies.end(), pages.begin(), pages.end());
    build_once("python-x" + std::to_string(o.copies),
               "Long texts: the extracted Python pages " + std::to_string(o.copies) + " times, " +
                   std::to_string(copies.size()) + " texts",
               copies);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "child") return child_main(argc, argv);
  if (argc > 2 && std::string(argv[1]) == "peak") return peak_main(argc, argv);
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "--reuse") o.reuse = true;
    else if (a == "--work" && has_value) o.work = argv[++i];
    else if (a == "--html" && has_value) o.html = argv[++i];
    else if (a == "--texts" && has_value) o.texts = std::atoi(argv[++i]);
    else if (a == "--runs" && has_value) o.runs = std::atoi(argv[++i]);
    else if (a == "--large" && has_value) o.large = std::atoi(argv[++i]);
    else if (a == "--copies" && has_value) o.copies = std::atoi(argv[++i]);
    else if (a == "--velt" && has_value) o.velt = argv[++i];
    else if (a == "--scale" && has_value) {
      const std::string list = argv[++i];
      for (std::size_t at = 0; at < list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        o.scale.push_back(std::atoi(list.substr(at, comma - at).c_str()));
        at = comma + 1;
      }
    }
    else {
      std::fprintf(stderr,
                   "usage: index_bench [--work DIR] [--html DIR] [--texts N] [--runs N] [--large N] [--copies N]"
                   " [--reuse]\n       index_bench --scale N,N,... [--work DIR] [--velt PATH]\n");
      return 2;
    }
  }
  if (!o.scale.empty()) {
    fs::create_directories(o.work);
    return scale_main(o);
  }
  return parent_main(o);
}
