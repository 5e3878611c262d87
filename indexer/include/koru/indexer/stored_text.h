// Composes the bytes a text file keeps for one text: its markup, with the
// control sequences that hit marking reads between 0x01 and 0x02 (a field
// change "F<number>", a paragraph mark "p", a keyword mark "=<keyword>") and
// the byte 0x07 at the end of each sentence.
//
// The reader cuts texts into pages before a '>' and ends a text at a NUL; a
// control byte inside the markup would start a sequence that is not one. So
// the markup's own NUL, 0x01, 0x02 and 0x07 bytes become spaces, and a
// keyword loses those bytes and any '>' (a page must not start inside a
// keyword mark).
#pragma once

#include <string>
#include <string_view>

namespace koru::indexer {

class StoredText {
 public:
  void reserve(std::size_t bytes) { bytes_.reserve(bytes); }
  void append(std::string_view markup);
  // A field change, written only when FIELD differs from the current field
  // (0 at the start of a text).
  void field(int field);
  void paragraph();
  void sentence_end();
  void keyword(std::string_view keyword);
  // A keyword mark put in at byte AT of what is stored so far, once the
  // keyword that starts there is known whole.
  void keyword_at(std::size_t at, std::string_view keyword);
  std::size_t size() const { return bytes_.size(); }

  const std::string& bytes() const { return bytes_; }
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
  int field_ = 0;
};

}  // namespace koru::indexer
