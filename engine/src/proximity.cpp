#include "proximity.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "chartable.h"
#include "coding.h"
#include "definition.h"
#include "dict_pages.h"
#include "files.h"
#include "occurrences.h"
#include "report.h"
#include "spill.h"
#include "wildcard.h"

namespace velt {
namespace {

constexpr std::size_t kUnitHeadBytes = 16384;
constexpr std::size_t kUnitWindow = 16384;
// Texts whose unit data starts are kept, from text 1 on.
constexpr std::uint32_t kMaxKeptStarts = 1u << 24;
constexpr std::uint32_t kGroupTexts = 32;
constexpr std::uint32_t kProgressGroups = 16;
constexpr std::uint32_t kMaxUnitLimit = 64;
constexpr std::uint32_t kFieldBits = 0x7F0000;
constexpr std::uint32_t kUnlimited = 0xFFFFFFFFu;

constexpr unsigned char kUnitLong = 0;
constexpr unsigned char kUnitEmpty = 254;
constexpr unsigned char kUnitFieldMark = 255;

bool is_word_node(const QueryNode* n) {
  return n != nullptr && (node_is_word(n->type) || n->type == kNodeAmpersand);
}

// A word of the index set of UNIT_FIELD is searchable in TEST_FIELD too.
bool in_field(std::uint8_t unit_field, std::uint8_t test_field) {
  if (test_field == 0 || unit_field == test_field) return true;
  const IndexSet* also = field_index_set(unit_field);
  return also != nullptr && ((*also)[test_field / 8] >> (test_field % 8) & 1) != 0;
}

// The unit head table and data file of one unit. Texts are asked for in
// ascending order, so the reader goes on from where the last text ended
// when the next one lies ahead in the same group, and starts at the group
// otherwise.
class UnitFile {
 public:
  explicit UnitFile(std::uint32_t unit)
      : head_(unit == kUnitParagraph ? kCompParagHead : kCompSentenceHead),
        data_(unit == kUnitParagraph ? kCompParag : kCompSentence),
        data_component_(unit == kUnitParagraph ? kCompParag : kCompSentence) {
    const UnitHeads& heads =
        unit_heads(unit == kUnitParagraph ? kCompParagHead : kCompSentenceHead, head_.fd(),
                   data_.fd(), kUnitHeadBytes);
    if (!heads.ok) return;
    table_ = heads.table;
    data_size_ = heads.data_size;
    starts_ = heads.text_starts;
    ok_ = true;
  }

  bool ok() const { return ok_; }
  std::uint32_t data_key() const { return component_key(data_component_, 0); }

  // The unit data of text T into VIEW, which shows it in place while the
  // reader holds it whole and else copies it to SPARE; VIEW stays good
  // until the next call. False when it cannot be read whole.
  bool units_of(std::uint32_t t, std::vector<unsigned char>& spare,
                std::span<const unsigned char>& view) {
    // Opened at the first text asked for: a test whose words are never
    // close enough reads no units at all.
    if (!in_) in_ = std::make_unique<FileWindow>(data_.fd(), 0, data_size_, kUnitWindow);
    const std::uint32_t group = t / kGroupTexts;
    std::uint64_t start = 0;
    std::uint32_t first = 1;
    if (group > 0) {
      const std::size_t at = 3 * static_cast<std::size_t>(group - 1);
      if (at + 3 > table_.size()) return false;
      start = decode_u24(&table_[at]);
      first = group * kGroupTexts;
    }
    if (t == 0 || start > data_size_) return false;
    // A text whose start a walk found before is read from there.
    const std::uint64_t known = t < starts_->size() ? (*starts_)[t] : 0;
    if (known != 0 && next_text_ != t && known - 1 <= data_size_) {
      in_->restart(known - 1, data_size_ - (known - 1));
      next_text_ = t;
    }
    if (next_text_ < first || next_text_ > t) {
      in_->restart(start, data_size_ - start);
      next_text_ = first;
    }
    const std::uint32_t from = next_text_;
    next_text_ = 0;  // until this read succeeds, the next one starts at its group
    if (t >= starts_->size() && t < kMaxKeptStarts) starts_->resize(std::size_t{t} + 1, 0);
    for (std::uint32_t k = from; k <= t; ++k) {
      if (k < starts_->size() && (*starts_)[k] == 0) (*starts_)[k] = in_->position() + 1;
      std::uint32_t length = 0;
      if (!read_length(length)) return false;
      if (k < t) {
        if (!in_->skip(length)) return false;
        continue;
      }
      std::size_t held = 0;
      const unsigned char* p = in_->held(held);
      if (length <= held) {
        view = {p, length};
        in_->consume(length);
      } else {
        spare.resize(length);
        if (!in_->read(spare.data(), length)) return false;
        view = spare;
      }
      next_text_ = t + 1;
      return true;
    }
    return false;
  }

