/*
 * Gathers each form's occurrences text by text as compact entries, spills them to numbered run
 * files sorted into final word order, and merges the runs so a callback gets every form with its
 * texts in text order. add interns the text's forms and appends one entry per distinct form to
 * held_. Once held_ and entries_ reach run_bytes_, write_run sorts them and writes a run. merge
 * runs last: it writes the final run, then repeatedly takes the smallest word across the runs and
 * the forms no word used, handing the callback a WordTexts that reads that word's part from each
 * run.
 */
#include "word_runs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <queue>

#include "chartable.h"
#include "koru/indexer/paged_index.h"
#include "koru/indexer/vocabulary.h"
#include "output_file.h"

namespace koru::indexer {
namespace {

constexpr std::uint32_t kMaxPosition = 0xFFFF;
constexpr std::uint32_t kNone = 0xFFFFFFFF;

// Seven bits per byte, lowest first, with the high bit set on every byte except the last: 300
// becomes 0xAC 0x02.
void put_varint(std::string& out, std::uint32_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

// Copied in the machine's byte order, which is also how merge reads the run headers back.
void put_u32(std::string& out, std::uint32_t v) {
  char b[4];
  std::memcpy(b, &v, 4);
  out.append(b, 4);
}

std::filesystem::path run_path(const std::filesystem::path& folder, std::size_t run) {
  char name[32];
  std::snprintf(name, sizeof name, "run-%06zu", run);
  return folder / name;
}

}  // namespace

// A part is one word's whole block of entries in one run; reading it leaves that run's file at its
// next word header, and a short read throws.
bool WordTexts::load_next_part() {
  if (next_part_ == parts_.size()) return false;
  const Part& p = parts_[next_part_++];
  buffer_.resize(p.size);
  if (p.size > 0 && !p.run->read(buffer_.data(), p.size)) throw IndexError("a spilled run ends within a word");
  bytes_ = buffer_;
  at_ = 0;
  return true;
}

// Reading the parts the callback did not reach keeps every taken run aligned on its next header
// before merge advances it.
void WordTexts::skip_rest() {
  while (load_next_part()) {
  }
}

bool WordTexts::next(WordInText& out) {
  while (at_ == bytes_.size())
    if (!load_next_part()) return false;
  // Takes at most five bytes; a value still continued after them, or cut off at the end of the
  // part, throws.
  auto varint = [&]() -> std::uint32_t {
    std::uint32_t v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      if (at_ == bytes_.size()) break;
      const auto b = static_cast<unsigned char>(bytes_[at_++]);
      v |= static_cast<std::uint32_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return v;
    }
    throw IndexError("a spilled word entry does not decode");
  };
  out.text = varint();
  const std::uint32_t fields = varint();
  if (fields > bytes_.size() - at_) throw IndexError("a spilled word entry does not decode");
  fields_.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                 bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + fields));
  at_ += fields;
  const std::uint32_t count = varint();
  positions_.resize(count);
  std::uint32_t p = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    p += varint();
    positions_[i] = static_cast<std::uint16_t>(p);
  }
  out.fields = fields_;
  out.positions = positions_;
  return true;
}

WordRuns::WordRuns(const FieldSet& fields, std::filesystem::path folder, std::size_t run_bytes)
    : folder_(std::move(folder)), run_bytes_(std::max<std::size_t>(run_bytes, 1)) {
  // Reserved whole, so that growing them never holds an old copy beside a new.
  held_.reserve(run_bytes_ + 4096);
  entries_.reserve(run_bytes_ / sizeof(Entry) + 16);
  // targets_[f] marks every field that a word under field F is indexed under, and by index_fields
  // this always includes field 0.
  for (std::size_t f = 0; f < targets_.size(); ++f)
    for (std::uint8_t target : index_fields(fields, static_cast<std::uint8_t>(f))) targets_[f].set(target);
}

// Final word order is by word hash, then by form bytes; runs are written and merged in this order.
bool WordRuns::before(std::uint32_t a, std::uint32_t b) const {
  if (hash_[a] != hash_[b]) return hash_[a] < hash_[b];
  return ids_.form(a) < ids_.form(b);
}

