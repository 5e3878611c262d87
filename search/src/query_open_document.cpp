// Opening the document at a position of the current list: its hits marked
// and anchored by the highlighting parser, written to the caller's archive.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "koru/markup/highlight_term.h"
#include "koru/markup/prox_check.h"
#include "koru/markup/velt_html_parse_highlight.h"
#include "koru/platform/paths.h"
#include "koru/platform/trace.h"
#include "koru/search/query.h"
#include "report.h"

namespace koru::search {
namespace {

constexpr std::int32_t kWildcardWord = 6;
constexpr std::int32_t kWord = 8;
constexpr std::int32_t kProximity = 11;
constexpr std::int32_t kQuoted = 12;

bool is_word(const VELT_CONTENTS_TERM* t) {
  return t != nullptr && (t->type == kWildcardWord || t->type == kWord);
}

// The pages of a stored text carry control sequences (field changes,
// paragraph and keyword marks between bytes 1 and 2) and sentence ends
// (byte 7); the page shown holds only the text.
std::string without_control_bytes(const std::string& stored) {
  std::string out;
  out.reserve(stored.size());
  bool in_sequence = false;
  for (char c : stored) {
    if (c == '\x01') {
      in_sequence = true;
    } else if (c == '\x02' && in_sequence) {
      in_sequence = false;
    } else if (!in_sequence && c != '\x07') {
      out.push_back(c);
    }
  }
  return out;
}

markup::VeltHTMLParseHighlight& highlighter_for(CTextbaseConnection& connection) {
  if (markup::VeltHTMLParseHighlight* existing = markup::GetHighlighter()) return *existing;
  auto created = markup::VeltHTMLParseHighlight::Create(&connection.field_definitions());
  markup::VeltHTMLParseHighlight* h = created.release();
  markup::SetHighlighter(h);
  // The connection ends the highlighter with the engine.
  connection.set_highlighter_release([] {
    if (markup::VeltHTMLParseHighlight* current = markup::GetHighlighter()) {
      current->DeleteOutput();
      delete current;
      markup::SetHighlighter(nullptr);
    }
  });
  return *h;
}

// The words of a quoted keyword as the highlighter cuts text into words (the
// keyword's blanks are bytes 160, its letters folded to lower case).
std::vector<std::string> keyword_words(std::string_view keyword) {
  auto word_char = [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c >= 224 && c <= 250);
  };
  std::vector<std::string> words(1);
  for (char c : keyword) {
    if (word_char(static_cast<unsigned char>(c))) words.back().push_back(c);
    else if (!words.back().empty()) words.emplace_back();
  }
  if (words.back().empty()) words.pop_back();
  return words;
}

// A quoted keyword is highlighted where its words stand in a row: each word
// next to the word before it, so "neural networks" lights up as a phrase
// and neither word alone.
void add_keyword_terms(markup::VeltHTMLParseHighlight& highlighter, std::string_view keyword, std::int32_t field) {
  const std::vector<std::string> words = keyword_words(keyword);
  if (words.size() == 1) highlighter.AddTerm(std::make_unique<markup::HighlightTerm>(words[0], field));
  for (std::size_t i = 1; i < words.size(); ++i) {
    std::vector<std::unique_ptr<markup::HighlightTerm>> pair;
    pair.push_back(std::make_unique<markup::HighlightTerm>(words[i - 1], field));
    pair.push_back(std::make_unique<markup::HighlightTerm>(words[i], field));
    highlighter.AddProximity(
        std::make_unique<markup::ProxCheck>(std::move(pair), markup::ProxHit::kUnitWord, 1, true));
  }
}

}  // namespace

void CQuery::AddHighlightTerms(markup::VeltHTMLParseHighlight& highlighter) {
  if (!HoldsTexts()) return;
  const VELT_CONTENTS_LIST* contents = m_connection.contents_list(m_hResultList);
  if (contents == nullptr) {
    platform::trace("CQuery::AddHighlightTerms: list %d has no contents list", m_hResultList);
    return;
  }

  auto word_of = [this](const VELT_CONTENTS_TERM* t) {
    std::string word;
    if (t->word == 0) return word;
    if (const void* p = m_connection.handle_lock(t->word)) word = static_cast<const char*>(p);
    m_connection.handle_unlock(t->word);
    return word;
  };

  for (const VELT_CONTENTS_TERM* t = contents->terms; t != nullptr; t = t->next) {
    platform::trace("CQuery::AddHighlightTerms: term type %d field %u", t->type, t->field);
    if (t->type == kQuoted) {
      add_keyword_terms(highlighter, word_of(t), t->field);
      continue;
    }
    if (!is_word(t)) continue;  // stray operators are passed over
    const VELT_CONTENTS_TERM* op = t->next;
    if (op == nullptr || op->type != kProximity) {
      highlighter.AddTerm(std::make_unique<markup::HighlightTerm>(word_of(t), t->field));
      continue;
    }
    // The term after the operator is the pair's other side whatever its
    // kind (a quoted word included), as it is for the engine's own search.
    const VELT_CONTENTS_TERM* other = op->next;
    if (other == nullptr) {
      // An operator with nothing after it pairs with nothing: the word is
      // still a hit of the query.
      highlighter.AddTerm(std::make_unique<markup::HighlightTerm>(word_of(t), t->field));
      t = op;
      continue;
    }
    highlighter.AddProximity(markup::ProxCheck::FromOperator(word_of(t), t->field, word_of(other),
                                                             other->field, op->extra));
    t = other;
  }
}

void CQuery::OpenDocument(std::ostream& archive, std::int32_t position) {
  if (position >= 0) m_nDocumentPosition = position;
  const std::uint32_t text = m_connection.text_number(m_hResultList, m_nDocumentPosition);
  m_nLastListNumber = m_nListNumber;
  m_nLastDocumentPosition = m_nDocumentPosition;
  m_nLastCount = m_connection.count(m_hResultList);

  markup::VeltHTMLParseHighlight& highlighter = highlighter_for(m_connection);
  highlighter.ClearTerms();
  AddHighlightTerms(highlighter);

  std::string path;
  m_connection.document_path(text, path);
  const config::FileCFG& configuration = m_connection.configuration();
  highlighter.SetBaseHref(configuration.document_url(path));
  highlighter.SetArchive(&archive);
  highlighter.SetFieldFileType(0);

  if (configuration.index_dynamic() == 0) {
    VELT_TEXT loaded = m_connection.text_load(m_connection.textbase_handle(), text, m_hResultList);
    if (loaded == nullptr) return;
    std::string pages;
    const std::int32_t count = m_connection.page_count(loaded);
    for (std::int32_t page = 0; page < count; ++page)
      if (const char* bytes = m_connection.page_text(loaded, page)) pages += bytes;
    m_connection.text_discard(loaded);
    if (!highlighter.ParseBuffer(without_control_bytes(pages))) return;
  } else {
    const auto native = platform::to_native(platform::to_internal(path));
    if (path.empty() || !native || !highlighter.ParseFile(*native)) {
      platform::trace("CQuery::OpenDocument: cannot parse the document of text %u", text);
      // The document list named a file that is not there (or none at all).
      if (!path.empty()) velt::report_damage_in(velt::kDamageMissing, native.value_or(path));
      return;
    }
  }
  m_nHighlightCount = highlighter.GetHighlightCount();
}

}  // namespace koru::search
