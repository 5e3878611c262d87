// Writing a whole textbase from a corpus: the vocabulary is built once, then
// each component writer in turn adds its files to the staging folder, and
// the folder is renamed into place when all of them succeeded.
//
// A component writer owns one family of files. Writers share the
// BuildContext. On a machine with more than one processor they run on two
// threads: those that do not need the vocabulary while it is being built,
// then the others as it is ready. A writer that uses what others leave in
// the context (the inverted index leaves the top directory as PRELOAD
// section C for the start-up tables writer) says it runs last; writers that
// run last run alone, in list order, after all the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "koru/indexer/corpus.h"
#include "koru/indexer/inverted_index_writer.h"
#include "koru/indexer/numeric_index_writer.h"
#include "koru/indexer/textbase_output.h"
#include "koru/indexer/vocabulary.h"

namespace koru::indexer {

struct IndexLayout {
  std::size_t page_bytes = 16384;      // dictionary and numeric pages, at most 8 segments
  std::size_t record_limit = 4096;     // longest posting record; longer lists chain
  std::size_t top_directory_limit = 2730;
  std::size_t subfile_directory_limit = 2730;
  std::uint32_t stored_value_offset = 1;

  InvertedIndexLayout inverted() const {
    return {page_bytes, top_directory_limit, subfile_directory_limit};
  }
  NumericIndexLayout numeric() const { return {page_bytes, record_limit, stored_value_offset}; }
};

// The start-up tables' sections, filled by the writers that own them.
struct PreloadSections {
  std::string a, b, c, d, e;
};

struct BuildContext {
  const Corpus& corpus;
  const IndexLayout& layout;
  const MessageSink& message;
  Vocabulary vocabulary;
  PreloadSections preload;

  // May be called from any writer's thread: the sink hears one message at
  // a time.
  void tell(std::string_view text) const {
    if (message) message(text);
  }
};

class ComponentWriter {
 public:
  virtual ~ComponentWriter() = default;
  virtual std::string_view name() const = 0;
  // Whether write() reads the context's vocabulary.
  virtual bool needs_vocabulary() const { return true; }
  // Whether write() reads what other writers left in the context.
  virtual bool runs_last() const { return false; }
  // Throws IndexError when its files cannot be written within the formats.
  virtual void write(BuildContext& context, TextbaseOutput& output) = 0;
};

// WORDS, TABLES and TREENOS.
std::unique_ptr<ComponentWriter> make_word_list_writer();
// WORDTEXT, WRDTXT sub-files, and PRELOAD section C.
std::unique_ptr<ComponentWriter> make_inverted_index_writer();
// NUMB files.
std::unique_ptr<ComponentWriter> make_numeric_index_writer();

// The dictionary's writers, in order (complete_textbase_writers adds the
// text side).
std::vector<std::unique_ptr<ComponentWriter>> default_writers();

// What was left out of text T's words, told to MESSAGE.
void report_skipped_words(std::uint32_t t, const Text& text, const MessageSink& message);

struct BuildResult {
  bool ok = false;
  std::string error;
};

// Writes CORPUS as the textbase folder DESTINATION (a native path), replacing
// what is there only on success.
BuildResult write_textbase(const Corpus& corpus, const std::string& destination,
                           const IndexLayout& layout = {}, const MessageSink& message = {});
BuildResult write_textbase(const Corpus& corpus, const std::string& destination,
                           const std::vector<std::unique_ptr<ComponentWriter>>& writers,
                           const IndexLayout& layout = {}, const MessageSink& message = {});

}  // namespace koru::indexer
