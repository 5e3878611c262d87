// Exported text, title and entry functions: a thin layer over the text
// record, title and entry modules.
#include "entries.h"
#include "guard.h"
#include "result_list.h"
#include "text_record.h"
#include "titles.h"
#include "velt/velt.h"

extern "C" {

// Null on failure, like the loader and the copy below.
VELT_TEXT VELT_text_load(VELT_TEXTBASE /*textbase*/, uint32_t textno, VELT_RESULTLIST list) {
  return velt::guarded(__func__, nullptr, [&] { return velt::text_load(textno, list); });
}

VELT_TEXT VELT_text_loadnext(VELT_TEXT text, int32_t direction) {
  return velt::guarded(__func__, nullptr, [&] { return velt::text_load_next(text, direction); });
}

VELT_TEXT VELT_text_duplicate(VELT_TEXT text) {
  return velt::guarded(__func__, nullptr, [&] { return velt::text_duplicate(text); });
}

// On failure the object is given back: the caller's reference stands.
VELT_TEXT VELT_text_discard(VELT_TEXT text) {
  return velt::guarded(__func__, text, [&] { return velt::text_discard(text); });
}

uint8_t VELT_text_textsaresame(VELT_TEXT a, VELT_TEXT b) {
  return velt::guarded(__func__, 0, [&]() -> uint8_t { return velt::text_same(a, b) ? 1 : 0; });
}

// The caller gets its own copy of the list the text came from. A null text gives the engine's
// empty list, and a failure gives VELT_RESULTLIST_EMPTY.
VELT_RESULTLIST VELT_text_fromsearch(VELT_TEXT text) {
  return velt::guarded(__func__, VELT_RESULTLIST_EMPTY, [&] {
    return text != nullptr ? velt::resultlist_copy(text->list) : velt::kListEmpty;
  });
}

const char* VELT_text_gettitle(VELT_TEXT text) {
  return velt::guarded(__func__, nullptr, [&] { return velt::text_title(text); });
}

// The identifier pointer is taken straight from the text's record; a null text gives null.
void* VELT_text_getid(VELT_TEXT text) {
  return velt::guarded(__func__, nullptr, [&]() -> void* {
    return text != nullptr ? text->record->identifier : nullptr;
  });
}

// A null text counts as having no pages.
int32_t VELT_text_getpagecount(VELT_TEXT text) {
  return velt::guarded(__func__, 0, [&]() -> int32_t {
    return text != nullptr ? velt::record_page_count(text->record) : 0;
  });
}

// Because of the short-circuit, a null text gives 0 without asking the record.
uint8_t VELT_text_page_exists(VELT_TEXT text, int32_t page) {
  return velt::guarded(__func__, 0, [&]() -> uint8_t {
    return text != nullptr && velt::record_page_exists(text->record, page) ? 1 : 0;
  });
}

// Points into the page's own storage through text.get(), not into a copy; a missing page gives
// null.
const char* VELT_text_getrawtext(VELT_TEXT text, int32_t page) {
  return velt::guarded(__func__, nullptr, [&]() -> const char* {
    velt::Page* p = velt::text_page(text, page);
    return p != nullptr ? p->text.get() : nullptr;
  });
}

const char* VELT_text_getrawtext_pageno(VELT_TEXT text, int32_t page, uint32_t* page_number) {
  return velt::guarded(__func__, nullptr, [&]() -> const char* {
    velt::Page* p = velt::text_page(text, page);
    if (p == nullptr) return nullptr;
    // page_number is written only when the page exists; otherwise it is left untouched.
    if (page_number != nullptr) *page_number = p->page_number;
    return p->text.get();
  });
}

// Gives 1 only when list_title succeeds; a failure and a throw both give 0, and VELT_getentry
// below behaves the same way.
uint8_t VELT_gettitle(VELT_RESULTLIST list, int32_t index, char* buffer, int32_t size) {
  return velt::guarded(__func__, 0, [&]() -> uint8_t {
    return velt::list_title(list, index, buffer, size) ? 1 : 0;
  });
}

uint8_t VELT_getentry(VELT_RESULTLIST list, int32_t index, char* buffer, int32_t size) {
  return velt::guarded(__func__, 0, [&]() -> uint8_t {
    return velt::list_entry(list, index, buffer, size) ? 1 : 0;
  });
}

}  // extern "C"
