/*
 * Defines the component writers for the text side of a textbase and assembles the full writer
 * list. Each writer turns the corpus into files through a TextbaseOutput and tells the scheduler,
 * through needs_vocabulary and runs_last, when it may run. The writers that declare the vocabulary
 * unneeded never read ctx.vocabulary. Data passes on through ctx.preload: the titles writer leaves
 * section d there, and the start-up tables writer, which runs last, gathers the sections into one
 * file. The description files go straight into the staging folder rather than being written as
 * numbered components.
 */
#include "koru/indexer/text_side_writers.h"

#include <fstream>
#include <system_error>

#include "koru/indexer/document_list_writer.h"
#include "koru/indexer/entry_writer.h"
#include "koru/indexer/index_config_writer.h"
#include "koru/indexer/paged_index.h"
#include "koru/indexer/positional_index_writer.h"
#include "koru/indexer/preload_writer.h"
#include "koru/indexer/text_file_writer.h"
#include "koru/indexer/textbase_writer.h"
#include "koru/indexer/title_writer.h"
#include "koru/indexer/unit_index_writer.h"

namespace koru::indexer {
namespace {

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Checking after close catches a failed open, write or flush alike, since any of them leaves the
  // stream failed.
  if (!out) throw IndexError("cannot write " + path.string());
}

void copy_into(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  // overwrite_existing lets a rebuild replace a file. The error code turns a failure into an
  // IndexError with its reason, instead of a filesystem exception.
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) throw IndexError("cannot copy " + from.string() + " to " + to.string() + ": " + ec.message());
}

class TextFilesWriter : public ComponentWriter {
 public:
  std::string_view name() const override { return "texts"; }
  bool needs_vocabulary() const override { return false; }
  void write(BuildContext& ctx, TextbaseOutput& out) override {
    // One directory buffer serves every file. Each out.write consumes the pieces that view it
    // before the next call resets it.
    std::string directory;
    for (std::uint32_t f = 0, n = text_file_count(ctx.corpus); f < n; ++f)
      out.write(velt::kCompText, f, text_file_pieces(ctx.corpus, f, directory, ctx.message));
  }
};

class TitlesWriter : public ComponentWriter {
 public:
  std::string_view name() const override { return "titles"; }
  bool needs_vocabulary() const override { return false; }
  void write(BuildContext& ctx, TextbaseOutput& out) override {
    TitleFiles files = build_titles(ctx.corpus);
    out.write(velt::kCompHeader, 0, files.title_file);
    // Moved into the context for the start-up tables writer, which runs after all the others.
    ctx.preload.d = std::move(files.directory);
  }
};

class EntriesWriter : public ComponentWriter {
 public:
  std::string_view name() const override { return "entries"; }
  bool needs_vocabulary() const override { return false; }
  void write(BuildContext& ctx, TextbaseOutput& out) override {
    EntryFiles files = build_entries(ctx.corpus, ctx.message);
    for (const auto& [number, bytes] : files.entry_files) out.write(velt::kCompEntry, number, bytes);
    out.write(velt::kCompEntryKey, 0, files.entry_key);
  }
};

class PositionalIndexWriter : public ComponentWriter {
 public:
  std::string_view name() const override { return "positional index"; }
  // This is the only writer here that reads ctx.vocabulary. Apart from the start-up tables writer,
  // it is the only one that does not declare the vocabulary unneeded.
  void write(BuildContext& ctx, TextbaseOutput& out) override {
    PositionalFiles words = build_positional_index(ctx.corpus, ctx.vocabulary);
    out.write(velt::kCompAddress, 0, words.address);
    out.write(velt::kCompLocation, 0, words.location);
    UnitFiles sentences = build_unit_index(ctx.corpus, UnitKind::kSentence);
    out.write(velt::kCompSentenceHead, 0, sentences.head);
    out.write(velt::kCompSentence, 0, sentences.data);
    UnitFiles paragraphs = build_unit_index(ctx.corpus, UnitKind::kParagraph);
    out.write(velt::kCompParagHead, 0, paragraphs.head);
    out.write(velt::kCompParag, 0, paragraphs.data);
  }
};

class TextbaseFilesWriter : public ComponentWriter {
 public:
  explicit TextbaseFilesWriter(TextbaseFilesOptions options) : options_(std::move(options)) {}
  std::string_view name() const override { return "textbase files"; }
  bool needs_vocabulary() const override { return false; }
  void write(BuildContext& ctx, TextbaseOutput& out) override {
    // The document list goes to a fixed name in the staging folder, not through a component
    // number.
    write_file(out.staging() / kDocumentListFile, build_document_list(ctx.corpus, ctx.message));
    write_textbase_description(ctx.corpus, options_, out);
  }

