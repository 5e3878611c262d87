#include "koru/indexer/vocabulary.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "chartable.h"
#include "koru/indexer/postings.h"

namespace koru::indexer {

std::uint32_t VocabularyWord::key(std::uint8_t field, std::uint32_t i) const {
  return velt::word_identifier(hash, field, static_cast<std::uint16_t>(number + i));
}

std::uint32_t VocabularyWord::reserved_numbers() const {
  std::size_t longest = 1;
  for (const FieldPostings& p : postings) longest = std::max(longest, p.records.size());
  return static_cast<std::uint32_t>(longest - 1);
}

bool VocabularyWord::occurs_in(std::uint8_t field) const {
  for (const FieldPostings& p : postings)
    if (p.field == field) return true;
  return false;
}

namespace {

// The fields a word of FIELD is indexed under: any field (0), its own field
// and the fields its INDEX key lists.
FieldMask index_fields(const FieldSet& fields, std::uint8_t field) {
  FieldMask m;
  m.set(0);
  if (field != 0 && fields.defined(field)) {
    m.set(field);
    m |= fields.field(field).also_index;
  }
  return m;
}

}  // namespace

Vocabulary Vocabulary::build(const Corpus& corpus, std::size_t record_limit,
                             const MessageSink& message) {
  std::unordered_map<std::string, std::map<std::uint8_t, std::vector<std::uint32_t>>> seen;
  std::array<FieldMask, velt::kFieldCount> masks;
  for (int f = 0; f < velt::kFieldCount; ++f)
    masks[static_cast<std::size_t>(f)] = index_fields(corpus.fields, static_cast<std::uint8_t>(f));

  for (std::uint32_t t = 1; t <= corpus.text_count(); ++t) {
    for (const Word& w : corpus.texts[t - 1].words) {
      auto& per_field = seen[w.form];
      const FieldMask& m = masks[w.field & 127u];
      for (std::size_t f = 0; f < m.size(); ++f) {
        if (!m.test(f)) continue;
        auto& texts = per_field[static_cast<std::uint8_t>(f)];
        if (texts.empty() || texts.back() != t) texts.push_back(t);
      }
    }
  }

  Vocabulary v;
  v.words_.reserve(seen.size());
  for (auto& [form, per_field] : seen) {
    VocabularyWord w;
    w.form = form;
    w.hash = velt::word_hash(form);
    for (auto& [field, texts] : per_field) {
      FieldPostings p{field, std::move(texts), {}};
      p.records = encode_posting_chain(p.texts, record_limit);
      w.postings.push_back(std::move(p));
    }
    v.words_.push_back(std::move(w));
  }
  std::sort(v.words_.begin(), v.words_.end(),
            [](const VocabularyWord& a, const VocabularyWord& b) { return a.form < b.form; });

  std::array<std::uint32_t, 257> next;
  next.fill(1);  // number 0 with hash 0 would be identifier 0, "no word"
  std::size_t dropped = 0;
  std::erase_if(v.words_, [&](VocabularyWord& w) {
    std::uint32_t& n = next[w.hash];
    if (n + w.reserved_numbers() > 0xFFFF) {
      ++dropped;
      return true;
    }
    w.number = static_cast<std::uint16_t>(n);
    n += 1 + w.reserved_numbers();
    return false;
  });
  if (dropped && message)
    message(std::to_string(dropped) + " words left out of the dictionary: too many words of one hash");
  return v;
}

const VocabularyWord* Vocabulary::find(std::string_view form) const {
  auto it = std::lower_bound(words_.begin(), words_.end(), form,
                             [](const VocabularyWord& w, std::string_view f) { return w.form < f; });
  return (it != words_.end() && it->form == form) ? &*it : nullptr;
}

}  // namespace koru::indexer