void WordRuns::add(std::uint32_t t, const Text& text) {
  // Every form gets an id, used or not, as the vocabulary takes every form.
  local_.resize(text.forms.size());
  for (std::uint32_t f = 0; f < text.forms.size(); ++f) {
    const std::uint32_t id = ids_.intern(text.forms[f], text.forms.hash(f));
    // Stamp 0 marks a form that no word has used yet, and merge relies on it to find unused forms,
    // so texts must be numbered from 1.
    if (id == hash_.size()) {
      hash_.push_back(velt::word_hash(text.forms[f]));
      stamp_.push_back(0);
      slot_.push_back(0);
    }
    local_[f] = id;
  }

  // The text's words grouped by form, in order of first occurrence: counted,
  // then placed.
  open_.clear();
  for (const Word& w : text.words) {
    const std::uint32_t id = local_[w.form];
    if (stamp_[id] != t) {
      stamp_[id] = t;
      slot_[id] = static_cast<std::uint32_t>(open_.size());
      open_.push_back({id, {}, 0, 0, false});
    }
    Open& o = open_[slot_[id]];
    o.fields |= targets_[w.field & 127u];
    // Positions above 65535 do not fit in 16 bits and are left out, though their fields are still
    // counted.
    if (w.position <= kMaxPosition) ++o.count;
  }
  std::uint32_t start = 0;
  for (Open& o : open_) {
    o.start = start;
    start += o.count;
    o.count = 0;
  }
  positions_.resize(start);
  for (const Word& w : text.words) {
    if (w.position > kMaxPosition) continue;
    Open& o = open_[slot_[local_[w.form]]];
    const auto p = static_cast<std::uint16_t>(w.position);
    // A position not above the one before means the positions are out of order or repeated, and
    // only then are they sorted and deduplicated: 3, 7, 7 becomes 3, 7, written as gaps 3 and 4.
    if (o.count > 0 && positions_[o.start + o.count - 1] >= p) o.unordered = true;
    positions_[o.start + o.count++] = p;
  }

  for (Open& o : open_) {
    const auto b = positions_.begin() + o.start;
    auto e = b + o.count;
    if (o.unordered) {
      std::sort(b, e);
      e = std::unique(b, e);
    }
    put_varint(held_, t);
    put_varint(held_, static_cast<std::uint32_t>(o.fields.count()));
    // An entry holds the text, the field count, the field numbers in ascending order, the position
    // count and the position gaps; a form with no storable position gets a count of 0.
    for (std::size_t f = o.fields._Find_first(); f < o.fields.size(); f = o.fields._Find_next(f))
      held_.push_back(static_cast<char>(f));
    put_varint(held_, static_cast<std::uint32_t>(e - b));
    std::uint16_t previous = 0;
    for (auto it = b; it != e; ++it) {
      put_varint(held_, static_cast<std::uint32_t>(*it - previous));
      previous = *it;
    }

    entries_.push_back({o.id, static_cast<std::uint32_t>(held_.size())});
  }
  if (held_.size() + entries_.size() * sizeof(Entry) >= run_bytes_) write_run();
}

void WordRuns::write_run() {
  if (entries_.empty()) return;
  // Each word's entries together, words in final order, texts in text order
  // within a word (a stable placement of entries gathered in text order).
  std::vector<std::uint32_t> words;  // distinct ids of the run
  std::vector<std::uint32_t> first_of(ids_.size(), kNone);  // id -> its index in words
  std::vector<std::uint32_t> bytes_of;
  std::uint32_t end = 0;
  for (const Entry& e : entries_) {
    std::uint32_t& k = first_of[e.id];
    if (k == kNone) {
      k = static_cast<std::uint32_t>(words.size());
      words.push_back(e.id);
      bytes_of.push_back(0);
    }
    // An entry's bytes run from the previous entry's end to its own, so these sums give each
    // word's total for its header.
    bytes_of[k] += e.end - end;
    end = e.end;
  }
  std::vector<std::uint32_t> order(words.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return before(words[a], words[b]); });
  // Entries by word in final order (a counting sort, stable in text order),
  // copied from where they were gathered straight to the run file.
  std::vector<std::uint32_t> rank(words.size());
  for (std::uint32_t r = 0; r < order.size(); ++r) rank[order[r]] = r;
  std::vector<std::uint32_t> start(words.size() + 1, 0);
  // This counting sort by word rank keeps entries in gathering order, which is text order, within
  // each word. For A in text 1, B in text 1 and A in text 2, with B before A, the run holds B then
  // A's two entries.
  for (const Entry& e : entries_) ++start[rank[first_of[e.id]] + 1];
  for (std::size_t r = 0; r < words.size(); ++r) start[r + 1] += start[r];
  std::vector<std::uint32_t> placed(entries_.size());  // entry indexes by word, then text
  {
    std::vector<std::uint32_t> at(start.begin(), start.end() - 1);
    for (std::uint32_t i = 0; i < entries_.size(); ++i) placed[at[rank[first_of[entries_[i].id]]]++] = i;
  }

  OutputFile run(run_path(folder_, runs_));
  std::string header;
  for (std::uint32_t r = 0; r < order.size(); ++r) {
    const std::uint32_t k = order[r];
    header.clear();
    // Each word header is its id and the byte length of its entries, four bytes each, and an id
    // appears at most once in a run.
    put_u32(header, words[k]);
    put_u32(header, bytes_of[k]);
    run.append(header);
    for (std::uint32_t j = start[r]; j < start[r + 1]; ++j) {
      const std::uint32_t i = placed[j];
      const std::uint32_t from = i == 0 ? 0 : entries_[i - 1].end;
      run.append(std::string_view(held_).substr(from, entries_[i].end - from));
    }
  }
  run.close();
  held_.clear();
  entries_.clear();
  ++runs_;
}

