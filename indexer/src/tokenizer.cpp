#include "koru/indexer/tokenizer.h"

#include "chartable.h"
#include "definition.h"

namespace koru::indexer {
namespace {

// Bytes that end a token as they end a query term; 160 is the no-break
// space, which a quoted query uses inside a term and the text as a blank.
bool is_blank(unsigned char c) {
  return (c < 33 && !velt::is_word_char(c)) || c == 127 || c == 160 || c == '(' || c == ')' || c == '^';
}

bool word_at(std::string_view s, std::size_t i) {
  return i < s.size() && velt::is_word_char(static_cast<unsigned char>(s[i]));
}

struct Span {
  std::size_t begin, end;
};

// The words of one token: runs of word characters, a '.' between two of them
// included.
std::vector<Span> words_of(std::string_view token) {
  std::vector<Span> out;
  std::size_t i = 0;
  while (i < token.size()) {
    if (!word_at(token, i)) {
      ++i;
      continue;
    }
    std::size_t b = i++;
    while (word_at(token, i) || (i < token.size() && token[i] == '.' && word_at(token, i + 1))) ++i;
    out.push_back({b, i});
  }
  return out;
}

std::string search_form(std::string_view bytes, bool prefix) {
  std::string form = velt::fold_bytes(bytes);
  if (auto z = form.find('\0'); z != std::string::npos) form.resize(z);
  if (prefix && !form.empty()) form.insert(form.begin(), '~');
  return form;
}

bool only_hyphens_between(std::string_view token, const std::vector<Span>& words) {
  for (std::size_t k = 1; k < words.size(); ++k)
    for (std::size_t i = words[k - 1].end; i < words[k].begin; ++i)
      if (token[i] != '-') return false;
  return true;
}

}  // namespace

std::vector<Token> tokenize(std::string_view text, std::uint16_t rules) {
  const bool prefix = rules & velt::kRulePrefix;
  const bool literal = rules & velt::kRuleLiteral;
  std::vector<Token> out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (is_blank(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    std::size_t b = i;
    while (i < text.size() && !is_blank(static_cast<unsigned char>(text[i]))) ++i;
    std::string_view token = text.substr(b, i - b);

    if (literal) {
      out.push_back({search_form(token, prefix), true, token.back() == '.'});
      continue;
    }
    std::vector<Span> words = words_of(token);
    if (words.empty()) continue;
    auto ends_sentence = [&](const Span& w) { return w.end < token.size() && token[w.end] == '.'; };
    const Span whole{words.front().begin, words.back().end};
    const bool keep_whole = (rules & velt::kRuleNoUnpunctuate) ||
                            ((rules & velt::kRuleNoUnhyphen) && only_hyphens_between(token, words));
    if (words.size() > 1 && keep_whole) {
      out.push_back({search_form(token.substr(whole.begin, whole.end - whole.begin), prefix), true,
                     ends_sentence(whole)});
      continue;
    }
    for (std::size_t k = 0; k < words.size(); ++k) {
      const Span& w = words[k];
      out.push_back({search_form(token.substr(w.begin, w.end - w.begin), prefix), true, ends_sentence(w)});
      if (k == 0 && words.size() > 1)
        out.push_back({search_form(token.substr(whole.begin, whole.end - whole.begin), prefix), false, false});
    }
  }
  return out;
}

}  // namespace koru::indexer
