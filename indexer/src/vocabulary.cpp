#include "koru/indexer/vocabulary.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <string_view>
#include <thread>
#include <tuple>

#include "bitmap_postings.h"
#include "chartable.h"
#include "koru/indexer/paged_index.h"
#include "koru/indexer/postings.h"
#include "form_ids.h"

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

namespace {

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

using Targets = std::array<std::vector<std::uint8_t>, velt::kFieldCount>;

// What a shard's words point into: their forms, texts, posting records and
// field postings. Each array is complete before views into it are taken.
struct ShardStorage {
  FormIds ids;
  std::vector<std::uint32_t> texts;
  std::string records;
  std::vector<std::string_view> record_views;
  std::vector<FieldPostings> postings;
};

// The words whose form hashes to one shard, with their postings. Shards
// split the vocabulary by hash, so that each can be built on a thread of its
// own: each walks the whole corpus in text order and takes only its forms.
class Shard {
 public:
  Shard(std::uint32_t number, std::uint32_t count)
      : number_(number), count_(count), store_(std::make_unique<ShardStorage>()) {}

  // Interns this shard's forms and collects their postings; writes the id of
  // each of its forms (tagged with the shard number) into FORM_WORDS, laid
  // out by TEXT_STARTS.
  void collect(const Corpus& corpus, const Targets& targets, const std::vector<std::size_t>& text_starts,
               std::vector<std::uint32_t>& form_words) {
    std::vector<std::uint32_t> local;  // the text's forms' ids; kOther: another shard's
    // About one posting a form of a text: reserved rather than grown by
    // copying.
    postings_.reserve(form_words.size() / count_ + form_words.size() / (8 * count_));
    for (std::uint32_t t = 1; t <= corpus.text_count(); ++t) {
      const Text& text = corpus.texts[t - 1];
      local.assign(text.forms.size(), kOther);
      std::uint32_t* out = form_words.data() + text_starts[t - 1];
      for (std::uint32_t f = 0; f < text.forms.size(); ++f) {
        const std::uint32_t h = text.forms.hash(f);  // form_hash, from the builder
        if ((h >> 24) % count_ != number_) continue;  // low bits place it in the table
        const std::uint32_t id = store_->ids.intern(text.forms[f], h);
        if (id == seen_.size()) {
          seen_.emplace_back();
          postings_count_.push_back(0);
        }
        local[f] = id;
        out[f] = tag(id);
      }
      for (const Word& w : text.words) {
        const std::uint32_t id = local[w.form];
        if (id != kOther) count(targets, t, id, w.field & 127u);
      }
    }
    seen_ = {};
    mixed_ = {};
  }