 private:
  TextbaseFilesOptions options_;
};

class PreloadWriter : public ComponentWriter {
 public:
  std::string_view name() const override { return "start-up tables"; }
  bool runs_last() const override { return true; }
  void write(BuildContext& ctx, TextbaseOutput& out) override {
    const PreloadSections& s = ctx.preload;
    // This is only a warning; the tables are still written.
    if (ctx.corpus.fields.highest_defined() == 0)
      ctx.tell("no field is defined: start-up will find the header's highest field number wanting");
    // Sections a to e come from earlier writers through the context.
    out.write(velt::kCompPreload, 0, build_preload(ctx.corpus, {s.a, s.b, s.c, s.d, s.e}));
  }
};

}  // namespace

void write_textbase_description(const Corpus& corpus, const TextbaseFilesOptions& options,
                                TextbaseOutput& out) {
  const std::filesystem::path& staging = out.staging();
  write_file(staging / definition_file_name(corpus), build_definition(corpus, options.definition));

  IndexConfig config;
  config.index_name = corpus.name;
  // An empty index_folder falls back to the absolute destination path. For example, a destination
  // 'tb' run from /work becomes /work/tb.
  config.index_folder = options.index_folder.empty()
                            ? std::filesystem::absolute(out.destination()).string()
                            : options.index_folder;
  config.www_address = options.www_address;
  config.www_root_folder = options.www_root_folder;
  config.index_dynamic = options.index_dynamic;
  config.code_page = options.code_page;
  config.definition_file = definition_file_name(corpus);
  for (const auto& type : options.file_types) {
    // Only the file name is kept, so FTD files from different folders with the same name overwrite
    // each other in the staging folder.
    const std::string ftd = type.ftd.filename().string();
    if (ftd.empty()) throw IndexError("file type " + type.name + " has no FTD file");
    copy_into(type.ftd, staging / ftd);
    config.file_types.push_back({type.name, ftd, type.format});
  }
  write_file(staging / index_config_file_name(corpus), build_index_config(config));
  // Special tags are optional; without them, no special tags file is written.
  if (!options.special_tags.empty()) copy_into(options.special_tags, staging / kSpecialTagsFile);
}

std::string definition_file_name(const Corpus& corpus) { return corpus.name + ".ini"; }
std::string index_config_file_name(const Corpus& corpus) { return corpus.name + ".cfg"; }

std::unique_ptr<ComponentWriter> make_text_files_writer() { return std::make_unique<TextFilesWriter>(); }
std::unique_ptr<ComponentWriter> make_titles_writer() { return std::make_unique<TitlesWriter>(); }
std::unique_ptr<ComponentWriter> make_entries_writer() { return std::make_unique<EntriesWriter>(); }
std::unique_ptr<ComponentWriter> make_positional_index_writer() {
  return std::make_unique<PositionalIndexWriter>();
}
std::unique_ptr<ComponentWriter> make_textbase_files_writer(TextbaseFilesOptions options) {
  return std::make_unique<TextbaseFilesWriter>(std::move(options));
}
std::unique_ptr<ComponentWriter> make_preload_writer() { return std::make_unique<PreloadWriter>(); }

std::vector<std::unique_ptr<ComponentWriter>> complete_textbase_writers(TextbaseFilesOptions options) {
  // Longest first within what needs the vocabulary, so that the two threads
  // of a build finish together: the positional index takes about as long as
  // the word list and the inverted index together.
  std::vector<std::unique_ptr<ComponentWriter>> writers;
  // Writers needing no vocabulary run in this order, either on the helper thread or, on a single
  // thread, after the vocabulary is built. The start-up tables writer runs last whatever its place
  // in this list.
  writers.push_back(make_text_files_writer());
  writers.push_back(make_titles_writer());
  writers.push_back(make_entries_writer());
  writers.push_back(make_numeric_index_writer());
  writers.push_back(make_textbase_files_writer(std::move(options)));
  writers.push_back(make_positional_index_writer());
  writers.push_back(make_inverted_index_writer());
  writers.push_back(make_word_list_writer());
  writers.push_back(make_preload_writer());
  return writers;
}

}  // namespace koru::indexer