void WordRuns::merge(const Take& take) {
  // The entries still held make up the last run, so every occurrence is on disk before reading
  // starts.
  write_run();
  // What gathering took is not needed again.
  std::string().swap(held_);
  std::vector<Entry>().swap(entries_);
  std::vector<Open>().swap(open_);
  std::vector<std::uint16_t>().swap(positions_);

  struct Reader {
    std::unique_ptr<InputFile> file;
    std::uint32_t id = 0, size = 0;
  };
  std::vector<Reader> readers(runs_);
  auto advance = [&](std::size_t r) -> bool {
    unsigned char head[8];
    if (!readers[r].file->read(head, sizeof head)) return false;
    std::memcpy(&readers[r].id, head, 4);
    std::memcpy(&readers[r].size, head + 4, 4);
    if (readers[r].id >= ids_.size()) throw IndexError("a spilled run names an unknown word");
    return true;
  };
  // The smallest word on top; of equal words the earlier run, whose texts
  // come first.
  auto later = [&](std::size_t a, std::size_t b) {
    if (readers[a].id != readers[b].id) return before(readers[b].id, readers[a].id);
    return a > b;
  };
  std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> heap(later);
  // The runs' read buffers share what a run took to gather.
  const std::size_t buffer_bytes = std::clamp<std::size_t>(run_bytes_ / std::max<std::size_t>(runs_, 1), 4096,
                                                           std::size_t{256} << 10);
  for (std::size_t r = 0; r < runs_; ++r) {
    readers[r].file = std::make_unique<InputFile>(run_path(folder_, r), buffer_bytes);
    if (advance(r)) heap.push(r);
  }

  // Forms no word of any text uses are in no run, yet belong to the
  // dictionary as the vocabulary has them: merged in from a list of their own.
  std::vector<std::uint32_t> unused;
  // A form with stamp 0 is in no run, so its id never ties with a run's, and since both lists
  // share one order they merge with a single comparison.
  for (std::uint32_t id = 0; id < ids_.size(); ++id)
    if (stamp_[id] == 0) unused.push_back(id);
  std::sort(unused.begin(), unused.end(), [&](std::uint32_t a, std::uint32_t b) { return before(a, b); });
  std::size_t next_unused = 0;

  WordTexts texts;
  std::vector<std::size_t> taken;
  while (!heap.empty() || next_unused < unused.size()) {
    // The WordTexts is reset every round; an unused form is passed with no parts, so its next
    // returns false at once.
    texts.parts_.clear();
    texts.next_part_ = 0;
    texts.bytes_ = {};
    texts.at_ = 0;
    if (next_unused < unused.size() && (heap.empty() || before(unused[next_unused], readers[heap.top()].id))) {
      const std::uint32_t id = unused[next_unused++];
      take(ids_.form(id), hash_[id], texts);
      continue;
    }
    const std::uint32_t id = readers[heap.top()].id;
    taken.clear();
    // Every run holding this word is popped together, and because ties favour the earlier run, the
    // parts arrive in run order and so in text order.
    while (!heap.empty() && readers[heap.top()].id == id) {
      const std::size_t r = heap.top();
      heap.pop();
      taken.push_back(r);
      texts.parts_.push_back({readers[r].file.get(), readers[r].size});
    }
    take(ids_.form(id), hash_[id], texts);
    texts.skip_rest();
    for (std::size_t r : taken)
      if (advance(r)) heap.push(r);
  }
}

}  // namespace koru::indexer
