// Reads an HTML document into one Text of the corpus with the same parser
// and the same field rules the highlighter applies when it shows the
// document, so that a word is searched in the fields it will be highlighted
// in:
//  - the document is read in its own encoding and converted to the code page;
//  - the markup parser walks it; at every start tag the fields of the
//    open-tag path become the fields of the text that follows (end tags leave
//    them, as in the highlighter); field 0 is the whole text;
//  - an attribute whose tag path and name an FTD attribute record matches
//    gives its value to that field;
//  - paragraphs and sentences are those the parser counts;
//  - the title is the text of the field with the TITLE role (else the
//    <title> element), the entry the text of the INENTRY fields, and the
//    fields with the PAGE and DATE roles (and other NUMFIELD fields) give
//    numbers instead of words.
// A run of text in several fields is indexed under the lowest of them; a
// definition that wants it under more fields lists them in INDEX.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "koru/indexer/corpus.h"
#include "koru/indexer/vocabulary.h"

namespace koru::config {
class FileINI;
}

namespace koru::indexer {

class HtmlDocumentReader {
 public:
  // FIELD_DEFS holds the same fields as FIELDS with the FTD records of
  // FILE_TYPE; SPECIAL_TAGS names the special-tags file (empty: none). The
  // reader keeps what it looked up in FIELD_DEFS: they must not change while
  // it lives.
  // NOTES hears of values that could not be read (a date that is no date).
  HtmlDocumentReader(const FieldSet& fields, config::FileINI& field_defs, int file_type,
                     std::string special_tags, MessageSink notes = {});
  ~HtmlDocumentReader();
  HtmlDocumentReader(const HtmlDocumentReader&) = delete;
  HtmlDocumentReader& operator=(const HtmlDocumentReader&) = delete;

  // Documents larger than this are skipped rather than read.
  static constexpr std::size_t kMaxDocumentBytes = std::size_t{64} << 20;

  // The Text of the file PATH, or nullopt with WHY set when the document is
  // skipped: unreadable, empty, too large, binary, or without any word.
  std::optional<Text> read_file(const std::string& path, std::string* why = nullptr);
  // The same for document bytes in any encoding the platform layer detects.
  std::optional<Text> read(std::string_view document, const std::string& source, std::string* why = nullptr);

 private:
  class Parser;
  const FieldSet& fields_;
  config::FileINI& field_defs_;
  int file_type_;
  MessageSink notes_;
  std::unique_ptr<Parser> parser_;  // kept across documents
};

}  // namespace koru::indexer
