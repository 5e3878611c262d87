#include "koru/indexer/html_document_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "koru/config/file_ini.h"
#include "koru/indexer/character_references.h"
#include "koru/indexer/keyword_list.h"
#include "koru/indexer/stored_text.h"
#include "koru/indexer/text_builder.h"
#include "koru/markup/markup_text.h"
#include "koru/markup/velt_html_parse_highlight.h"
#include "koru/markup/velt_parse_html_file.h"
#include "koru/markup/velt_section.h"
#include "koru/markup/velt_tagged_output.h"
#include "koru/platform/codepage.h"

namespace koru::indexer {
namespace {

using config::FieldMask;

std::string collapse_blanks(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    const bool blank = c <= ' ' || c == 160;
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out.push_back(blank ? ' ' : static_cast<char>(c));
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The first run of digits of TEXT, if any fits 32 bits.
std::optional<std::uint32_t> number_in(std::string_view text) {
  const auto b = std::find_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  std::uint64_t v = 0;
  auto e = b;
  for (; e != text.end() && *e >= '0' && *e <= '9'; ++e) {
    v = v * 10 + static_cast<std::uint64_t>(*e - '0');
    if (v > 0xFFFFFFFFu) return std::nullopt;
  }
  if (b == e) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

struct Date {
  int year, month, day;
};

// 1998-06-15, 1998/06/15, 19980615 and 15.06.1998.
std::optional<Date> date_in(std::string_view text) {
  std::vector<int> parts;
  std::string digits;
  const std::string t = collapse_blanks(text);
  char separator = 0;
  for (char c : t + " ") {
    if (c >= '0' && c <= '9') {
      digits.push_back(c);
      continue;
    }
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    parts.push_back(std::stoi(digits));
    digits.clear();
    if (c != ' ') separator = c;
  }
  Date d{};
  if (parts.size() == 1 && t.size() == 8) d = {parts[0] / 10000, parts[0] / 100 % 100, parts[0] % 100};
  else if (parts.size() == 3 && separator == '.') d = {parts[2], parts[1], parts[0]};
  else if (parts.size() == 3) d = {parts[0], parts[1], parts[2]};
  else return std::nullopt;
  if (d.year < 1900 || d.year > 2099 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) return std::nullopt;
  return d;
}

// DOCUMENT in the code page. UTF-8 text is mostly ASCII, which the code page
// keeps as it is: only the runs of other bytes go through the conversion
// (no UTF-8 sequence holds an ASCII byte, so the runs convert alike).
std::string codepage_text(std::string_view document, platform::Encoding enc) {
  if (enc != platform::Encoding::kUtf8) return platform::to_codepage(document, enc);
  if (document.substr(0, 3) == "\xEF\xBB\xBF") document.remove_prefix(3);
  std::string out;
  out.reserve(document.size());
  auto ascii = [&](std::size_t i) { return static_cast<unsigned char>(document[i]) < 0x80; };
  std::size_t i = 0;
  while (i < document.size()) {
    std::size_t j = i;
    for (std::uint64_t chunk; j + 8 <= document.size(); j += 8) {
      std::memcpy(&chunk, document.data() + j, 8);
      if (chunk & 0x8080808080808080ull) break;
    }
    while (j < document.size() && ascii(j)) ++j;
    out.append(document, i, j - i);
    i = j;
    while (j < document.size() && !ascii(j)) ++j;
    if (j > i) out += platform::utf8_to_cp1252(document.substr(i, j - i));
    i = j;
  }
  return out;
}

// Whether the ';' at END of a section's text closes a character reference
// ("&eacute;", "&#44;") rather than separating two keywords. AMPS: the "&"
// bytes that decoding "&amp;" left, which start no reference.
bool closes_reference(std::string_view text, std::size_t end, const std::vector<std::size_t>* amps) {
  std::size_t i = end;
  while (i > 0 && (std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '#')) --i;
  if (i == 0 || i == end || text[i - 1] != '&') return false;
  return !amps || !std::binary_search(amps->begin(), amps->end(), i - 1);
}

bool markup_blank(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

// The markup parser with the indexer's handlers: tags and whitespace go to
// the stored text through the parser's own output; sections are cut at their
// sentence and paragraph breaks, told to the text builder and stored with
// the control marks.
class HtmlDocumentReader::Parser : public markup::VeltParseHTMLFile {
 public:
  static constexpr std::size_t kMaxDepth = markup::VeltHTMLParseHighlight::kMaxFieldDepth;

  Parser(const FieldSet& fields, config::FileINI& field_defs, MessageSink& notes)
      : fields_(fields), field_defs_(field_defs), notes_(notes), builder_(fields) {
    SetOutputEnabled(true);
    SetSectionsEnabled(true);
    title_field_ = fields.role_field(velt::kRoleTitle);
    for (int f = 1; f <= velt::kMaxField; ++f) {
      const auto bit = static_cast<std::size_t>(f);
      if (fields_.has_rule(f, velt::kRuleInEntry)) entry_fields_.set(bit);
      if (!fields_.defined(f)) continue;
      if (numeric(f)) numeric_fields_.set(bit);
      else word_fields_.set(bit);
      if (!numeric(f) && fields_.field(f).keywords) keyword_fields_.set(bit);
    }
  }

  void set_source(std::string source) { source_ = std::move(source); }
  void expect_bytes(std::size_t bytes) { expected_bytes_ = bytes; }

  // Field lookups depend on the field definitions and the file type only:
  // what they found is kept while both stay the same.
  void set_file_type(int file_type) {
    if (file_type == file_type_) return;
    file_type_ = file_type;
    tag_fields_.clear();
    attribute_fields_.clear();
    attribute_records_ = false;
    for (int f = 0; f < velt::kFieldCount; ++f) {
      const config::Field* field = field_defs_.field(f);
      const auto* records = field ? field->attributes(file_type) : nullptr;
      if (records && !records->empty()) attribute_records_ = true;
    }
  }

  Text take(const std::string& source) {
    drain();
    close_keyword();
    stored_.sentence_end();
    builder_.set_source(source);
    std::string title = collapse_blanks(title_);
    if (title.empty()) title = collapse_blanks(head_title_);
    builder_.set_title(std::move(title));
    builder_.set_entry(collapse_blanks(entry_));
    builder_.set_stored(stored_.take());
    return builder_.finish();
  }

  void Reset() override {
    // A fresh output per document: the copy of a large one is not kept (nor
    // cleared byte by byte) for every later one.
    SetOutput(std::make_unique<markup::VeltTaggedOutput>());
    GetOutput()->InitBuffer();
    drained_ = 0;
    VeltParseHTMLFile::Reset();
    builder_.finish();
    stored_ = StoredText{};
    // The stored text is the document's markup and a few marks: sized once.
    stored_.reserve(expected_bytes_ + expected_bytes_ / 32 + 256);
    active_.reset();
    active_.set(0);
    title_.clear();
    head_title_.clear();
    entry_.clear();
    last_sentence_ = last_paragraph_ = -1;
    sentence_closed_ = true;
    keyword_ = {};
  }

  void OnStartTag(const markup::VeltTag& tag) override {
    // Past the highlighter's depth the fields stay those of that depth, and
    // attributes are not looked up: paths of unclosed elements grow with
    // every tag, and matching them each time would make such documents cost
    // quadratic time.
    // Nor are they without attribute records of this file type.
    const bool attributes = attribute_records_ && OpenTags().Count() < kMaxDepth;
    // The attribute path includes the tag itself, also for an element that
    // closes at once.
    const std::string path = attributes ? OpenTagsText() + "<" + markup::AsciiLower(tag.GetName()) + ">" : "";
    VeltParseHTMLFile::OnStartTag(tag);
    if (OpenTags().Count() <= kMaxDepth) {
      active_ = cached(tag_fields_, OpenTagsText(), [&] { return field_defs_.fields_for_tag(OpenTagsText()); });
      active_.set(0);
    }
    if (!attributes) return;
    tag.GetAttributes(names_, values_);
    for (std::size_t i = 0; i < names_.size(); ++i) {
      key_.assign(path).append(1, '\0').append(names_[i]);
      FieldMask m = cached(attribute_fields_, key_, [&] { return field_defs_.fields_for_attribute(path, names_[i]); });
      m.reset(0);
      if (m.any()) attribute_text(m, values_[i]);
    }
  }

  void OnSection(std::unique_ptr<markup::VeltSection> section) override {
    drain();
    const std::string& text = section->Text();
    const auto* amps = &section->DecodedAmpersands();
    if (section->IsEmpty()) {
      stored_.append(markup::EscapeHtmlText(text, amps));
      return;
    }
    const std::string& path = OpenTagsText();
    const bool not_text = OpenTags().FindLast("script") != markup::OpenTagRecord::npos ||
                          OpenTags().FindLast("style") != markup::OpenTagRecord::npos;
    if (path.size() >= 7 && path.compare(path.size() - 7, 7, "<title>") == 0) head_title_ += " " + resolve_references(text, true);
    if (not_text) {
      stored_.append(markup::EscapeHtmlText(text, amps));
      return;
    }
    collect_roles(active_, text);
    const int field = word_field(active_);
    numbers(active_, text);

    const auto& words = section->Words();
    const std::int32_t sentence = section->GetSentenceNumber(words.front());
    const std::int32_t paragraph = section->GetParagraphNumber(words.front());
    // A keyword runs on through inline markup, never into another field or
    // paragraph.
    keyword_field_ = lowest(active_ & keyword_fields_);
    if (keyword_.open && (keyword_field_ != keyword_.field || (last_paragraph_ >= 0 && paragraph > last_paragraph_)))
      close_keyword();
    if (last_sentence_ >= 0 && sentence > last_sentence_ && !sentence_closed_) {
      stored_.sentence_end();
      builder_.end_sentence();
    }
    if (last_paragraph_ >= 0 && paragraph > last_paragraph_) {
      stored_.paragraph();
      builder_.end_paragraph();
    }
    stored_.field(field);

    // Pieces up to each break the parser found: after the '.' or newline
    // that follows the break's last word.
    const auto& sentence_breaks = section->SentenceBreaks();
    const auto& paragraph_breaks = section->ParagraphBreaks();
    std::size_t from = 0;
    sentence_closed_ = false;
    for (std::uint32_t n : sentence_breaks) {
      if (n == 0 || n > words.size()) continue;
      const std::size_t cut = std::min(text.size(), static_cast<std::size_t>(words[n - 1].m_nEnd) + 2);
      piece(field, text, from, cut, amps);
      from = cut;
      stored_.sentence_end();
      builder_.end_sentence();
      if (std::binary_search(paragraph_breaks.begin(), paragraph_breaks.end(), n)) {
        close_keyword();
        stored_.paragraph();
        builder_.end_paragraph();
      }
      sentence_closed_ = n == words.size();
    }
    piece(field, text, from, text.size(), amps);
    last_sentence_ = section->GetSentenceNumber(words.back());
    last_paragraph_ = section->GetParagraphNumber(words.back());
  }

  int OnEndOfInput() override {
    const int ok = VeltParseHTMLFile::OnEndOfInput();
    drain();
    return ok;
  }

 private:
  // What the parser wrote since the last call (whitespace, tags, end tags,
  // comments) joins the stored text.
  void drain() {
    if (!GetOutput()) return;
    const std::string_view copy = GetOutput()->GetContent();
    if (copy.size() <= drained_) return;
    stored_.append(copy.substr(drained_));
    drained_ = copy.size();
  }

  // The mask CACHE holds for KEY, found by LOOK_UP when not held yet. Kept
  // bounded: a corpus of ever new tag paths only fills it again.
  template <class LookUp>
  static FieldMask cached(std::unordered_map<std::string, FieldMask>& cache, const std::string& key,
                          LookUp look_up) {
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    if (cache.size() >= kMaxCached) cache.clear();
    return cache.emplace(key, look_up()).first->second;
  }

  bool numeric(int f) const {
    return f == fields_.role_field(velt::kRolePage) || f == fields_.role_field(velt::kRoleDate) ||
           fields_.has_rule(f, velt::kRuleNumField);
  }

  // The lowest field of M from 1, or 0.
  static int lowest(const FieldMask& m) {
    if (m.none()) return 0;
    for (int f = 1; f <= velt::kMaxField; ++f)
      if (m.test(static_cast<std::size_t>(f))) return f;
    return 0;
  }

  // Words go to the lowest defined field of the mask that takes words.
  int word_field(const FieldMask& m) const { return lowest(m & word_fields_); }

  // TEXT[FROM, TO) of a section: in a keyword field cut into keywords, each
  // marked where its first byte is stored and indexed whole when it ends (at
  // a separator, or where the field or paragraph ends).
  void piece(int field, const std::string& text, std::size_t from, std::size_t to,
             const std::vector<std::size_t>* amps) {
    if (keyword_field_ == 0) return plain_piece(field, text, from, to, amps);
    while (from < to) {
      std::size_t end = from;
      while (end < to && !(is_keyword_separator(text[end]) && !(text[end] == ';' && closes_reference(text, end, amps))))
        ++end;
      if (!keyword_.open) {
        std::size_t start = from;
        while (start < end && markup_blank(text[start])) ++start;
        plain_piece(field, text, from, start, amps);  // blanks before a keyword stay before its mark
        from = start;
        if (from < end) keyword_ = {true, keyword_field_, stored_.size(), builder_.next_position(), {}};
      }
      if (keyword_.open) keyword_.text += resolve_references(std::string_view(text).substr(from, end - from), false);
      plain_piece(field, text, from, std::min(end + 1, to), amps);
      if (end < to) close_keyword();
      from = std::min(end + 1, to);
    }
  }

  void close_keyword() {
    if (!keyword_.open) return;
    keyword_.open = false;
    if (builder_.next_position() == keyword_.position) return;  // it holds no word
    const std::string form = keyword_form(keyword_.text);
    if (!keyword_has_word(form)) return;
    if (builder_.add_keyword(keyword_.field, form, keyword_.position)) stored_.keyword_at(keyword_.stored_at, form);
  }

  void plain_piece(int field, const std::string& text, std::size_t from, std::size_t to,
                   const std::vector<std::size_t>* amps) {
    if (from >= to) return;
    stored_.append(markup::EscapeHtmlRange(text, from, to, amps));
    const std::string_view run = std::string_view(text).substr(from, to - from);
    if (run.find('&') == std::string_view::npos) builder_.add_text(field, run);  // nothing to resolve
    else builder_.add_text(field, resolve_references(run, false));
  }

  void collect_roles(const FieldMask& m, const std::string& text) {
    if (title_field_ != velt::kNoField && m.test(title_field_)) title_ += " " + resolve_references(text, true);
    if ((m & entry_fields_).any()) entry_ += " " + resolve_references(text, true);
  }

  // Values of the numeric fields of M: page numbers, dates, other numbers.
  void numbers(const FieldMask& m, std::string_view text) {
    if ((m & numeric_fields_).none()) return;
    for (int f = 1; f <= velt::kMaxField; ++f) {
      if (!m.test(static_cast<std::size_t>(f)) || !fields_.defined(f) || !numeric(f)) continue;
      if (f == fields_.role_field(velt::kRoleDate)) {
        if (std::optional<Date> d = date_in(text)) {
          builder_.set_date(d->year, d->month, d->day);
        } else {
          note("date \"" + collapse_blanks(text) + "\" not understood");
        }
        continue;
      }
      const std::optional<std::uint32_t> v = number_in(text);
      if (!v) {
        note("field " + std::to_string(f) + " value \"" + collapse_blanks(text) + "\" holds no number");
      } else if (f == fields_.role_field(velt::kRolePage)) {
        builder_.add_page(*v);
      } else {
        builder_.add_number(f, *v);
      }
    }
  }

  // An attribute value: numbers for the numeric fields, words for the others.
  void attribute_text(const FieldMask& m, const std::string& value) {
    numbers(m, value);
    collect_roles(m, value);
    FieldMask words = m;
    for (int f = 1; f <= velt::kMaxField; ++f)
      if (m.test(static_cast<std::size_t>(f)) && numeric(f)) words.reset(static_cast<std::size_t>(f));
    if (words.none()) return;
    builder_.add_text(word_field(words), resolve_references(value, false));
    // The value closes its own units: it is no part of the text around it.
    builder_.end_paragraph();
  }

  void note(const std::string& text) {
    if (notes_) notes_(source_ + ": " + text);
  }

  static constexpr std::size_t kMaxCached = 4096;

  const FieldSet& fields_;
  config::FileINI& field_defs_;
  MessageSink& notes_;
  FieldMask numeric_fields_, word_fields_, entry_fields_, keyword_fields_;  // among fields 1..127
  int file_type_ = -1;
  bool attribute_records_ = false;  // any field has attribute records for file_type_
  std::unordered_map<std::string, FieldMask> tag_fields_;        // by open-tag path
  std::unordered_map<std::string, FieldMask> attribute_fields_;  // by path, NUL, name
  std::vector<std::string> names_, values_;                      // a tag's attributes
  std::string key_;
  std::string source_;  // for notes
  TextBuilder builder_;
  StoredText stored_;
  std::size_t drained_ = 0;  // bytes of the parser's output already in stored_
  std::size_t expected_bytes_ = 0;  // of the document being read
  FieldMask active_;
  int keyword_field_ = 0;  // of the section being read; 0: none
  // The keyword being read: where its mark goes and where its first word stands.
  struct OpenKeyword {
    bool open = false;
    int field = 0;
    std::size_t stored_at = 0;
    std::uint32_t position = 0;
    std::string text;  // code-page bytes
  } keyword_;
  int title_field_ = velt::kNoField;
  std::string title_, head_title_, entry_;
  std::int32_t last_sentence_ = -1, last_paragraph_ = -1;
  bool sentence_closed_ = true;
};

HtmlDocumentReader::HtmlDocumentReader(const FieldSet& fields, config::FileINI& field_defs, int file_type,
                                       std::string special_tags, MessageSink notes)
    : fields_(fields),
      field_defs_(field_defs),
      file_type_(file_type),
      notes_(std::move(notes)),
      parser_(std::make_unique<Parser>(fields_, field_defs_, notes_)) {
  // Only the definition's own special tags: none when it names none.
  parser_->LoadSpecialTags(special_tags);
}

HtmlDocumentReader::~HtmlDocumentReader() = default;

std::optional<Text> HtmlDocumentReader::read_file(const std::string& path, std::string* why) {
  std::string data;
  if (!markup::VeltParseFile::ReadWholeFile(path, data)) {
    if (why) *why = path + ": cannot be read, not indexed";
    return std::nullopt;
  }
  return read(data, path, why);
}

std::optional<Text> HtmlDocumentReader::read(std::string_view document, const std::string& source,
                                             std::string* why) {
  auto skip = [&](const std::string& reason) -> std::optional<Text> {
    if (why) *why = source + ": " + reason + ", not indexed";
    return std::nullopt;
  };
  if (document.empty()) return skip("empty");
  if (document.size() > kMaxDocumentBytes) return skip("larger than " + std::to_string(kMaxDocumentBytes >> 20) + " MB");
  const platform::Encoding enc = platform::detect_encoding(document);
  const bool wide = enc == platform::Encoding::kUtf16LE || enc == platform::Encoding::kUtf16BE;
  if (!wide && document.substr(0, 4096).find('\0') != std::string_view::npos) return skip("binary data");
  const std::string bytes = codepage_text(document, enc);

  field_defs_.set_file_type(file_type_);
  parser_->set_file_type(file_type_);
  parser_->set_source(source);
  parser_->expect_bytes(bytes.size());
  const int ok = parser_->ParseBuffer(bytes);
  Text text = parser_->take(source);
  if (!ok && text.words.empty()) return skip("markup could not be read");
  if (text.words.empty()) return skip("no words");
  if (!ok && notes_) notes_(source + ": markup could not be read to the end; indexed as far as it was read");
  if (text.title.empty()) text.title = source.substr(source.find_last_of('/') + 1);
  return text;
}

}  // namespace koru::indexer
