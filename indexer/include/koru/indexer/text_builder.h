// Builds one Text of the corpus from what a document reader finds: runs of
// text in fields, sentence and paragraph breaks, title, entry and values.
// Positions, sentence and paragraph numbers are assigned here, once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "koru/indexer/corpus.h"

namespace koru::indexer {

class TextBuilder {
 public:
  // Its texts are held until the textbase is written: the process's
  // allocator is set up for building from then on (retain_freed_memory).
  explicit TextBuilder(const FieldSet& fields);

  // Text of FIELD (0, or an undefined field: text outside any field). Words
  // of a NOINDEX field take no positions. A field change starts a new
  // sentence and paragraph: units never span fields.
  void add_text(int field, std::string_view codepage_bytes);
  void end_sentence();
  void end_paragraph();

  // The position the next word of add_text takes.
  std::uint32_t next_position() const { return text_.position_count; }
  // A keyword of FIELD (its keyword_form) indexed whole at POSITION, where
  // its first word stands, beside the words add_text gave it. Nothing for a
  // NOINDEX or undefined field; too long a form is counted as skipped.
  // Whether it was indexed.
  bool add_keyword(int field, std::string_view form, std::uint32_t position);

  void set_source(std::string source) { text_.source = std::move(source); }
  void set_title(std::string title) { text_.title = std::move(title); }
  void set_entry(std::string entry) { text_.entry = std::move(entry); }
  void set_stored(std::string stored) { text_.stored = std::move(stored); }

  void add_number(int field, std::uint32_t value);
  // The page and date values go to the fields with the PAGE and DATE roles;
  // without such a field they are dropped.
  void add_page(std::uint32_t page);
  void set_date(int year, int month, int day);

  Text finish();

 private:
  // Open addressing over the open text's forms, at most half full. A slot
  // belongs to the text whose stamp it carries, so a new text starts with
  // an empty table without clearing it.
  struct FormSlot {
    std::uint32_t stamp = 0;
    std::uint32_t hash = 0;
    std::uint32_t form = 0;
  };
  // The index of FORM in the text's forms, added when new; kNoForm when it
  // is new and the text holds kMaxTextForms already.
  static constexpr std::uint32_t kNoForm = 0xFFFFFFFF;
  std::uint32_t form_index(std::string_view form);
  void grow_forms();

  const FieldSet& fields_;
  std::vector<FormSlot> form_slots_ = std::vector<FormSlot>(256);
  std::uint32_t stamp_ = 1;
  Text text_;
  int field_ = -1;  // field of the open units; -1 before the first word
  bool sentence_open_ = false;
  bool paragraph_open_ = false;
};

}  // namespace koru::indexer