 private:
  // A text's data length: 1..255, or 0 and a u16 (not 0).
  bool read_length(std::uint32_t& length) {
    std::size_t held = 0;
    const unsigned char* p = in_->held(held);
    if (held >= 3) {
      length = p[0] != 0 ? p[0] : decode_u16(p + 1);
      in_->consume(p[0] != 0 ? 1 : 3);
      return length != 0;
    }
    unsigned char b[2];
    if (!in_->read(b, 1)) return false;
    length = b[0];
    if (length != 0) return true;
    if (!in_->read(b, 2)) return false;
    length = decode_u16(b);
    return length != 0;
  }

  ComponentFile head_, data_;
  int data_component_;
  std::span<const unsigned char> table_;  // held until the next start-up
  std::vector<std::uint64_t>* starts_ = nullptr;  // held with the table
  std::uint64_t data_size_ = 0;
  std::unique_ptr<FileWindow> in_;
  std::uint32_t next_text_ = 0;  // the text the reader stands at; 0: none
  bool ok_ = false;
};

// Whether some position of FIRST and some of SECOND lie within the limits
// when every field counts. For each position the best partner is the
// closest earlier position of the other side (both the word distance and
// the unit count grow with the gap): the pairs a merge of the two lists
// meets. Of a run of the longer list's positions between two of the
// shorter's, only the first (with the shorter's position before it) and
// the last (with the one after it) can make a better pair than the rest,
// so runs are passed over by galloping. Only pairs within the word distance
// have their units looked up: UNIT_OF gives the index of the unit that
// holds a position, asked for positions in ascending order, each at most
// once.
template <class UnitOf>
bool close_pairs_pass(std::span<const std::uint16_t> first, std::span<const std::uint16_t> second,
                      const ProximityLimits& limits, UnitOf&& unit_of) {
  struct Seen {
    bool any = false;
    bool has_unit = false;
    std::uint32_t pos = 0;
    std::size_t unit = 0;
  };
  auto near = [&](Seen& lower, Seen& here) {
    if (!lower.any || here.pos - lower.pos > limits.words) return false;
    if (!lower.has_unit) lower = {true, true, lower.pos, unit_of(lower.pos)};
    here.unit = unit_of(here.pos);
    here.has_unit = true;
    return here.unit - lower.unit <= limits.units;
  };
  const bool short_first = first.size() <= second.size();
  const std::span<const std::uint16_t> s = short_first ? first : second;
  const std::span<const std::uint16_t> l = short_first ? second : first;
  // The merge takes the first side first on a tie, but an ordered test the
  // second, so that the first side's earlier position is still the one it
  // is measured from; an ordered test pairs only a first side's position
  // with a later second side's.
  const bool first_on_tie = !limits.ordered;
  auto l_before = [&](std::uint32_t v, std::uint32_t x) {
    return short_first == first_on_tie ? v < x : v <= x;
  };
  const bool pair_at_s = !(limits.ordered && short_first);
  const bool pair_at_l = !(limits.ordered && !short_first);

  Seen last_s, last_l;
  std::size_t j = 0;
  for (const std::uint16_t x : s) {
    if (j < l.size() && l_before(l[j], x)) {
      Seen run_first{true, false, l[j], 0};
      if (pair_at_l && near(last_s, run_first)) return true;
      // The first of L not before X, by galloping from J.
      std::size_t lo = j, hi = j + 1, step = 1;  // l[lo] is before X
      while (hi < l.size() && l_before(l[hi], x)) {
        lo = hi;
        step *= 2;
        hi = lo + step;
      }
      hi = std::min(hi, l.size());
      for (std::size_t a = lo + 1; a < hi;) {
        const std::size_t mid = a + (hi - a) / 2;
        if (l_before(l[mid], x)) a = mid + 1;
        else hi = mid;
      }
      last_l = hi - 1 == j ? run_first : Seen{true, false, l[hi - 1], 0};
      j = hi;
    }
    Seen here{true, false, x, 0};
    if (pair_at_s && near(last_l, here)) return true;
    last_s = here;
  }
  if (j < l.size()) {
    Seen run_first{true, false, l[j], 0};
    if (pair_at_l && near(last_s, run_first)) return true;
  }
  return false;
}

// One side of a test: a word or the list of a wildcard word.
struct Side {
  explicit Side(const QueryNode& node)
      : list(node.type == kNodeWildcard || node.type == kNodeAmpersand) {
    if (list) ids = identifier_list(node);
    else if (node.value != 0) ids.push_back(node.value);
  }
  ~Side() {
    bitmap_free(texts);
    if (streams_ready) {
      stream_free(&a);
      stream_free(&b);
    }
  }
  Side(const Side&) = delete;
  Side& operator=(const Side&) = delete;

