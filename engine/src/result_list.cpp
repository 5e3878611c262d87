#include "result_list.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bit_count.h"
#include "startup.h"

namespace velt {
namespace {

// Lists are found by a linear scan: an application holds few at a time.
constexpr std::size_t kSlotsPerBlock = 100;
using Block = std::array<ResultSlot, kSlotsPerBlock>;

struct Table {
  std::vector<std::unique_ptr<Block>> blocks;  // in chain order; a slot never moves
  // The last block to empty, kept (all its slots free) for the next one
  // needed: a program that makes and destroys one list at a time would
  // otherwise make a block anew for every list.
  std::unique_ptr<Block> spare;
  std::int32_t last_handle = 0;  // never reset, so that no handle is issued twice
  TextReferenceFn duplicate = nullptr;
  TextReferenceFn discard = nullptr;
};
Table g_table;

VELT_TEXT text_duplicate(VELT_TEXT t) {
  return t != nullptr && g_table.duplicate != nullptr ? g_table.duplicate(t) : t;
}
void text_discard(VELT_TEXT t) {
  if (t != nullptr && g_table.discard != nullptr) g_table.discard(t);
}

ResultSlot* free_slot() {
  for (auto& block : g_table.blocks)
    for (ResultSlot& s : *block)
      if (s.handle == 0) return &s;
  g_table.blocks.push_back(g_table.spare ? std::move(g_table.spare) : std::make_unique<Block>());
  return &g_table.blocks.back()->front();
}

void drop_empty_blocks() {
  auto& blocks = g_table.blocks;
  for (std::size_t i = 0; i < blocks.size();) {
    if (!std::all_of(blocks[i]->begin(), blocks[i]->end(),
                     [](const ResultSlot& s) { return s.handle == 0; })) {
      ++i;
      continue;
    }
    if (!g_table.spare) g_table.spare = std::move(blocks[i]);
    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// Empties the slot and gives back what it held. Releasing that afterwards may
// discard a parent text, which destroys the text's own list: the table must
// be consistent by then.
ResultSlot vacate(ResultSlot* s) {
  ResultSlot taken = *s;
  *s = ResultSlot{};
  return taken;
}

void release(const ResultSlot& taken) {
  bitmap_free(taken.bitmap);
  contents_free(taken.contents);
  text_discard(taken.parent);
}

Bitmap* fresh_copy(Bitmap* b) {
  Bitmap* copy = bitmap_new();
  bitmap_copy(copy, b);
  return copy;
}

// A bitmap about to change in place must not be one another holder sees.
Bitmap* unshared(Bitmap* b) {
  if (b->references <= 1) return b;
  Bitmap* copy = fresh_copy(b);
  bitmap_free(b);
  return copy;
}

// The N-th member (0-based) in ascending order, counting bytes a chunk at a
// time rather than stepping member by member.
std::uint32_t nth_member(const Bitmap* b, std::uint32_t n) {
  const std::size_t bytes = std::size_t{2} * b->words;
  for (std::size_t i = 0; i < b->chunks.size(); ++i) {
    ChunkPtr p(b->chunks[i]);
    if (!p) continue;
    for (std::size_t j = 0; j < bytes; ++j) {
      unsigned v = p.get()[j];
      if (i == 0 && j == 0) v &= ~1u;  // bit 0 never stands for a text
      const unsigned members = bits_in(v);
      if (n >= members) {
        n -= members;
        continue;
      }
      for (; n > 0; --n) v &= v - 1;  // drop the lower members
      return static_cast<std::uint32_t>(i * kChunkBits + j * 8 +
                                        static_cast<unsigned>(std::countr_zero(v)));
    }
  }
  return 0;
}

using SetOp = Bitmap* (*)(Bitmap*, Bitmap*);

// The body of AND, OR and NOT over two lists. With CONSUME, P's bitmap is
// changed in place (after unsharing) and both slots are given up.
std::int32_t resultlist_combine(SetOp f, std::int32_t p, std::int32_t q, bool consume,
                                bool keep_q_terms) {
  ResultSlot* ps = resultlist_find(p);
  ResultSlot* qs = resultlist_find(q);
  if (ps == nullptr || qs == nullptr) return kListEmpty;
  const bool same = ps == qs;
  // A list combined with itself brings its terms once.
  ContentsList* contents =
      contents_merge(ps->contents, keep_q_terms && !same ? qs->contents : nullptr);
  if (!consume)
    return resultlist_register(ps->textbase, f(fresh_copy(ps->bitmap), fresh_copy(qs->bitmap)),
                               contents);
  ResultSlot pt = vacate(ps);
  ResultSlot qt = same ? ResultSlot{} : vacate(qs);
  Bitmap* a = unshared(pt.bitmap);
  // One list combined with itself: the second operand is a copy, since the
  // combination releases it.
  Bitmap* b = same ? fresh_copy(a) : unshared(qt.bitmap);
  pt.bitmap = qt.bitmap = nullptr;  // handed to f
  const std::int32_t h = resultlist_register(pt.textbase, f(a, b), contents);
  drop_empty_blocks();
  release(pt);
  release(qt);
  return h;
}

std::int32_t given_back(std::int32_t h, bool consume) {
  return consume ? h : resultlist_copy(h);
}

// A consuming operation has been given both lists: whichever is not the
// result is gone afterwards, also when the result is a special list.
std::int32_t consumed(std::int32_t result, std::int32_t p, std::int32_t q, bool consume) {
  if (consume) {
    if (p != result) resultlist_destroy(p);
    if (q != result) resultlist_destroy(q);
  }
  return result;
}

}  // namespace

void resultlist_set_text_references(TextReferenceFn duplicate, TextReferenceFn discard) {
  g_table.duplicate = duplicate;
  g_table.discard = discard;
}

std::int32_t resultlist_register(std::int32_t textbase, Bitmap* b, ContentsList* c) {
  std::int32_t special = kListEmpty;
  if (b == kBitmapIgnored) special = kListNeutral;
  if (b == kBitmapFailed) special = kListCancelled;
  if (bitmap_is_special(b) || bitmap_count(b) == 0 || g_table.last_handle == INT32_MAX) {
    bitmap_free(b);
    contents_free(c);
    return special;
  }
  // Shutdown destroys the lists of its textbase; there are none before this.
  startup_set_lists_release(&resultlist_destroy_textbase);
  ResultSlot* s = free_slot();
  s->textbase = textbase;
  s->bitmap = b;
  s->contents = c;
  s->parent = nullptr;
  s->handle = ++g_table.last_handle;
  return s->handle;
}

ResultSlot* resultlist_find(std::int32_t h) {
  if (list_is_special(h)) return nullptr;
  for (auto& block : g_table.blocks)
    for (ResultSlot& s : *block)
      if (s.handle == h) return &s;
  return nullptr;
}

std::int32_t resultlist_count(std::int32_t h) {
  ResultSlot* s = resultlist_find(h);
  return s != nullptr ? bitmap_count(s->bitmap) : 0;
}

std::uint32_t resultlist_textno(std::int32_t h, std::int32_t n) {
  ResultSlot* s = resultlist_find(h);
  if (s == nullptr || n < 0) return 0;
  return nth_member(s->bitmap, static_cast<std::uint32_t>(n));
}

std::int32_t resultlist_copy(std::int32_t h) {
  if (list_is_special(h)) return h;
  ResultSlot* s = resultlist_find(h);
  if (s == nullptr) return kListNeutral;
  const VELT_TEXT parent = s->parent;
  const std::int32_t copy = resultlist_register(s->textbase, bitmap_addref(s->bitmap),
                                                contents_merge(s->contents, nullptr));
  resultlist_set_parent(copy, parent);
  return copy;
}

std::int32_t resultlist_and(std::int32_t p, std::int32_t q, bool consume) {
  std::int32_t r;
  if (p == kListCancelled || q == kListCancelled)
    r = kListCancelled;
  else if (p == kListEmpty || q == kListEmpty)
    r = kListEmpty;
  else if (p == kListNeutral)
    r = given_back(q, consume);
  else if (q == kListNeutral)
    r = given_back(p, consume);
  else
    r = resultlist_combine(bitmap_and, p, q, consume, true);
  return consumed(r, p, q, consume);
}

std::int32_t resultlist_or(std::int32_t p, std::int32_t q, bool consume) {
  std::int32_t r;
  if (p == kListCancelled || q == kListCancelled)
    r = kListCancelled;
  else if (list_is_special(p))
    r = given_back(q, consume);
  else if (list_is_special(q))
    r = given_back(p, consume);
  else
    r = resultlist_combine(bitmap_or, p, q, consume, true);
  return consumed(r, p, q, consume);
}

std::int32_t resultlist_not(std::int32_t p, std::int32_t q, bool consume) {
  // A cancelled list counts as a list here: it has no slot, so against a real
  // list the difference finds nothing.
  std::int32_t r;
  if (p == kListEmpty || p == kListNeutral)
    r = p;
  else if (q == kListEmpty || q == kListNeutral)
    r = given_back(p, consume);
  else
    r = resultlist_combine(bitmap_minus, p, q, consume, false);
  return consumed(r, p, q, consume);
}

bool resultlist_same(std::int32_t p, std::int32_t q) {
  if (p == kListCancelled) return q == kListCancelled;
  if (p == kListEmpty || p == kListNeutral) return q == p;
  if (list_is_special(q)) return false;
  return resultlist_to_bitmap(p) == resultlist_to_bitmap(q);
}

VELT_TEXT resultlist_set_parent(std::int32_t h, VELT_TEXT text) {
  ResultSlot* s = resultlist_find(h);
  if (s == nullptr) return nullptr;
  // The new reference is taken before the old one goes, so that setting the
  // same text again cannot free it in between.
  const VELT_TEXT old = s->parent;
  s->parent = text_duplicate(text);
  text_discard(old);
  return text;
}

VELT_TEXT resultlist_get_parent(std::int32_t h) {
  ResultSlot* s = resultlist_find(h);
  return s != nullptr ? text_duplicate(s->parent) : nullptr;
}

void resultlist_modify_context(std::int32_t h, std::uint8_t from, std::uint8_t to,
                               const char* prefix) {
  if (to >= kFieldMaskBits) return;
  ResultSlot* s = resultlist_find(h);
  if (s == nullptr || s->contents == nullptr) return;
  const std::string_view pre = prefix != nullptr ? prefix : "";
  for (QueryNode* t = s->contents->terms; t != nullptr; t = t->next) {
    if (t->field != from || (t->type != kNodeWord && t->type != kNodeWildcard)) continue;
    t->field = to;
    contents_set_field(*s->contents, to);
    if (pre.empty()) continue;
    const std::string word = node_text(*t);
    if (word.size() + pre.size() >= 255) continue;
    // The old word goes only once the new one is in place.
    QueryNode renamed;
    if (!node_set_text(renamed, std::string(pre) + word)) continue;
    if (t->text != 0) handle_free(t->text);
    t->text = renamed.text;
  }
}

bool resultlist_destroy(std::int32_t h) {
  ResultSlot* s = resultlist_find(h);
  if (s == nullptr) return false;
  const ResultSlot taken = vacate(s);
  drop_empty_blocks();
  release(taken);
  return true;
}

void resultlist_destroy_textbase(std::int32_t k) {
  std::vector<std::int32_t> doomed;
  for (auto& block : g_table.blocks)
    for (const ResultSlot& s : *block)
      if (s.handle != 0 && s.textbase == k) doomed.push_back(s.handle);
  // By handle, since each destruction may destroy further lists.
  for (std::int32_t h : doomed) resultlist_destroy(h);
}

ContentsList* resultlist_contents(std::int32_t h) {
  ResultSlot* s = resultlist_find(h);
  return s != nullptr ? s->contents : nullptr;
}

Bitmap* resultlist_to_bitmap(std::int32_t h) {
  if (h == kListNeutral) return kBitmapIgnored;
  if (h == kListCancelled) return kBitmapFailed;
  ResultSlot* s = resultlist_find(h);
  return s != nullptr ? s->bitmap : nullptr;
}

std::int32_t bitmap_to_resultlist(std::int32_t p, Bitmap* b, std::int32_t k) {
  ResultSlot* s = resultlist_find(p);
  if (s == nullptr) return resultlist_register(k, b, nullptr);
  return resultlist_register(s->textbase, b, contents_merge(s->contents, nullptr));
}

std::int32_t bitmap_or_resultlist(Bitmap* b, std::int32_t q, std::int32_t r) {
  Bitmap* qb = resultlist_to_bitmap(q);
  // Q keeps its texts: its members are added from a copy.
  b = bitmap_or(b, bitmap_is_special(qb) ? qb : fresh_copy(qb));
  const ResultSlot* from = resultlist_find(q);
  if (from == nullptr) from = resultlist_find(r);
  if (from == nullptr) return resultlist_register(kTextbaseHandle, b, nullptr);
  return resultlist_register(from->textbase, b, contents_merge(from->contents, nullptr));
}

Bitmap* resultlist_or_bitmap(std::int32_t p, Bitmap* b) {
  ResultSlot* s = resultlist_find(p);
  if (s == nullptr) return b;
  // A special B adds nothing and is never released; the list's own bitmap
  // is not the caller's to release either.
  if (bitmap_is_special(b) || b == s->bitmap) return s->bitmap;
  s->bitmap = bitmap_or(s->bitmap, b);
  return s->bitmap;
}

std::size_t resultlist_block_count() { return g_table.blocks.size(); }

}  // namespace velt
