// velt index: builds a textbase from an index definition and a folder of
// documents. Documents are read on as many threads as there are processors
// (skipped ones are listed, never fatal) and each is written as it comes,
// in path order: memory holds a few documents and the word runs, never the
// whole collection. The textbase is built in a staging folder and moved
// into place, so an interrupted or failed run leaves the old textbase.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "json_out.h"
#include "koru/config/file_ini.h"
#include "koru/config/velt_ini_exception.h"
#include "koru/indexer/capacity.h"
#include "koru/indexer/document_reading.h"
#include "koru/indexer/index_definition.h"
#include "koru/indexer/streaming_textbase_writer.h"
#include "koru/indexer/text_file_writer.h"
#include "koru/indexer/text_side_writers.h"

namespace velt_tool {
namespace {

namespace fs = std::filesystem;
using namespace koru::indexer;

// The index configuration holds a folder of at most 255 characters: a
// longer one would be cut when it is read back.
constexpr std::size_t kMaxIndexFolder = 255;

struct Options {
  std::string definition;
  std::string documents;
  std::string output;
  std::string textbase_at;   // where the textbase is read from, when not --output
  std::string documents_at;  // where the documents are read from, when not --documents
  bool force = false;
  bool quiet = false;
  bool json = false;
  unsigned jobs = 0;  // reading threads; 0: one per processor
};

// The output folder may be replaced: it does not exist, is empty, or holds a
// textbase and --force says so. A folder holding anything else is never
// replaced.
bool output_replaceable(const fs::path& out, bool force, std::string& error) {
  std::error_code ec;
  if (!fs::exists(out, ec) || (fs::is_directory(out, ec) && fs::is_empty(out, ec))) return true;
  if (!fs::is_directory(out, ec)) error = out.string() + " exists and is not a folder";
  else if (!fs::exists(out / "PRELOAD", ec)) error = out.string() + " holds something other than a textbase; not replaced";
  else if (!force) error = out.string() + " already holds a textbase; --force replaces it";
  return error.empty();
}

// One line that rewrites itself, on a terminal only.
class Progress {
 public:
  explicit Progress(bool on) : on_(on && ::isatty(STDERR_FILENO)) {}
  // At most ten updates a second, and the last one.
  void show(std::size_t done, std::size_t total, const fs::path& doc) {
    if (!on_) return;
    const auto now = std::chrono::steady_clock::now();
    if (done < total && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    std::fprintf(stderr, "\r\033[K[%zu/%zu] %s", done, total, doc.filename().c_str());
    std::fflush(stderr);
  }
  void say(const std::string& text) {
    if (on_) std::fputs("\r\033[K", stderr);
    std::fprintf(stderr, "%s\n", text.c_str());
  }
  void clear() {
    if (on_) std::fputs("\r\033[K", stderr);
  }

 private:
  bool on_;
  std::chrono::steady_clock::time_point last_{};
};

int fail(const std::string& text, int code) {
  std::fprintf(stderr, "velt index: %s\n", text.c_str());
  return code;
}

std::optional<int> parse(int argc, char** argv, Options& o) {
  CLI::App app;
  setup_command(app, "index",
                "Builds the textbase DIR from the documents below the documents folder whose\n"
                "file names end as a document type of the index definition names, in path\n"
                "order. The textbase folder holds its definition file and index configuration\n"
                "(NAME.ini, NAME.cfg) and the document list TEXT/Dict.qrn.");
  app.add_option("--definition-file", o.definition, "The index definition")
      ->required()->type_name("FILE")->check(non_empty());
  app.add_option("--documents", o.documents, "The folder of documents (searched recursively)")
      ->required()->type_name("DIR")->check(non_empty());
  app.add_option("--output", o.output, "The textbase folder; built beside it and moved into place")
      ->required()->type_name("DIR")->check(non_empty());
  app.add_flag("--force", o.force, "Replace the textbase already in DIR");
  app.add_option("--jobs", o.jobs, "Read documents on N threads (default: one per processor)")
      ->type_name("N")->check(CLI::Range(1, 256));
  app.add_option("--textbase-at", o.textbase_at,
                 "The folder the textbase is read from once moved or installed\n"
                 "(default: the output folder); the index configuration names it")
      ->type_name("DIR")->check(non_empty());
  app.add_option("--documents-at", o.documents_at,
                 "The folder the documents are read from once moved or installed\n"
                 "(default: the documents folder); the document list names them there")
      ->type_name("DIR")->check(non_empty());
  app.add_flag("--quiet", o.quiet, "No progress display");
  app.add_flag("--json", o.json, "The summary as JSON");
  return parse_command(app, argc, argv);
}

// PATH as it is once the folder FROM is found at TO; PATH lies below FROM.
std::string moved_path(const fs::path& path, const fs::path& from, const fs::path& to) {
  return (to / path.lexically_relative(from)).lexically_normal().string();
}

struct Skipped {
  std::string path, reason;
};

std::uintmax_t folder_bytes(const fs::path& folder) {
  std::uintmax_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) total += it->file_size(ec);
  return total;
}

struct Indexed {
  std::string name;
  std::uint32_t documents = 0;
  std::uint64_t words = 0;
};

void print_summary(const Options& o, const Indexed& corpus, const std::vector<Skipped>& skipped,
                   std::uintmax_t bytes, std::uintmax_t written, double seconds, const fs::path& out) {
  const std::uint64_t words = corpus.words;
  Corpus named;
  named.name = corpus.name;
  const std::string cfg = (out / index_config_file_name(named)).string();
  if (o.json) {
    std::string s = "{\"textbase\":" + json_string(out.string()) + ",\"name\":" + json_string(corpus.name) +
                    ",\"configuration\":" + json_string(cfg) +
                    ",\"documents\":" + std::to_string(corpus.documents) + ",\"words\":" + std::to_string(words) +
                    ",\"bytes\":" + std::to_string(bytes) + ",\"bytes_written\":" + std::to_string(written) +
                    ",\"seconds\":" + std::to_string(seconds) + ",\"skipped\":[";
    for (std::size_t i = 0; i < skipped.size(); ++i)
      s += std::string(i ? "," : "") + "{\"path\":" + json_string(skipped[i].path) +
           ",\"reason\":" + json_string(skipped[i].reason) + "}";
    std::printf("%s]}\n", s.c_str());
    return;
  }
  std::printf("Textbase:       %s (%s)\n", out.c_str(), corpus.name.c_str());
  std::printf("Configuration:  %s\n", cfg.c_str());
  std::printf("Documents:      %u\n", corpus.documents);
  std::printf("Words:          %llu\n", static_cast<unsigned long long>(words));
  std::printf("Bytes read:     %llu\n", static_cast<unsigned long long>(bytes));
  std::printf("Bytes written:  %llu\n", static_cast<unsigned long long>(written));
  std::printf("Time:           %.2f s\n", seconds);
  std::printf("Skipped:        %zu\n", skipped.size());
  for (const Skipped& s : skipped) std::printf("  %s: %s\n", s.path.c_str(), s.reason.c_str());
}

}  // namespace

int cmd_index(int argc, char** argv) {
  Options o;
  std::string error;
  if (std::optional<int> done = parse(argc, argv, o)) return *done;
  const fs::path out = fs::absolute(o.output).lexically_normal();
  const fs::path folder = o.textbase_at.empty() ? out : fs::absolute(o.textbase_at).lexically_normal();
  // Refused before anything is read or written: a configuration that names
  // a folder it cannot hold could never be opened.
  if (folder.string().size() > kMaxIndexFolder)
    return fail("the textbase folder " + folder.string() + " has " + std::to_string(folder.string().size()) +
                    " characters; the index configuration holds at most " + std::to_string(kMaxIndexFolder),
                kExitUsage);
  const auto started = std::chrono::steady_clock::now();

  const std::optional<IndexDefinition> def = load_index_definition(o.definition, error);
  if (!def) return fail(o.definition + ": " + error, kExitInput);
  std::optional<FieldSet> fields = load_field_set(def->fields, error);
  if (!fields) return fail(def->fields.string() + ": " + error, kExitInput);
  // Checked here for a clear message; each reading thread loads its own.
  koru::config::FileINI field_defs;
  if (field_defs.load(def->fields.string()) != 1) return fail("cannot read " + def->fields.string(), kExitInput);
  for (std::size_t i = 0; i < def->types.size(); ++i) {
    try {
      field_defs.load_ftd(static_cast<int>(i), def->types[i].ftd.string(), 1);
    } catch (const koru::config::VeltINIException& e) {
      return fail(def->types[i].ftd.string() + ": " + e.what(), kExitInput);
    }
  }
  if (!output_replaceable(out, o.force, error)) return fail(error, kExitUsage);
  const std::vector<DocumentSource> docs = find_documents(*def, o.documents, error);
  if (!error.empty()) return fail(error, kExitInput);
  if (docs.empty()) return fail("no documents of the definition's types below " + o.documents, kExitInput);

  Progress progress(!o.quiet && !o.json);
  MessageSink notes = [&](std::string_view text) { progress.say(std::string(text)); };
  if (const std::string plan = capacity_plan(docs.size()); !plan.empty()) notes(plan);
  TextbaseFilesOptions files;
  files.definition.title = def->title;
  files.www_address = def->www_address;
  files.www_root_folder = def->www_root_folder;
  files.index_dynamic = def->index_dynamic;
  files.code_page = def->code_page;
  for (const DocumentType& t : def->types) files.file_types.push_back({t.name, t.format, t.ftd});
  files.special_tags = def->special_tags;
  files.index_folder = folder.string();
  StreamingTextbaseWriter writer(def->name, *fields, out.string(), files, IndexLayout{}, notes);

  Indexed corpus{def->name, 0, 0};
  std::vector<Skipped> skipped;
  std::uintmax_t bytes = 0;
  CapacityCheck capacity;
  std::string full;                   // why no more texts fit
  std::size_t full_at = docs.size();  // the first document that did not fit
  const fs::path documents_from = fs::absolute(o.documents).lexically_normal();
  const fs::path documents_to = o.documents_at.empty() ? fs::path() : fs::absolute(o.documents_at).lexically_normal();
  read_documents(*def, *fields, docs, o.jobs, [&](std::size_t i, DocumentOutcome&& read) {
    const std::string& path = docs[i].path;
    progress.show(i + 1, docs.size(), docs[i].path);
    if (!read.text) {
      for (const std::string& note : read.notes) notes(note);
      skipped.push_back({path, read.why.substr(std::min(read.why.size(), path.size() + 2))});
      return true;
    }
    std::string why;
    const CapacityCheck::Verdict fits = capacity.admit(*read.text, read.notes, why);
    for (const std::string& note : read.notes) notes(note);
    if (fits == CapacityCheck::Verdict::kSkip) {
      skipped.push_back({path, why});
      return true;
    }
    if (fits == CapacityCheck::Verdict::kFull) {
      notes(why + ": the last " + std::to_string(docs.size() - i) + " documents, from " + path + " on, are not indexed");
      full = why;
      full_at = i;
      return false;
    }
    std::error_code ec;
    bytes += fs::file_size(docs[i].path, ec);
    if (!documents_to.empty()) read.text->source = moved_path(read.text->source, documents_from, documents_to);
    ++corpus.documents;
    corpus.words += read.text->position_count;
    return writer.add(*read.text);  // a failed build stops reading; finish() says why
  });
  for (std::size_t i = full_at; i < docs.size(); ++i)
    skipped.push_back({docs[i].path, full});
  progress.clear();
  if (corpus.documents == 0) {
    print_summary(o, corpus, skipped, bytes, 0, 0, out);
    return fail("no document could be indexed", kExitInput);
  }

  if (!o.quiet && !o.json && ::isatty(STDERR_FILENO)) std::fputs("writing the textbase...", stderr);
  const BuildResult built = writer.finish();
  progress.clear();
  if (!built.ok) return fail("the textbase was not written: " + built.error, kExitOutput);

  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  print_summary(o, corpus, skipped, bytes, folder_bytes(out), took.count(), out);
  return kExitOk;
}

}  // namespace velt_tool