  std::size_t list_count() const { return list ? ids.size() : 0; }

  // The texts in which the side's words occur in the field of the test.
  Bitmap* field_texts(std::uint8_t field) const {
    if (list || field == 0) return bitmap_duplicate(texts);
    return dict_lookup(ids[0]);
  }

  bool list;
  std::vector<std::uint32_t> ids;
  std::vector<OccurrenceSpan> spans;
  Bitmap* texts = nullptr;  // all-field texts (a word) or merged texts (a list)
  SpillStream a, b;
  SpillStream* merged = nullptr;
  bool streams_ready = false;
};

// Union of the texts of every identifier of a list in its field.
Bitmap* list_texts(const Side& side) {
  Bitmap* result = nullptr;
  for (std::uint32_t id : side.ids) result = bitmap_or(result, dict_lookup(id));
  return result;
}

// Merges a list side's words; CANDIDATES restricts them and is replaced by
// the merged texts. False when nothing was merged.
bool merge_side(Side& side, int location_fd, Bitmap*& candidates) {
  if (!stream_init(&side.a)) return false;
  if (!stream_init(&side.b)) {
    stream_free(&side.a);
    return false;
  }
  side.streams_ready = true;
  Bitmap* merged = nullptr;
  const bool ok = merge_occurrences(side.ids, side.spans, location_fd, candidates, &side.a,
                                    &side.b, &side.merged, &merged);
  bitmap_free(candidates);
  candidates = nullptr;
  if (!ok) return false;
  // The stream the last pass read from is done with: its buffers go back
  // for the other side's merge.
  SpillStream* spare = side.merged == &side.a ? &side.b : &side.a;
  stream_free(spare);
  side.texts = merged;
  candidates = bitmap_duplicate(merged);
  return true;
}

void report_count(const char* format, std::size_t a, std::size_t b) {
  char text[96];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(a), static_cast<unsigned>(b),
                static_cast<unsigned>(a * b));
  report_progress(text);
}

std::unique_ptr<OccurrenceCursor> cursor_of(Side& side, int location_fd) {
  std::unique_ptr<EntrySource> source;
  if (side.list) {
    source = std::make_unique<StreamSource>(side.merged);
  } else {
    source = std::make_unique<WindowSource>(
        location_fd, static_cast<std::uint64_t>(side.spans[0].start), side.spans[0].size);
  }
  Bitmap* texts = side.texts;
  side.texts = nullptr;  // the cursor owns them now
  return std::make_unique<OccurrenceCursor>(std::move(source), texts);
}

}  // namespace

ProximityLimits proximity_limits(std::uint32_t unit, std::uint32_t n, std::uint32_t direction) {
  ProximityLimits l;
  l.unit = unit;
  l.ordered = direction == kFirstBefore || direction == kSecondBefore;
  l.swapped = direction == kSecondBefore;
  switch (unit) {
    case kUnitWord:
      // Both words in one sentence, at most n positions apart; n = 0 also
      // means neighbours, and the distance is held below 64.
      l.units = 0;
      l.words = n == 0 ? 1 : std::min(n + 1, kMaxUnitLimit) - 1;
      break;
    case kUnitSentence:
    case kUnitParagraph:
      l.units = std::min(n, kMaxUnitLimit);
      l.words = kUnlimited;
      break;
    default:
      l.valid = false;
      break;
  }
  return l;
}

