// The text side of a streamed build: each family of files takes a text as it
// comes and writes what it can at once, keeping only what the end needs
// (a text file's location directory, the start of each title run, the
// entries to sort, the unit head files). Files and messages are those of
// the corpus writers for the same texts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "koru/indexer/corpus.h"
#include "koru/indexer/entry_writer.h"
#include "koru/indexer/textbase_output.h"
#include "koru/indexer/title_writer.h"
#include "koru/indexer/unit_index_writer.h"
#include "koru/indexer/vocabulary.h"
#include "output_file.h"

namespace koru::indexer {

// TEXT0000.. with their location directories.
class TextFilesStream {
 public:
  TextFilesStream(TextbaseOutput& out, const MessageSink& message) : out_(out), message_(message) {}
  void add(std::uint32_t t, const Text& text);
  void finish(std::uint32_t text_count);

 private:
  void open(std::uint32_t file);
  void close();

  TextbaseOutput& out_;
  const MessageSink& message_;
  std::unique_ptr<OutputFile> file_;
  std::uint32_t number_ = 0;
  std::string directory_;
};

// HEADER, and the run directory that start-up preloads.
class TitlesStream {
 public:
  explicit TitlesStream(TextbaseOutput& out);
  void add(std::uint32_t t, const Text& text);
  // Start-up section D.
  std::string finish();

 private:
  OutputFile file_;
  TitleRuns runs_;
};

// ENTRY000.. and ENTRYKEY.
class EntriesStream {
 public:
  EntriesStream(TextbaseOutput& out, const MessageSink& message);
  void add(std::uint32_t t, const Text& text) { groups_.add(t, text.entry); }
  void finish();

 private:
  TextbaseOutput& out_;
  std::uint32_t file_number_ = 0;
  std::unique_ptr<OutputFile> file_;
  EntryGroups groups_;
};

// TEXT/Dict.qrn.
class DocumentListStream {
 public:
  DocumentListStream(TextbaseOutput& out, const MessageSink& message);
  void add(std::uint32_t t, const Text& text);
  void finish() { file_.close(); }

 private:
  const MessageSink& message_;
  OutputFile file_;
};

// SNTCHEAD and SENTENCE, or PARGHEAD and PARAG.
class UnitsStream {
 public:
  UnitsStream(TextbaseOutput& out, UnitKind kind);
  void add(std::uint32_t t, const Text& text);
  void finish();

 private:
  TextbaseOutput& out_;
  UnitKind kind_;
  OutputFile data_;
  std::string head_;
};

}  // namespace koru::indexer