  // Groups the postings by word and encodes each word's chains, into a few
  // arrays that the words' views point into; then sorts the words by form.
  void finish(std::size_t record_limit) {
    ShardStorage& st = *store_;
    const std::uint32_t n = st.ids.size();
    std::vector<std::size_t> start(n + 1, 0);
    for (std::uint32_t id = 0; id < n; ++id) start[id + 1] = start[id] + postings_count_[id];
    // Each word's texts, in text order, with their fields beside them.
    st.texts.resize(postings_.size());
    std::vector<std::uint8_t> fields(postings_.size());
    {
      std::vector<std::size_t> at(start.begin(), start.end() - 1);
      for (const Posting& p : postings_) {
        st.texts[at[p.id]] = p.text;
        fields[at[p.id]++] = p.field;
      }
    }
    postings_ = {};
    postings_count_ = {};

    // Field by field (mostly one field), texts ascending within each; the
    // records' places are set once the record bytes stop moving.
    std::vector<std::size_t> record_ends;
    std::vector<std::size_t> first_record;  // by field posting
    std::vector<std::size_t> first_posting(n + 1, 0);
    st.records.reserve(st.texts.size() * 2 + n * velt::kPostingHeaderSize);
    words_.resize(n);
    for (std::uint32_t id = 0; id < n; ++id) {
      VocabularyWord& w = words_[id];
      w.form = st.ids.form(id);
      w.hash = velt::word_hash(w.form);
      first_posting[id] = st.postings.size();
      const std::size_t b = start[id], e = start[id + 1];
      if (!std::is_sorted(fields.begin() + static_cast<std::ptrdiff_t>(b),
                          fields.begin() + static_cast<std::ptrdiff_t>(e)))
        sort_by_field(st.texts, fields, b, e);
      for (std::size_t i = b; i != e;) {
        std::size_t j = i;
        while (j != e && fields[j] == fields[i]) ++j;
        FieldPostings& p = st.postings.emplace_back();
        p.field = fields[i];
        p.texts = std::span<const std::uint32_t>(st.texts).subspan(i, j - i);
        first_record.push_back(record_ends.size());
        append_posting_chain(p.texts, record_limit, st.records, record_ends);
        i = j;
      }
    }
    first_posting[n] = st.postings.size();
    first_record.push_back(record_ends.size());
    st.record_views.reserve(record_ends.size());
    for (std::size_t r = 0; r < record_ends.size(); ++r) {
      const std::size_t from = r == 0 ? 0 : record_ends[r - 1];
      st.record_views.push_back(std::string_view(st.records).substr(from, record_ends[r] - from));
    }
    for (std::size_t k = 0; k < st.postings.size(); ++k)
      st.postings[k].records = std::span<const std::string_view>(st.record_views)
                                   .subspan(first_record[k], first_record[k + 1] - first_record[k]);
    for (std::uint32_t id = 0; id < n; ++id)
      words_[id].postings = std::span<const FieldPostings>(st.postings)
                                .subspan(first_posting[id], first_posting[id + 1] - first_posting[id]);

    order_.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) order_[i] = i;
    std::sort(order_.begin(), order_.end(),
              [&](std::uint32_t a, std::uint32_t b) { return words_[a].form < words_[b].form; });
    index_of_.assign(n, Vocabulary::kNoWord);
  }

  // The storage the words' views point into, for the vocabulary to keep.
  std::unique_ptr<ShardStorage> take_storage() { return std::move(store_); }

  std::vector<VocabularyWord>& words() { return words_; }
  const std::vector<std::uint32_t>& order() const { return order_; }  // ids in form order
  std::vector<std::uint32_t>& index_of() { return index_of_; }          // id -> index in the vocabulary

  static constexpr std::uint32_t kShardBits = 2;  // at most 4 shards
  static std::uint32_t tag_shard(std::uint32_t tagged) { return tagged >> (32 - kShardBits); }
  static std::uint32_t tag_id(std::uint32_t tagged) { return tagged & ((1u << (32 - kShardBits)) - 1); }

 private:
  static constexpr std::uint32_t kOther = 0xFFFFFFFF;

  std::uint32_t tag(std::uint32_t id) const {
    if (id >> (32 - kShardBits)) throw IndexError("too many distinct words");
    return number_ << (32 - kShardBits) | id;
  }

  // The first occurrence of a word in a text under a field gives a posting
  // for each field it is indexed under.
  void count(const Targets& targets, std::uint32_t t, std::uint32_t id, std::uint8_t field) {
    LastSeen& s = seen_[id];
    if (s.text == t && s.field == field) return;  // nothing new
    const bool new_text = s.text != t;
    const std::uint8_t previous = s.field;
    s.text = t;
    s.field = field;
    const std::vector<std::uint8_t>& fields = targets[field];
    if (new_text && fields.size() == 1) {
      postings_.push_back({id, t, fields[0]});
      ++postings_count_[id];
      return;
    }
    // Several fields in this text: remember which were counted.
    if (id >= mixed_.size()) mixed_.resize(std::max<std::size_t>(id + 1, 2 * mixed_.size()));
    Mixed& m = mixed_[id];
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
      postings_.push_back({id, t, f});
      ++postings_count_[id];
    }
  }

  // Texts B .. E of one word, stably into field order.
  static void sort_by_field(std::vector<std::uint32_t>& texts, std::vector<std::uint8_t>& fields,
                            std::size_t b, std::size_t e) {
    std::vector<std::pair<std::uint8_t, std::uint32_t>> pairs;
    for (std::size_t i = b; i < e; ++i) pairs.push_back({fields[i], texts[i]});
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (std::size_t i = b; i < e; ++i) std::tie(fields[i], texts[i]) = pairs[i - b];
  }

  std::uint32_t number_, count_;
  std::unique_ptr<ShardStorage> store_;
  std::vector<LastSeen> seen_;                // by id
  std::vector<Mixed> mixed_;                  // by id, grown on demand
  std::vector<Posting> postings_;             // in text order
  std::vector<std::uint32_t> postings_count_;  // by id
  std::vector<VocabularyWord> words_;         // by id
  std::vector<std::uint32_t> order_;
  std::vector<std::uint32_t> index_of_;
};

}  // namespace