bool decode_units(const std::vector<unsigned char>& data, std::vector<TextUnit>& units) {
  units.clear();
  if (data.empty()) return false;
  units.reserve(data.size());  // at most one unit a byte, and the last one
  std::uint8_t field = data[0];
  std::uint32_t pos = 0;
  for (std::size_t i = 1; i < data.size();) {
    const unsigned char b = data[i++];
    std::uint32_t length = b;
    if (b == kUnitFieldMark) {
      if (i >= data.size()) return false;
      field = data[i++];
      continue;
    }
    if (b == kUnitEmpty) {
      length = 0;
    } else if (b == kUnitLong) {
      if (i + 2 > data.size()) return false;
      length = decode_u16(&data[i]);
      i += 2;
      if (length == 0) return false;
    }
    units.push_back({pos, pos + length, field});
    pos += length;
  }
  units.push_back({pos, kUnlimited, field});
  return true;
}

namespace {

bool has_zero_byte(std::uint64_t w) {
  return ((w - 0x0101010101010101u) & ~w & 0x8080808080808080u) != 0;
}

}  // namespace

LazyUnits::LazyUnits(std::span<const unsigned char> data)
    : data_(data), broken_(data.empty()) {
  end_ = next_end();
}

bool LazyUnits::finish() {
  if (done_) return !broken_;
  const std::size_t n = data_.size();
  while (i_ < n) {
    // Plain unit lengths (1 to 254) need no look: eight bytes at a time
    // are passed over while none of them is 0 or 255.
    while (n - i_ >= 8) {
      std::uint64_t w = 0;
      std::memcpy(&w, &data_[i_], 8);
      if (has_zero_byte(w) || has_zero_byte(~w)) break;
      i_ += 8;
    }
    if (i_ >= n) break;
    const unsigned char b = data_[i_++];
    if (b == kUnitFieldMark) {
      if (i_ >= n) return false;
      ++i_;
    } else if (b == kUnitLong) {
      if (i_ + 2 > n || decode_u16(&data_[i_]) == 0) return false;
      i_ += 2;
    }
  }
  return !broken_;
}

void LazyUnits::pass_to(std::uint32_t p) {
  const std::size_t n = data_.size();
  while (end_ <= p) {
    // Eight plain lengths (1 to 253) at a time while all eight units end
    // at or before P; worth a look only while P lies well ahead.
    while (p - end_ >= 64 && n - i_ >= 8) {
      std::uint64_t w = 0;
      std::memcpy(&w, &data_[i_], 8);
      if (has_zero_byte(w) || has_zero_byte(~w) || has_zero_byte(w ^ 0xFEFEFEFEFEFEFEFEu)) break;
      const std::uint64_t pairs = (w & 0x00FF00FF00FF00FFu) + ((w >> 8) & 0x00FF00FF00FF00FFu);
      const auto sum = static_cast<std::uint32_t>((pairs * 0x0001000100010001u) >> 48);
      if (end_ + sum > p) break;
      i_ += 8;
      index_ += 8;
      pos_ += sum;
      end_ = pos_;
    }
    ++index_;
    end_ = next_end();
  }
}

std::uint32_t LazyUnits::next_end() {
  const std::size_t n = data_.size();
  while (i_ < n) {
    const unsigned char b = data_[i_++];
    if (b == kUnitFieldMark) {
      if (i_ >= n) return stop(true);
      ++i_;
      continue;
    }
    std::uint32_t length = b;
    if (b == kUnitEmpty) {
      length = 0;
    } else if (b == kUnitLong) {
      if (i_ + 2 > n) return stop(true);
      length = decode_u16(&data_[i_]);
      i_ += 2;
      if (length == 0) return stop(true);
    }
    pos_ += length;
    return pos_;
  }
  return stop(false);
}

std::uint32_t LazyUnits::stop(bool damaged) {
  broken_ = broken_ || damaged;
  done_ = true;
  return kUnlimited;
}

