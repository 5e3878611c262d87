#include "text_record.h"

#include <cstring>

#include "bitmap.h"
#include "cache.h"
#include "context.h"
#include "engine_state.h"
#include "report.h"
#include "result_list.h"
#include "text_file.h"
#include "titles.h"

namespace velt {
namespace {

constexpr int kErrorNoText = 1;

// The residency table: the links of the (at most) two pages whose texts are
// in memory, with use stamps (0 = entry free).
struct Resident {
  PageLink* link = nullptr;
  std::uint32_t stamp = 0;
};
Resident g_resident[2];
std::uint32_t g_stamp = 0;
int g_pages_in_memory = 0;

void set_text(Page& page, std::unique_ptr<char[]> text) {
  if (page.text) --g_pages_in_memory;
  if (text) ++g_pages_in_memory;
  page.text = std::move(text);
}

// Parks the page's bytes in the scratch file; a page whose copy cannot be
// written stays in memory.
void park(Page& page) {
  if (!page.text) return;
  if (page.scratch == 0) page.scratch = scratch_write(page.text.get(), page.length + 1);
  if (page.scratch != 0) set_text(page, nullptr);
}

void touch(PageLink& link) {
  if (link.location == 0 || link.location == kNoPage) return;
  for (Resident& r : g_resident) {
    if (r.stamp != 0 && r.link == &link) {
      r.stamp = ++g_stamp;
      return;
    }
  }
  // The page before this one is passed over: hit marking reads it while it
  // looks ahead into this one.
  Resident* chosen = nullptr;
  for (Resident& r : g_resident) {
    if (r.stamp == 0) {
      chosen = &r;
      break;
    }
    const bool before = r.link->page != nullptr && &r.link->page->next == &link;
    if (!before && (chosen == nullptr || r.stamp < chosen->stamp)) chosen = &r;
  }
  if (chosen == nullptr) return;
  if (chosen->stamp != 0 && chosen->link->page != nullptr) park(*chosen->link->page);
  chosen->link = &link;
  chosen->stamp = ++g_stamp;
}

void forget(PageLink& link) {
  for (Resident& r : g_resident) {
    if (r.link == &link) {
      r.link = nullptr;
      r.stamp = 0;
    }
  }
}

// Reads the page's bytes from its text file; sets its next link unless a
// page already hangs on it.
void read_page(Page& page, std::int32_t file) {
  bool at_end = false;
  const std::span<const unsigned char> bytes = text_read_bytes(
      static_cast<std::uint32_t>(file), static_cast<std::uint64_t>(page.location), &at_end);
  const std::uint32_t key = text_file_key(static_cast<std::uint32_t>(file));
  if (bytes.empty()) report_error(kErrorNoText, key);
  PageCut cut = text_page_cut(bytes);
  // A text ends with a NUL inside its file; one the file's end cuts short
  // keeps what the file holds of it.
  if (at_end && !cut.next && (cut.end >= bytes.size() || bytes[cut.end] != 0)) {
    report_damage(kDamageShort, key);
    cut.end = bytes.size();
  }
  auto text = std::make_unique<char[]>(cut.end + 1);
  if (cut.end > 0) std::memcpy(text.get(), bytes.data(), cut.end);
  text[cut.end] = '\0';
  page.length = static_cast<std::uint16_t>(cut.end);
  set_text(page, std::move(text));
  if (page.next.page == nullptr) {
    page.next.file = file;
    page.next.location = cut.next ? page.location + static_cast<std::int64_t>(cut.end) : kNoPage;
  }
  const std::uint64_t segment = static_cast<std::uint64_t>(page.location) / kSegmentSize;
  cache_release(text_file_key(static_cast<std::uint32_t>(file)) |
                (static_cast<std::uint32_t>((segment >> 16) & 0xFF) << 16));
  page.flags |= kPageInitialised;
}

void free_page_chain(Page* page) {
  while (page != nullptr) {
    Page* next = page->next.page;
    set_text(*page, nullptr);
    scratch_free(page->scratch);
    context_free(page->context);
    forget(page->next);
    delete page;
    page = next;
  }
}

VELT_TEXT new_object(std::int32_t list, TextRecord* record) {
  return new VELT_text_s{resultlist_copy(list), record, 1};
}

}  // namespace

Page* page_load(PageLink& link) {
  if (link.location == kNoPage) return nullptr;
  Page* page = link.page;
  if (page != nullptr) {
    if (!page->text && page->scratch != 0) {
      std::unique_ptr<unsigned char[]> back = scratch_read(page->scratch);
      if (back && scratch_used(page->scratch) == page->length + 1u && back[page->length] == 0) {
        auto text = std::make_unique<char[]>(page->length + 1u);
        std::memcpy(text.get(), back.get(), page->length + 1u);
        set_text(*page, std::move(text));
      }
      scratch_free(page->scratch);
      page->scratch = 0;
    }
    // A copy that could not be brought back is read again from the file.
    if (!page->text) read_page(*page, link.file);
  } else {
    page = new Page;
    page->location = link.location;
    link.page = page;
    read_page(*page, link.file);
  }
  touch(link);
  return page;
}

TextRecord* record_load(std::uint32_t t) {
  // Numbers past the textbase's last text name no text (nor any damage).
  if (t == 0 || t > text_count()) return nullptr;
  const std::uint32_t file = text_file_number(t);
  const std::optional<std::uint64_t> location = text_find_location(t);
  if (location && *location == 0) report_error(kErrorNoText, text_file_key(file));
  if (!location || *location == 0) {
    cache_release(text_file_key(file));
    return nullptr;
  }
  auto* record = new TextRecord;
  record->text_number = t;
  record->first = {nullptr, static_cast<std::int64_t>(*location), static_cast<std::int32_t>(file)};
  page_load(record->first);
  cache_release(text_file_key(file));
  return record;
}

void record_free(TextRecord* record) {
  if (record == nullptr) return;
  forget(record->first);
  free_page_chain(record->first.page);
  delete record;
}

std::int32_t record_page_count(TextRecord* record) {
  if (record == nullptr) return 0;
  std::int32_t count = 0;
  for (PageLink* link = &record->first;;) {
    Page* page = link->page != nullptr ? link->page : page_load(*link);
    if (page == nullptr || count == INT32_MAX) return count;
    ++count;
    link = &page->next;
  }
}

bool record_page_exists(TextRecord* record, std::int32_t n) {
  if (record == nullptr || n < 0) return false;
  PageLink* link = &record->first;
  for (std::int32_t i = 0;; ++i) {
    Page* page = link->page != nullptr ? link->page : page_load(*link);
    if (page == nullptr) return false;
    if (i == n) return true;
    link = &page->next;
  }
}

int resident_page_count() { return g_pages_in_memory; }

VELT_TEXT text_load(std::uint32_t t, std::int32_t list) {
  // Result lists hold their parent texts through these.
  resultlist_set_text_references(&text_duplicate, &text_discard);
  TextRecord* record = record_load(t);
  return record != nullptr ? new_object(list, record) : nullptr;
}

VELT_TEXT text_load_next(VELT_TEXT text, std::int32_t direction) {
  if (text == nullptr) return nullptr;
  const Bitmap* b = resultlist_to_bitmap(text->list);
  const std::uint32_t t = text->record->text_number;
  const std::uint32_t candidate = direction >= 0 ? bitmap_next(b, t) : bitmap_prev(b, t);
  if (direction == 2 || direction == -2) return candidate != 0 ? text : nullptr;
  if (candidate == 0) return nullptr;
  TextRecord* record = record_load(candidate);
  return record != nullptr ? new_object(text->list, record) : nullptr;
}

VELT_TEXT text_duplicate(VELT_TEXT text) {
  if (text != nullptr) ++text->references;
  return text;
}

VELT_TEXT text_discard(VELT_TEXT text) {
  if (text == nullptr) return nullptr;
  if (text->references-- > 1) return text;
  record_free(text->record);
  resultlist_destroy(text->list);
  delete text;
  return nullptr;
}

bool text_same(VELT_TEXT a, VELT_TEXT b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->record->text_number == b->record->text_number && resultlist_same(a->list, b->list);
}

const char* text_title(VELT_TEXT text) {
  if (text == nullptr) return nullptr;
  TextRecord& r = *text->record;
  if (!r.title_read) {
    r.title_read = true;
    title_lookup(r.text_number, r.title);
  }
  return r.title;
}

Page* text_page(VELT_TEXT text, std::int32_t n) {
  if (text == nullptr || n < 0) return nullptr;
  PageLink* link = &text->record->first;
  for (std::int32_t i = 0;; ++i) {
    Page* page = link->page;
    // Pages on the way are needed only for their links; page N must have
    // its bytes in memory.
    if (page == nullptr || (i == n && !page->text)) page = page_load(*link);
    if (page == nullptr) return nullptr;
    if (i == n) {
      if (const ContentsList* contents = resultlist_contents(text->list))
        mark_page_hits(*page, *contents);
      return page;
    }
    link = &page->next;
  }
}

}  // namespace velt
