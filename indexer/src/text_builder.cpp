/*
 * Collects one text at a time for indexing. It tokenizes each field's bytes into positioned words,
 * opens sentences and paragraphs as positions arrive, and inserts keywords, numbers, page and date
 * values. Word forms are deduplicated through a per-text open-addressing table whose slots are
 * live only under the current stamp. finish hands over the text with exact-size vectors and keeps
 * the large buffers and the slot table for the next text.
 */
#include "koru/indexer/text_builder.h"

#include <algorithm>
#include <iterator>

#include "koru/indexer/build_memory.h"
#include "koru/indexer/tokenizer.h"

namespace koru::indexer {

// Packs the day into bits 0-4, the month from bit 5 and the year within its century from bit 9.
// For 2024-03-15 this gives 124 % 100 = 24, and 15 + 3*32 + 24*512 = 12399.
std::uint16_t pack_date(int year, int month, int day) {
  if (year >= 1900) year -= 1900;
  year %= 100;
  return static_cast<std::uint16_t>(day + month * 32 + year * 512);
}

TextBuilder::TextBuilder(const FieldSet& fields) : fields_(fields) { retain_freed_memory(); }

void TextBuilder::add_text(int field, std::string_view bytes) {
  // An undefined field is indexed under field 0's rules.
  if (!fields_.defined(field)) field = 0;
  const std::uint16_t rules = fields_.field(field).rules;
  if (rules & velt::kRuleNoIndex) return;

  TokenReader reader(bytes, rules);
  TokenView tok;
  while (reader.next(tok)) {
    // Tokens without a new position share the last position, so only new positions count words for
    // the units.
    if (tok.new_position) {
      // A change of field closes the open sentence and paragraph, so no unit spans two fields.
      if (field != field_) {
        sentence_open_ = paragraph_open_ = false;
        field_ = field;
      }
      const std::uint32_t pos = text_.position_count++;
      if (!paragraph_open_) {
        text_.paragraphs.push_back({static_cast<std::uint8_t>(field), pos, 0});
        paragraph_open_ = true;
      }
      if (!sentence_open_) {
        text_.sentences.push_back({static_cast<std::uint8_t>(field), pos, 0});
        sentence_open_ = true;
      }
      ++text_.paragraphs.back().word_count;
      ++text_.sentences.back().word_count;
    }
    // A long word is counted once per position, not once per form.
    if (tok.form.size() > kMaxWordLength) {
      // Never findable: a query word of 51 bytes or more is not looked up.
      if (tok.new_position) ++text_.skipped_long_words;
    } else if (!tok.form.empty()) {
      const std::uint32_t form = form_index(tok.form);
      // The text's form table is full, so the word is dropped.
      if (form == kNoForm) {
        ++text_.skipped_new_forms;
      } else {
        // This is the latest position, shared by every token that did not start a new one.
        text_.words.push_back({.form = form,
                               .field = static_cast<std::uint8_t>(field),
                               .position = text_.position_count - 1});
      }
    }
    if (tok.ends_sentence) sentence_open_ = false;
  }
}

bool TextBuilder::add_keyword(int field, std::string_view form, std::uint32_t position) {
  // Field 0 and undefined fields take no keywords.
  if (field < 1 || !fields_.defined(field) || form.empty()) return false;
  const std::uint16_t rules = fields_.field(field).rules;
  if (rules & velt::kRuleNoIndex) return false;
  std::string prefixed;
  if (rules & velt::kRulePrefix) {  // as the query side looks it up
    prefixed = "~" + std::string(form);
    form = prefixed;
  }
  // The length is checked after the prefix, so the prefix counts toward the limit.
  if (form.size() > kMaxWordLength) {
    ++text_.skipped_long_keywords;
    return false;
  }
  const std::uint32_t index = form_index(form);
  if (index == kNoForm) {
    ++text_.skipped_new_forms;
    return false;
  }
  // After the words at its position: the words stay in position order. A
  // keyword of one word is that word, already there.
  auto at = std::upper_bound(text_.words.begin(), text_.words.end(), position,
                             [](std::uint32_t p, const Word& w) { return p < w.position; });
  // Scans back over the words at the same position. If one has the same form and field, the
  // keyword is already present.
  for (auto it = at; it != text_.words.begin() && (it - 1)->position == position; --it)
    if ((it - 1)->form == index && (it - 1)->field == static_cast<std::uint32_t>(field)) return true;
  text_.words.insert(at, {.form = index, .field = static_cast<std::uint8_t>(field), .position = position});
  return true;
}

std::uint32_t TextBuilder::form_index(std::string_view form) {
  const std::uint32_t h = form_hash(form);
  const std::size_t mask = form_slots_.size() - 1;
  // Linear probing over a power-of-two table. A slot is occupied only if its stamp equals stamp_,
  // so bumping stamp_ empties the table without touching it.
  std::size_t i = h & mask;
  for (; form_slots_[i].stamp == stamp_; i = (i + 1) & mask)
    if (form_slots_[i].hash == h && text_.forms[form_slots_[i].form] == form) return form_slots_[i].form;
  // Forms already present are still found, but a new form beyond kMaxTextForms gets kNoForm.
  if (text_.forms.size() >= kMaxTextForms) return kNoForm;
  const std::uint32_t index = text_.forms.add(form, h);
  form_slots_[i] = {stamp_, h, index};
  // Keeps the table at most half full. With 8 slots, the fifth form makes 10 > 8, and the table
  // grows to 16.
  if (2 * text_.forms.size() > form_slots_.size()) grow_forms();
  return index;
}

void TextBuilder::grow_forms() {
  std::vector<FormSlot> old(form_slots_.size() * 2);
  old.swap(form_slots_);
  const std::size_t mask = form_slots_.size() - 1;
  for (const FormSlot& s : old) {
    // Only slots of the current text are moved; stale ones are left behind.
    if (s.stamp != stamp_) continue;
    std::size_t i = s.hash & mask;
    while (form_slots_[i].stamp == stamp_) i = (i + 1) & mask;
    form_slots_[i] = s;
  }
}

void TextBuilder::end_sentence() { sentence_open_ = false; }

void TextBuilder::end_paragraph() { sentence_open_ = paragraph_open_ = false; }

void TextBuilder::add_number(int field, std::uint32_t value) {
  // Fields outside 1..kMaxField are dropped without a count.
  if (field < 1 || field > velt::kMaxField) return;
  text_.numbers.push_back({static_cast<std::uint8_t>(field), value});
}

void TextBuilder::add_page(std::uint32_t page) {
  int f = fields_.role_field(velt::kRolePage);
  // Nothing is stored if no field has the page role.
  if (f != velt::kNoField) add_number(f, page);
}

void TextBuilder::set_date(int year, int month, int day) {
  int f = fields_.role_field(velt::kRoleDate);
  if (f != velt::kNoField) add_number(f, pack_date(year, month, day));
}

namespace {

// The elements of BUFFER in a vector of their number, BUFFER left empty with
// its room: the builder grows its buffers once, for its largest text, and a
// finished text, held until the whole corpus is written, keeps no slack.
template <class T>
std::vector<T> take_exact(std::vector<T>& buffer) {
  // Moves the elements into a vector of exactly their number, leaving the buffer's capacity behind
  // for reuse.
  std::vector<T> out(std::make_move_iterator(buffer.begin()), std::make_move_iterator(buffer.end()));
  buffer.clear();
  return out;
}

}  // namespace

Text TextBuilder::finish() {
  // The builder's buffers are moved out first, so that DONE does not take their capacity with it.
  std::vector<Word> words = std::move(text_.words);
  std::vector<Unit> sentences = std::move(text_.sentences);
  std::vector<Unit> paragraphs = std::move(text_.paragraphs);
  FormList forms = std::move(text_.forms);
  Text done = std::move(text_);
  done.forms = forms;  // a copy has no slack
  forms.clear();
  done.words = take_exact(words);
  done.sentences = take_exact(sentences);
  done.paragraphs = take_exact(paragraphs);
  // Shrinks the stored text only when its slack is more than an eighth of its size. A size of 800
  // with capacity 950 has 150 > 100 spare and is shrunk.
  if (done.stored.capacity() - done.stored.size() > done.stored.size() / 8) done.stored.shrink_to_fit();
  // The fresh text gets back the emptied buffers, along with their capacity.
  text_ = Text{};
  text_.forms = std::move(forms);
  text_.words = std::move(words);
  text_.sentences = std::move(sentences);
  text_.paragraphs = std::move(paragraphs);
  if (++stamp_ == 0) {  // after 2^32 texts: every slot is free again
    form_slots_.assign(form_slots_.size(), FormSlot{});
    stamp_ = 1;
  }
  // With field_ at -1, the next text's first token counts as a change of field.
  field_ = -1;
  sentence_open_ = paragraph_open_ = false;
  return done;
}

}  // namespace koru::indexer