bool positions_pass(std::span<const std::uint16_t> first, std::span<const std::uint16_t> second,
                    const std::vector<TextUnit>& units, const ProximityLimits& limits,
                    std::uint8_t field) {
  if (units.empty()) return false;
  struct Seen {
    bool any = false;
    std::uint32_t pos = 0;
    std::size_t unit = 0;
  };
  // For each position, the closest earlier position of the other side is
  // the best partner: both the word distance and the unit count grow with
  // the gap. Positions come in ascending order, so their unit is found by
  // walking the units along with them (the last unit has no end).
  std::size_t u = 0;
  bool unit_in_field = in_field(units[0].field, field);
  auto near = [&](const Seen& lower, std::uint32_t p, std::size_t unit) {
    return lower.any && p - lower.pos <= limits.words && unit - lower.unit <= limits.units;
  };
  Seen last_first, last_second;
  std::size_t i = 0, j = 0;
  while (i < first.size() || j < second.size()) {
    // On a tie an ordered test takes the second side first, so that the
    // first side's earlier position is still the one it is measured from.
    const bool take_first =
        j == second.size() ||
        (i < first.size() && (limits.ordered ? first[i] < second[j] : first[i] <= second[j]));
    const std::uint32_t p = take_first ? first[i++] : second[j++];
    if (units[u].end <= p) {
      while (u + 1 < units.size() && units[u].end <= p) ++u;
      unit_in_field = in_field(units[u].field, field);
    }
    if (!unit_in_field) continue;
    if (take_first) {
      if (!limits.ordered && near(last_second, p, u)) return true;
      last_first = {true, p, u};
    } else {
      if (near(last_first, p, u)) return true;
      last_second = {true, p, u};
    }
  }
  return false;
}