Vocabulary Vocabulary::build(const Corpus& corpus, std::size_t record_limit,
                             const MessageSink& message) {
  Targets targets;
  for (int f = 0; f < velt::kFieldCount; ++f)
    targets[static_cast<std::size_t>(f)] = index_fields(corpus.fields, static_cast<std::uint8_t>(f));

  Vocabulary v;
  v.text_starts_.reserve(corpus.texts.size() + 1);
  std::size_t forms = 0;
  for (const Text& text : corpus.texts) {
    v.text_starts_.push_back(forms);
    forms += text.forms.size();
  }
  v.text_starts_.push_back(forms);
  v.form_words_.resize(forms);

  // One shard a processor, four at most: every shard walks the whole
  // corpus, and beyond that the walks cost more than the shards share out.
  // A small corpus is not worth a thread.
  const std::uint32_t shard_count =
      forms > 4096 ? std::clamp(std::thread::hardware_concurrency(), 1u, 1u << Shard::kShardBits) : 1;
  std::vector<Shard> shards;
  for (std::uint32_t k = 0; k < shard_count; ++k) shards.emplace_back(k, shard_count);
  {
    std::vector<std::exception_ptr> errors(shard_count);
    auto build = [&](std::uint32_t k) {
      try {
        shards[k].collect(corpus, targets, v.text_starts_, v.form_words_);
        shards[k].finish(record_limit);
      } catch (...) {
        errors[k] = std::current_exception();
      }
    };
    std::vector<std::jthread> helpers;
    for (std::uint32_t k = 1; k < shard_count; ++k) helpers.emplace_back(build, k);
    build(0);
    helpers.clear();  // joins
    for (const std::exception_ptr& e : errors)
      if (e) std::rethrow_exception(e);
  }

  // Form order across the shards, then numbers within each hash.
  std::array<std::uint32_t, 257> next;
  next.fill(1);  // number 0 with hash 0 would be identifier 0, "no word"
  std::size_t dropped = 0, total = 0;
  for (Shard& s : shards) total += s.words().size();
  v.words_.reserve(total);
  std::vector<std::size_t> at(shard_count, 0);
  for (;;) {
    Shard* first = nullptr;
    for (std::uint32_t k = 0; k < shard_count; ++k) {
      if (at[k] == shards[k].order().size()) continue;
      if (!first || shards[k].words()[shards[k].order()[at[k]]].form <
                        first->words()[first->order()[at[first - shards.data()]]].form)
        first = &shards[k];
    }
    if (!first) break;
    const std::size_t k = static_cast<std::size_t>(first - shards.data());
    const std::uint32_t id = first->order()[at[k]++];
    VocabularyWord& w = first->words()[id];
    std::uint32_t& number = next[w.hash];
    if (number + w.reserved_numbers() > 0xFFFF) {
      ++dropped;
      continue;
    }
    w.number = static_cast<std::uint16_t>(number);
    number += 1 + w.reserved_numbers();
    first->index_of()[id] = static_cast<std::uint32_t>(v.words_.size());
    v.words_.push_back(w);
  }
  for (Shard& s : shards) v.storage_.push_back(std::shared_ptr<const void>(s.take_storage()));
  for (std::uint32_t& tagged : v.form_words_)
    tagged = shards[Shard::tag_shard(tagged)].index_of()[Shard::tag_id(tagged)];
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
