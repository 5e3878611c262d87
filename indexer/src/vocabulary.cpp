#include "koru/indexer/vocabulary.h"

#include <algorithm>
#include <array>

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

// The fields a word of FIELD is indexed under, ascending: any field (0), its
// own field and the fields its INDEX key lists.
std::vector<std::uint8_t> index_fields(const FieldSet& fields, std::uint8_t field) {
  FieldMask m;
  m.set(0);
  if (field != 0 && fields.defined(field)) {
    m.set(field);
    m |= fields.field(field).also_index;
  }
  std::vector<std::uint8_t> out;
  for (std::size_t f = 0; f < m.size(); ++f)
    if (m.test(f)) out.push_back(static_cast<std::uint8_t>(f));
  return out;
}

// Gives every distinct form an id, in order of first occurrence. Open
// addressing, at most half full. The forms are copied end to end into one
// buffer: comparing against them then stays in a small, dense block rather
// than in the corpus's texts scattered over memory.
class FormIds {
 public:
  FormIds() : slots_(1024, Slot{0, kEmpty}) {}

  // The id of FORM; a new form gets the next id.
  std::uint32_t intern(std::string_view form) {
    const std::uint32_t h = hash(form);
    std::size_t i = h & (slots_.size() - 1);
    for (; slots_[i].id != kEmpty; i = (i + 1) & (slots_.size() - 1))
      if (slots_[i].hash == h && this->form(slots_[i].id) == form) return slots_[i].id;
    const auto id = static_cast<std::uint32_t>(starts_.size());
    starts_.push_back(bytes_.size());
    bytes_ += form;
    if (2 * starts_.size() > slots_.size()) {
      grow();
      for (i = h & (slots_.size() - 1); slots_[i].id != kEmpty; i = (i + 1) & (slots_.size() - 1)) {
      }
    }
    slots_[i] = {h, id};
    return id;
  }

  std::uint32_t size() const { return static_cast<std::uint32_t>(starts_.size()); }
  std::string_view form(std::uint32_t id) const {
    const std::size_t end = id + 1 < starts_.size() ? starts_[id + 1] : bytes_.size();
    return std::string_view(bytes_).substr(starts_[id], end - starts_[id]);
  }

 private:
  struct Slot {
    std::uint32_t hash, id;
  };
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;

  static std::uint32_t hash(std::string_view s) {
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
  }