Bitmap* occurrence_eval(QueryNode& node, const TermList* /*terms*/, bool proximity) {
  Bitmap* result = bitmap_new();
  ProximityLimits limits;  // single-word mode: paragraphs, no limits
  QueryNode* first_node = &node;
  QueryNode* second_node = &node;
  if (proximity) {
    QueryNode* op = node.next;
    if (op == nullptr || op->type != kNodeProximity || !is_word_node(op->next)) return result;
    const std::uint32_t spec = op->value;
    const std::uint32_t stored = proximity_distance(spec);
    const std::uint32_t n = stored > 0 ? stored - 1 : 0;
    limits = proximity_limits(proximity_unit(spec), n, proximity_direction(spec));
    if (!limits.valid) return result;
    // From here on the node list carries the number as written.
    if (limits.unit != kUnitWord) op->value = (spec & ~0x7FFu) | n;
    second_node = op->next;
    if (limits.swapped) std::swap(first_node, second_node);
  }

  auto second = std::make_unique<Side>(*second_node);
  auto first = proximity ? std::make_unique<Side>(*first_node) : nullptr;
  std::vector<Side*> sides{second.get()};
  if (first) sides.push_back(first.get());
  bool any_list = false;
  for (Side* s : sides) {
    if (s->ids.empty()) return result;
    any_list = any_list || s->list;
  }
  if (any_list && !spill_open()) return result;

  UnitFile unit_file(limits.unit);
  ComponentFile address(kCompAddress), location(kCompLocation);
  AddressIndex index(address.fd(), location.fd());
  if (!unit_file.ok() || !index.ok()) return result;
  for (Side* s : sides) {
    s->spans = index.find(s->ids);
    if (s->list) continue;
    if (s->spans[0].start < 0) {
      // Every word of the dictionary has its occurrences.
      report_damage(kDamageRecord, component_key(kCompAddress, 0));
      return result;
    }
    s->texts = dict_lookup(s->ids[0] & ~kFieldBits);
    if (s->texts == nullptr) return result;
  }
  const auto field = static_cast<std::uint8_t>((second->ids[0] & kFieldBits) >> kWordFieldShift);

  // Lists are merged into one occurrence list each.
  Bitmap* merged = kBitmapIgnored;
  if (!proximity && second->list) {
    report_count("merging  %u words", second->ids.size(), 0);
    if (!merge_side(*second, location.fd(), merged)) return result;
  } else if (any_list) {
    report_count("merging  %u * %u = %u combinations",
                 first->list ? first->ids.size() : 1, second->list ? second->ids.size() : 1);
    Side* one = first->list_count() > second->list_count() ? first.get() : second.get();
    Side* other = one == first.get() ? second.get() : first.get();
    merged = other->list ? list_texts(*other) : bitmap_duplicate(other->texts);
    if (!merge_side(*one, location.fd(), merged)) return result;
    if (other->list) {
      // The first list may give up its older chunks to the spill file.
      spill_set_donor(one->merged);
      const bool ok = merge_side(*other, location.fd(), merged);
      spill_set_donor(nullptr);
      if (!ok) return result;
    }
  }

  report_progress("proximity checking");
  Bitmap* candidates = bitmap_and(second->field_texts(field), merged);
  if (first) candidates = bitmap_and(candidates, first->field_texts(field));
  std::unique_ptr<OccurrenceCursor> second_cursor = cursor_of(*second, location.fd());
  std::unique_ptr<OccurrenceCursor> first_cursor =
      first ? cursor_of(*first, location.fd()) : nullptr;

  const std::int32_t total = bitmap_count(candidates);
  const std::vector<std::uint32_t> texts = bitmap_members(candidates);
  second_cursor->expect_seeks(texts.size());
  if (first_cursor) first_cursor->expect_seeks(texts.size());
  std::uint32_t progress_block = 0;
  std::vector<unsigned char> data;
  std::vector<TextUnit> units;
  for (std::size_t done = 0; done < texts.size(); ++done) {
    const std::uint32_t t = texts[done];
    const std::uint32_t block = t / (kGroupTexts * kProgressGroups);
    if (block != progress_block) {
      progress_block = block;
      report_percent(static_cast<std::uint32_t>(done), static_cast<std::uint32_t>(total));
      if (break_requested()) break;
    }
    const OccurrenceCursor::Seek s2 = second_cursor->seek(t);
    const OccurrenceCursor::Seek s1 = first_cursor ? first_cursor->seek(t) : s2;
    if (s1 == OccurrenceCursor::Seek::kBroken || s2 == OccurrenceCursor::Seek::kBroken) {
      report_damage(kDamageRecord, component_key(kCompLocation, 0));
      break;
    }
    if (s1 != OccurrenceCursor::Seek::kFound || s2 != OccurrenceCursor::Seek::kFound) continue;
    const auto p2 = second_cursor->positions();
    const auto p1 = first_cursor ? first_cursor->positions() : p2;
    if (field == 0) {
      // Every field counts. A text's units are read only when two of its
      // positions are close enough in words, and decoded only as far as
      // the pairs looked at reach.
      std::optional<LazyUnits> lazy;
      bool read = true;
      auto load = [&] {
        std::span<const unsigned char> view;
        read = unit_file.units_of(t, data, view);
        lazy.emplace(read ? view : std::span<const unsigned char>());  // failed: see below
      };
      // Without a word distance every text's units are read, so that
      // damaged unit data ends the test wherever it lies.
      if (limits.words == kUnlimited) load();
      const bool pass = close_pairs_pass(p1, p2, limits, [&](std::uint32_t p) {
        if (!lazy) load();
        return lazy->unit_of(p);
      });
      if (lazy && !(read && lazy->finish())) {
        report_damage(kDamageRecord, unit_file.data_key());
        break;
      }
      if (pass) bitmap_set(result, t);
      continue;
    }
    // Without two positions close enough in words, the units cannot help:
    // they are read only for texts that pass this first.
    if (limits.words != kUnlimited &&
        !close_pairs_pass(p1, p2, limits, [](std::uint32_t) { return std::size_t{0}; }))
      continue;
    std::span<const unsigned char> view;
    const bool read = unit_file.units_of(t, data, view);
    if (read && view.data() != data.data()) data.assign(view.begin(), view.end());
    if (!read || !decode_units(data, units)) {
      report_damage(kDamageRecord, unit_file.data_key());
      break;
    }
    if (positions_pass(p1, p2, units, limits, field)) bitmap_set(result, t);
  }
  bitmap_free(candidates);
  return result;
}

}  // namespace velt
