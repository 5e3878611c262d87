#include "koru/indexer/tokenizer.h"

#include "chartable.h"
#include "definition.h"

namespace koru::indexer {
namespace {

// The character table as flat byte tables, built once: a token costs a few
// lookups a byte.
struct Tables {
  bool blank[256];
  bool word[256];
  unsigned char fold[256];

  Tables() {
    for (unsigned c = 0; c < 256; ++c) {
      const auto b = static_cast<unsigned char>(c);
      word[c] = velt::is_word_char(b);
      // Bytes that end a token as they end a query term; 160 is the no-break
      // space, which a quoted query uses inside a term and the text as a blank.
      blank[c] = (c < 33 && !word[c]) || c == 127 || c == 160 || c == '(' || c == ')' || c == '^';
      fold[c] = velt::char_fold(b);
    }
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

TokenReader::TokenReader(std::string_view text, std::uint16_t rules)
    : text_(text), prefix_(rules & velt::kRulePrefix), literal_(rules & velt::kRuleLiteral), rules_(rules) {}

// The search form of SPAN of the token: folded, ended by a folded 0 byte,
// "~" in front in PREFIX fields.
TokenView TokenReader::emit(Span span, bool new_position, bool ends_sentence) {
  const Tables& t = tables();
  form_.clear();
  if (prefix_) form_.push_back('~');
  for (std::size_t i = span.begin; i < span.end; ++i) {
    const unsigned char f = t.fold[static_cast<unsigned char>(token_[i])];
    if (f == 0) break;
    form_.push_back(static_cast<char>(f));
  }
  if (prefix_ && form_.size() == 1) form_.clear();
  return {form_, new_position, ends_sentence};
}

bool TokenReader::next(TokenView& out) {
  const Tables& t = tables();
  for (;;) {
    // The words of the current token: the first, the whole token at its
    // position, then the others.
    if (whole_next_) {
      whole_next_ = false;
      out = emit({words_.front().begin, words_.back().end}, false, false);
      return true;
    }
    if (next_word_ < words_.size()) {
      const Span w = words_[next_word_];
      out = emit(w, true, ends_sentence(w));
      whole_next_ = next_word_ == 0 && words_.size() > 1;
      ++next_word_;
      return true;
    }

    // The next blank-delimited token.
    while (at_ < text_.size() && t.blank[static_cast<unsigned char>(text_[at_])]) ++at_;
    if (at_ == text_.size()) return false;
    const std::size_t b = at_;
    while (at_ < text_.size() && !t.blank[static_cast<unsigned char>(text_[at_])]) ++at_;
    token_ = text_.substr(b, at_ - b);
    words_.clear();
    next_word_ = 0;
    if (literal_) {
      out = emit({0, token_.size()}, true, token_.back() == '.');
      return true;
    }

    // Its words: runs of word characters, a '.' between two of them included.
    auto word_at = [&](std::size_t i) { return i < token_.size() && t.word[static_cast<unsigned char>(token_[i])]; };
    for (std::size_t i = 0; i < token_.size();) {
      if (!word_at(i)) {
        ++i;
        continue;
      }
      const std::size_t w = i++;
      while (word_at(i) || (i < token_.size() && token_[i] == '.' && word_at(i + 1))) ++i;
      words_.push_back({w, i});
    }
    if (words_.size() < 2) continue;
    auto only_hyphens = [&] {
      for (std::size_t k = 1; k < words_.size(); ++k)
        for (std::size_t i = words_[k - 1].end; i < words_[k].begin; ++i)
          if (token_[i] != '-') return false;
      return true;
    };
    if ((rules_ & velt::kRuleNoUnpunctuate) || ((rules_ & velt::kRuleNoUnhyphen) && only_hyphens())) {
      // Kept whole only.
      const Span whole{words_.front().begin, words_.back().end};
      words_.clear();
      out = emit(whole, true, ends_sentence(whole));
      return true;
    }
  }
}

std::vector<Token> tokenize(std::string_view text, std::uint16_t rules) {
  std::vector<Token> out;
  TokenReader reader(text, rules);
  TokenView t;
  while (reader.next(t)) out.push_back({std::string(t.form), t.new_position, t.ends_sentence});
  return out;
}

}  // namespace koru::indexer