  void grow() {
    std::vector<Slot> old(slots_.size() * 2, Slot{0, kEmpty});
    old.swap(slots_);
    for (const Slot& s : old) {
      if (s.id == kEmpty) continue;
      std::size_t i = s.hash & (slots_.size() - 1);
      while (slots_[i].id != kEmpty) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_;
  std::string bytes_;                // every form, end to end
  std::vector<std::size_t> starts_;  // by id
};

// Where a word was last counted, by id, so that a repeated word costs one
// comparison.
struct LastSeen {
  std::uint32_t text = 0;  // 0: not yet counted
  std::uint8_t field = 0;  // the field of its last occurrence there
};

// A text a word is found in under a field; collected in text order.
struct Posting {
  std::uint32_t id, text;
  std::uint8_t field;
};

// The fields a word was counted under in its last text, for words found in
// one text under several fields (the slot keeps only the last field).
struct Mixed {
  std::uint32_t text = 0;
  FieldMask fields;
};

}  // namespace

Vocabulary Vocabulary::build(const Corpus& corpus, std::size_t record_limit,
                             const MessageSink& message) {
  std::array<std::vector<std::uint8_t>, velt::kFieldCount> targets;
  for (int f = 0; f < velt::kFieldCount; ++f)
    targets[static_cast<std::size_t>(f)] = index_fields(corpus.fields, static_cast<std::uint8_t>(f));

  // One pass over the corpus: every text's forms are interned to ids (kept
  // for the later writers); the first occurrence of a word in a text under a
  // field gives a posting.
  Vocabulary v;
  FormIds ids;
  std::vector<Posting> postings;
  std::vector<std::uint32_t> count;  // postings by id
  std::vector<LastSeen> seen;        // by id
  std::vector<Mixed> mixed;          // by id, grown on demand
  std::size_t occurrences = 0, forms = 0;
  for (const Text& text : corpus.texts) {
    occurrences += text.words.size();
    forms += text.forms.size();
  }
  v.form_words_.reserve(forms);
  // Mostly one posting an occurrence at most: reserved, not grown by copying
  // (pages never written are never taken).
  postings.reserve(std::min(occurrences, 2 * forms));
  v.text_starts_.reserve(corpus.texts.size() + 1);
  for (std::uint32_t t = 1; t <= corpus.text_count(); ++t) {
    const Text& text = corpus.texts[t - 1];
    const std::size_t local = v.form_words_.size();
    v.text_starts_.push_back(local);
    for (std::uint32_t f = 0; f < text.forms.size(); ++f) {
      const std::uint32_t id = ids.intern(text.forms[f]);
      if (id == count.size()) {
        count.push_back(0);
        seen.emplace_back();
      }
      v.form_words_.push_back(id);
    }
    const std::uint32_t* id_of = v.form_words_.data() + local;
    for (const Word& w : text.words) {
      const std::uint32_t id = id_of[w.form];
      LastSeen& s = seen[id];
      const std::uint8_t field = w.field & 127u;
      if (s.text == t && s.field == field) continue;  // nothing new
      const bool new_text = s.text != t;
      const std::uint8_t previous = s.field;
      s.text = t;
      s.field = field;
      const std::vector<std::uint8_t>& fields = targets[field];
      if (new_text && fields.size() == 1) {
        postings.push_back({id, t, fields[0]});
        ++count[id];
        continue;
      }
      // Several fields in this text: remember which were counted.
      if (id >= mixed.size()) mixed.resize(std::max<std::size_t>(id + 1, 2 * mixed.size()));
      Mixed& m = mixed[id];
      if (m.text != t) {
        m.text = t;
        m.fields.reset();
        // Until now the word stood in this text under one field only.
        if (!new_text)
          for (std::uint8_t f : targets[previous]) m.fields.set(f);
      }
      for (std::uint8_t f : fields) {
        if (m.fields.test(f)) continue;
        m.fields.set(f);
        postings.push_back({id, t, f});
        ++count[id];
      }
    }
  }
  v.text_starts_.push_back(v.form_words_.size());
  seen = {};
  mixed = {};

  // Postings grouped by word, still in text order within each word.
  const std::uint32_t n = ids.size();
  std::vector<std::size_t> start(n + 1, 0);
  for (std::uint32_t id = 0; id < n; ++id) start[id + 1] = start[id] + count[id];
  std::vector<std::pair<std::uint8_t, std::uint32_t>> grouped(postings.size());  // field, text
  {
    std::vector<std::size_t> at(start.begin(), start.end() - 1);
    for (const Posting& p : postings) grouped[at[p.id]++] = {p.field, p.text};
  }
  postings = {};
  count = {};

  std::vector<VocabularyWord> words(n);
  for (std::uint32_t id = 0; id < n; ++id) {
    VocabularyWord& w = words[id];
    w.form = ids.form(id);
    w.hash = velt::word_hash(w.form);
    const auto b = grouped.begin() + static_cast<std::ptrdiff_t>(start[id]);
    const auto e = grouped.begin() + static_cast<std::ptrdiff_t>(start[id + 1]);
    // Field order, texts ascending within each field (mostly one field).
    const auto by_field = [](const auto& x, const auto& y) { return x.first < y.first; };
    if (!std::is_sorted(b, e, by_field)) std::stable_sort(b, e, by_field);
    for (auto i = b; i != e;) {
      auto j = i;
      while (j != e && j->first == i->first) ++j;
      FieldPostings& p = w.postings.emplace_back();
      p.field = i->first;
      p.texts.reserve(static_cast<std::size_t>(j - i));
      for (auto k = i; k != j; ++k) p.texts.push_back(k->second);
      p.records = encode_posting_chain(p.texts, record_limit);
      i = j;
    }
  }
  grouped = {};

  // Form order, then numbers within each hash; ids become indexes of words_.
  std::vector<std::uint32_t> order(n);
  for (std::uint32_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return ids.form(a) < ids.form(b); });
  std::array<std::uint32_t, 257> next;
  next.fill(1);  // number 0 with hash 0 would be identifier 0, "no word"
  std::size_t dropped = 0;
  std::vector<std::uint32_t> index_of(n, kNoWord);
  v.words_.reserve(n);
  for (std::uint32_t id : order) {
    VocabularyWord& w = words[id];
    std::uint32_t& number = next[w.hash];
    if (number + w.reserved_numbers() > 0xFFFF) {
      ++dropped;
      continue;
    }
    w.number = static_cast<std::uint16_t>(number);
    number += 1 + w.reserved_numbers();
    index_of[id] = static_cast<std::uint32_t>(v.words_.size());
    v.words_.push_back(std::move(w));
  }
  for (std::uint32_t& id : v.form_words_) id = index_of[id];
  if (dropped && message)
    message(std::to_string(dropped) + " words left out of the dictionary: too many words of one hash");
  return v;
}

std::span<const std::uint32_t> Vocabulary::form_indexes(std::uint32_t t) const {
  if (t == 0 || t >= text_starts_.size()) return {};
  return std::span<const std::uint32_t>(form_words_)
      .subspan(text_starts_[t - 1], text_starts_[t] - text_starts_[t - 1]);
}

const VocabularyWord* Vocabulary::find(std::string_view form) const {
  auto it = std::lower_bound(words_.begin(), words_.end(), form,
                             [](const VocabularyWord& w, std::string_view f) { return w.form < f; });
  return (it != words_.end() && it->form == form) ? &*it : nullptr;
}

}  // namespace koru::indexer
