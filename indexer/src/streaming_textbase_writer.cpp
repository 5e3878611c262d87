/*
 * Drives a streamed textbase build. The constructor checks the layout and name and then creates a
 * Build that holds the output, the spill folder and one stream per file family. add numbers each
 * text from 1 and hands it to every stream, including the word runs. finish closes the text side,
 * writes the numeric index and description, merges the word runs into a DictionaryStream, writes
 * the preload file and commits. The first error is kept, and after it every add returns false and
 * finish reports it.
 */
#include "koru/indexer/streaming_textbase_writer.h"

#include <optional>

#include "definition.h"
#include "koru/indexer/build_memory.h"
#include "koru/indexer/numeric_index_writer.h"
#include "koru/indexer/paged_index.h"
#include "koru/indexer/preload_writer.h"
#include "koru/indexer/textbase_output.h"
#include "streamed_dictionary.h"
#include "streamed_text_side.h"
#include "word_runs.h"

namespace koru::indexer {
// Members are initialised in declaration order, and the initialisers depend on it: out comes
// before spill and the streams that use it, layout comes before numbers, and spill comes before
// words, which spills into its path.
struct StreamingTextbaseWriter::Build {
  Build(std::string name, FieldSet fields, const std::string& destination, TextbaseFilesOptions options_in,
        IndexLayout layout_in, MessageSink message_in, std::size_t run_bytes)
      : options(std::move(options_in)),
        layout(layout_in),
        message(std::move(message_in)),
        out(destination),
        spill(std::in_place, out.staging()),
        text_files(out, message),
        titles(out),
        entries(out, message),
        documents(out, message),
        sentences(out, UnitKind::kSentence),
        paragraphs(out, UnitKind::kParagraph),
        numbers(layout.numeric()),
        words(fields, spill->path(), run_bytes) {
    header.name = std::move(name);
    header.fields = std::move(fields);
  }

  Corpus header;  // name and fields; no texts
  TextbaseFilesOptions options;
  IndexLayout layout;
  MessageSink message;
  TextbaseOutput out;
  std::optional<SpillFolder> spill;
  TextFilesStream text_files;
  TitlesStream titles;
  EntriesStream entries;
  DocumentListStream documents;
  UnitsStream sentences, paragraphs;
  NumericIndexBuilder numbers;
  WordRuns words;
  std::uint32_t count = 0;
};

StreamingTextbaseWriter::StreamingTextbaseWriter(std::string name, FieldSet fields, const std::string& destination,
                                                 TextbaseFilesOptions options, IndexLayout layout,
                                                 MessageSink message, std::size_t run_bytes) {
  keep_default_allocator();
  try {
    // A page needs a 2-byte count and one 6-byte entry besides the record, which is the same bound
    // DictionaryStream::pack checks.
    if (layout.record_limit + 8 > std::min(layout.page_bytes, kMaxPageBytes))
      throw IndexError("posting records must fit a page with its count and one entry");
    // The name is checked here, so a bad name fails at construction rather than when the preload
    // file is written in finish.
    if (name.empty() || name.size() > velt::kTextbaseNameMax)
      throw IndexError("the textbase name must have 1 to 8 characters");
    build_ = std::make_unique<Build>(std::move(name), std::move(fields), destination, std::move(options), layout,
                                     std::move(message), run_bytes);
  } catch (const std::exception& e) {
    // build_ stays null, so add returns false and text_count and runs return 0.
    error_ = e.what();
  }
}

StreamingTextbaseWriter::~StreamingTextbaseWriter() = default;

std::uint32_t StreamingTextbaseWriter::text_count() const { return build_ ? build_->count : 0; }
std::size_t StreamingTextbaseWriter::runs() const { return build_ ? build_->words.runs() : 0; }

bool StreamingTextbaseWriter::add(const Text& text) {
  if (!error_.empty()) return false;
  try {
    Build& b = *build_;
    // Texts are numbered from 1.
    const std::uint32_t t = b.count + 1;
    report_skipped_words(t, text, b.message);
    b.text_files.add(t, text);
    b.titles.add(t, text);
    b.entries.add(t, text);
    b.documents.add(t, text);
    b.sentences.add(t, text);
    b.paragraphs.add(t, text);
    b.numbers.add(t, text.numbers);
    b.words.add(t, text);
    // The count goes up only after every stream has taken the text.
    b.count = t;
    return true;
  } catch (const std::exception& e) {
    error_ = e.what();
    build_.reset();  // removes what was written
    return false;
  }
}

BuildResult StreamingTextbaseWriter::finish() {
  BuildResult result;
  // A second call finds build_ reset and reports that the textbase was already finished.
  if (error_.empty() && build_) {
    try {
      Build& b = *build_;
      b.text_files.finish(b.count);
      const std::string titles_directory = b.titles.finish();
      b.entries.finish();
      b.documents.finish();
      b.sentences.finish();
      b.paragraphs.finish();
      for (const NumericIndexFile& f : b.numbers.files(b.message)) b.out.write(velt::kCompNumb, f.number, f.bytes);
      write_textbase_description(b.header, b.options, b.out);

      std::string top_directory;
      {
        // The scope ends the dictionary's life, along with the pages file it keeps in the spill
        // folder, before that folder is reset below.
        DictionaryStream dictionary(b.layout, b.out, b.spill->path(), b.message);
        b.words.merge([&](std::string_view form, std::uint16_t hash, WordTexts& texts) {
          dictionary.add(form, hash, texts);
        });
        top_directory = dictionary.finish(b.header.fields);
      }
      if (b.header.fields.highest_defined() == 0 && b.message)
        b.message("no field is defined: start-up will find the header's highest field number wanting");
      // Sections A, B and E are empty. C is the inverted index's top directory and D is the title
      // run directory.
      const PreloadSectionBytes sections{std::string_view(), std::string_view(), top_directory, titles_directory,
                                         std::string_view()};
      b.out.write(velt::kCompPreload, 0, build_preload(b.header.name, b.header.fields, b.count, sections));
      // The spill folder is removed before the output is committed.
      b.spill.reset();
      b.out.commit();
      result.ok = true;
    } catch (const std::exception& e) {
      error_ = e.what();
    }
  }
  build_.reset();
  if (!result.ok) result.error = error_.empty() ? "the textbase was already finished" : error_;
  return result;
}

}  // namespace koru::indexer
