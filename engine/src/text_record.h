// Text records: a loaded text as a chain of pages. A text is cut into pages
// only before a '>' (so a page never splits a markup tag), each page below
// 64 KB; pages load on demand in chain order and stay linked until the
// record is freed. Of all open texts at most two page texts are held in
// memory: a two-entry residency table parks the least recently touched
// page's bytes in the scratch file and brings them back from there, not
// from the (slow) text file.
//
// The text object is what callers hold: a reference-counted record with its
// own copy of the result list it was loaded from.
#pragma once

#include <cstdint>
#include <memory>

#include "scratch_store.h"
#include "velt/velt.h"

struct VELT_context_s;

namespace velt {

struct Page;
using Context = ::VELT_context_s;

constexpr std::int64_t kNoPage = -1;

// Where a page starts: its byte location in text file FILE (kNoPage: there
// is no such page), and the page once loaded.
struct PageLink {
  Page* page = nullptr;
  std::int64_t location = kNoPage;
  std::int32_t file = 0;
};

enum PageFlag : std::uint8_t { kPageMarked = 1, kPageInitialised = 2 };

struct Page {
  std::unique_ptr<char[]> text;  // LENGTH bytes and a NUL; none while parked
  std::uint16_t length = 0;
  ScratchDescriptor scratch = 0;  // parked copy of the bytes and NUL, or 0
  std::int64_t location = 0;
  std::uint32_t page_number = 0;  // nothing sets it
  PageLink next;
  std::uint8_t flags = 0;
  Context* context = nullptr;  // the page's hits
};

constexpr std::size_t kTitleBuffer = 128;

struct TextRecord {
  std::uint32_t text_number = 0;
  char title[kTitleBuffer] = {};
  bool title_read = false;  // the title is looked up on first request
  PageLink first;
  void* identifier = nullptr;
};

// A record for text T with page 0 loaded, or null when the text file cannot
// be read or holds no text T (error 1 in that case).
TextRecord* record_load(std::uint32_t t);
// Frees the record with all its pages, their parked copies and contexts.
void record_free(TextRecord* record);

// The page LINK leads to, loaded or brought back from the scratch file and
// touched in the residency table, which keeps the page just before it in
// memory. Null when LINK names no page. Bytes that cannot be read give an
// empty last page.
Page* page_load(PageLink& link);

std::int32_t record_page_count(TextRecord* record);
bool record_page_exists(TextRecord* record, std::int32_t n);

// Page texts held in memory, for tests and diagnostics.
int resident_page_count();

}  // namespace velt

struct VELT_text_s {
  std::int32_t list = 0;  // the object's own copy of its result list
  velt::TextRecord* record = nullptr;
  std::uint32_t references = 1;
};

namespace velt {

VELT_TEXT text_load(std::uint32_t t, std::int32_t list);
VELT_TEXT text_load_next(VELT_TEXT text, std::int32_t direction);
VELT_TEXT text_duplicate(VELT_TEXT text);
VELT_TEXT text_discard(VELT_TEXT text);
bool text_same(VELT_TEXT a, VELT_TEXT b);
// The record's title buffer, filled from the title file on first request.
const char* text_title(VELT_TEXT text);

// Page N of the text (0-based), with the hits of the object's list marked
// in it; null when there is no such page.
Page* text_page(VELT_TEXT text, std::int32_t n);

}  // namespace velt
