// Result lists: a search registers its set of texts (a bitmap) with the
// query's terms (a contents list) in one process-wide table and hands out a
// 32-bit handle for them. Every later step (counting, walking, combining,
// loading texts, marking hits, saving) goes through the handle.
//
// Handles are issued from 1 upward and never reused while the process runs;
// 0, -1 and -2 are the special lists below and never name a slot. A handle
// that names no slot is stale: operations on it find nothing.
//
// Ownership: a slot holds one reference to its bitmap (copies share it), owns
// its contents list, and holds one reference to its parent text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bitmap.h"
#include "contents_list.h"
#include "velt/velt.h"

namespace velt {

constexpr std::int32_t kListEmpty = 0;       // nothing found
constexpr std::int32_t kListNeutral = -1;    // no restriction: identity of AND and OR
constexpr std::int32_t kListCancelled = -2;  // cancelled search; propagates through AND, OR

constexpr bool list_is_special(std::int32_t h) {
  return h == kListEmpty || h == kListNeutral || h == kListCancelled;
}

struct ResultSlot {
  std::int32_t handle = 0;  // 0: free slot
  std::int32_t textbase = 0;
  VELT_TEXT parent = nullptr;
  Bitmap* bitmap = nullptr;
  ContentsList* contents = nullptr;
};

// Parent texts are counted by the text module, which installs its reference
// functions here before it hands out its first text. Until then a parent is
// kept as a plain pointer: the caller must keep it alive while it is set.
using TextReferenceFn = VELT_TEXT (*)(VELT_TEXT);
void resultlist_set_text_references(TextReferenceFn duplicate, TextReferenceFn discard);

// Registers bitmap B (taken over) with contents C (taken over) for textbase
// K and returns the new handle. A special B gives the matching special list
// and a B without members the empty list; C is freed in those cases.
std::int32_t resultlist_register(std::int32_t textbase, Bitmap* b, ContentsList* c);

// The slot of handle H, or null for special and stale handles. Valid until
// the table next changes (a registration or destruction).
ResultSlot* resultlist_find(std::int32_t h);

std::int32_t resultlist_count(std::int32_t h);
// Text number at 0-based position N in ascending order; 0 when none.
std::uint32_t resultlist_textno(std::int32_t h, std::int32_t n);

// A new list sharing H's bitmap, with its own copy of the contents and the
// same parent; special handles come back unchanged, a stale one as neutral.
std::int32_t resultlist_copy(std::int32_t h);

// P AND Q, P OR Q, P without Q. With CONSUME both arguments are given up:
// they are destroyed or reused for the result.
std::int32_t resultlist_and(std::int32_t p, std::int32_t q, bool consume);
std::int32_t resultlist_or(std::int32_t p, std::int32_t q, bool consume);
std::int32_t resultlist_not(std::int32_t p, std::int32_t q, bool consume);

// True when P and Q are the same special value or share one bitmap.
bool resultlist_same(std::int32_t p, std::int32_t q);

// Replaces the parent (the slot takes a reference to TEXT); returns TEXT,
// or null for a stale handle.
VELT_TEXT resultlist_set_parent(std::int32_t h, VELT_TEXT text);
// A new reference to the parent, or null.
VELT_TEXT resultlist_get_parent(std::int32_t h);

// Moves the word terms of field FROM to field TO, with PREFIX (or null) put
// before their words. A TO of 128 or more names no field: nothing changes.
void resultlist_modify_context(std::int32_t h, std::uint8_t from, std::uint8_t to,
                               const char* prefix);

// True when H named a list, which is now gone.
bool resultlist_destroy(std::int32_t h);
// Destroys every list of textbase K.
void resultlist_destroy_textbase(std::int32_t k);

ContentsList* resultlist_contents(std::int32_t h);
// The list's own bitmap (the list keeps it); the special bitmap of a special
// list; null for a stale handle.
Bitmap* resultlist_to_bitmap(std::int32_t h);

// A new list holding B (taken over) with P's textbase and a copy of its
// contents, or textbase K and no contents when P is not a real list.
std::int32_t bitmap_to_resultlist(std::int32_t p, Bitmap* b, std::int32_t k);
// A new list holding B (taken over) plus Q's texts; textbase and contents
// from Q, else from R, else the engine's textbase and no contents.
std::int32_t bitmap_or_resultlist(Bitmap* b, std::int32_t q, std::int32_t r);
// Adds B's members to P's bitmap in place (lists sharing it see them too),
// releases B and returns P's bitmap; B itself when P is not a real list.
Bitmap* resultlist_or_bitmap(std::int32_t p, Bitmap* b);

// Blocks of the table currently allocated, for diagnostics and tests.
std::size_t resultlist_block_count();

}  // namespace velt
