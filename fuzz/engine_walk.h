// What the engine targets do with a result list: walk its texts, titles and
// entries, load texts and read every page with its hits marked, step through
// the contexts, and keep and load it again as a saved list.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "velt/velt.h"

namespace koru::fuzz {

inline void walk_context(VELT_CONTEXT context) {
  if (context == nullptr) return;
  std::uint16_t position = 0, start = 0, end = 0;
  // Each run starts at or after the position asked for and ends after its
  // start, so the walk ends.
  for (int steps = 0; steps < 100000 && VELT_context_next_highlight(context, position, &start, &end); ++steps) {
    if (start < position || end <= start) std::abort();
    if (end == 0xFFFF) break;
    position = end;
  }
  VELT_context_free(context);
}

inline void walk_text(VELT_TEXT text) {
  if (text == nullptr) return;
  VELT_text_gettitle(text);
  const std::int32_t pages = VELT_text_getpagecount(text);
  for (std::int32_t page = 0; page <= pages && page < 16; ++page) {
    std::uint32_t number = 0;
    if (VELT_text_getrawtext_pageno(text, page, &number) != nullptr) walk_context(VELT_text_getcontext(text, page));
  }
}

// Visits at most LIMIT texts of LIST.
inline void walk_list(VELT_RESULTLIST list, std::int32_t limit = 4) {
  const std::int32_t count = VELT_countresults(list);
  char buffer[512];
  std::uint32_t previous = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint32_t textno = VELT_gettextno(list, i);
    if (textno <= previous) std::abort();  // ascending, never 0
    previous = textno;
    if (i >= limit) continue;
    VELT_gettitle(list, i, buffer, sizeof buffer);
    VELT_getentry(list, i, buffer, sizeof buffer);
    VELT_TEXT text = VELT_text_load(1, textno, list);
    walk_text(text);
    if (text != nullptr) {
      VELT_TEXT next = VELT_text_loadnext(text, 1);
      if (next != nullptr && next != text) VELT_text_discard(next);
      VELT_text_discard(text);
    }
  }
  if (const VELT_CONTENTS_LIST* contents = VELT_get_contents_list(list)) {
    int terms = 0;
    for (const VELT_CONTENTS_TERM* t = contents->terms; t != nullptr && terms < 10000; t = t->next, ++terms) {
      if (t->word == 0) continue;
      if (const char* word = static_cast<const char*>(VELT_Handle_get_ptr(t->word))) {
        (void)std::string(word);
        VELT_Handle_release_ptr(t->word);
      }
    }
  }
}

// Writes LIST as a saved list and loads it again: the same texts come back.
inline void saved_roundtrip(VELT_RESULTLIST list, const std::filesystem::path& file) {
  if (list <= 0) return;
  std::error_code ec;
  std::filesystem::remove(file, ec);
  if (!VELT_newwritebitmap(file.c_str(), 0, list)) return;
  std::uint32_t length = 0;
  const VELT_RESULTLIST again = VELT_newreadbitmap(file.c_str(), 0, &length);
  // A damaged textbase may list texts past its last one, which a saved list
  // drops on reading: a difference is allowed only when damage was reported.
  bool same = VELT_countresults(again) == VELT_countresults(list);
  for (std::int32_t i = 0; same && i < VELT_countresults(list); ++i)
    same = VELT_gettextno(again, i) == VELT_gettextno(list, i);
  if (!same && VELT_error_count() == 0) std::abort();
  VELT_resultlist_destroy(again);
}

}  // namespace koru::fuzz
