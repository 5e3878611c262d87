// A long desktop session in one process: many thousands of mixed operations
// through the C interface (searches of every kind, result walks, texts
// loaded and discarded, contexts and marking, list combinations, bitmaps,
// saved lists) and highlighted opens through the search service. Heap in
// use, open descriptors, result-list blocks, movable memory handles and the
// scratch folder's size must not grow with the number of operations: they
// are measured after a warm-up and at the end.
#include <dirent.h>
#include <malloc.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "handles.h"
#include "koru/platform/settings.h"
#include "koru/search/query.h"
#include "koru/search/textbase_connection.h"
#include "result_list.h"
#include "small_textbase.h"
#include "temp_dir.h"
#include "velt/velt.h"

#if defined(__SANITIZE_ADDRESS__)
#define KORU_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORU_ASAN 1
#endif
#endif
#ifdef KORU_ASAN
// The sanitizer runtime's count (glibc's figures do not see its heap); its
// header is not installed with every compiler.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

namespace fs = std::filesystem;
constexpr const char* kName = "LONGSESS";

// Bytes the program has allocated and not freed.
std::uint64_t heap_in_use() {
#ifdef KORU_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

int open_descriptors() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++n;
    ::closedir(d);
  }
  return n - 1;  // the listing's own descriptor
}

int live_handles() {
  int n = 0;
  for (velt::Handle h = velt::handle_use_list_head(); h != 0 && n < 1000000; h = velt::handle_older(h)) ++n;
  return n;
}

// Bytes and number of the files below FOLDER (the scratch and spill files).
std::pair<std::uint64_t, int> folder_size(const fs::path& folder) {
  std::pair<std::uint64_t, int> size{0, 0};
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(folder, ec))
    if (e.is_regular_file(ec)) {
      size.first += e.file_size(ec);
      ++size.second;
    }
  return size;
}

struct Figures {
  std::uint64_t heap;
  int descriptors;
  std::size_t list_blocks;
  int handles;
  std::uint64_t scratch_bytes;
  int scratch_files;
};

// Searches of every kind: words, operators, wildcards, proximity in each
// unit and order, quoted terms, fields, pages and dates.
struct Search {
  const char* query;
  std::uint8_t field;
};
constexpr Search kSearches[] = {
    {"cat", 0},
    {"dog and bird", 0},
    {"cat or mouse not cow", 0},
    {"(team or leader) and not (x or graph)", 0},
    {"c*", 0},
    {"?at", 0},
    {"tea!", 0},
    {"team* /5w leader*", 0},
    {"cat /1s dog", 0},
    {"cat /0p dog", 0},
    {"cat +3w dog", 0},
    {"\"neural network\"", 0},
    {"title:cat or title:dog", 0},
    {"section", koru::testing::kSmallHeads},
    {"keywords:data", 0},
    {"15", koru::testing::kSmallPage},
    {"1/1/91-31/12/95", koru::testing::kSmallDate},
    {"e-mail", 0},
    {"caf\xe9 or na\xefve", 0},
    {"nothingatall", 0},
    {"cat or", 0},  // a query error
};

class LongSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv(kName, (dir_.path() / "scratch").c_str(), 1);
    fs::create_directories(dir_.path() / "scratch");
    koru::platform::settings_set_override(
        dir_.write("settings.ini", "[HIGHLIGHT]\nStart=<b>\nEnd=</b>\nAnchor=<a name=\"H%d\"></a>\n").string());
    tb_ = koru::testing::write_small_textbase(dir_.path() / "tb", kName, 40);
    ASSERT_TRUE(tb_.error.empty()) << tb_.error;
    ASSERT_EQ(connection_.open_config(tb_.config), 1);
  }
  void TearDown() override {
    for (VELT_RESULTLIST l : pool_) VELT_resultlist_destroy(l);
    connection_.close();
    koru::platform::settings_set_override("");
    ::unsetenv(kName);
  }

  std::uint32_t next(std::uint32_t bound) {
    rng_ = rng_ * 1664525u + 1013904223u;
    return (rng_ >> 8) % bound;
  }

  // Keeps at most eight lists alive, as a reader keeps its recent searches.
  void keep(VELT_RESULTLIST list) {
    if (list <= 0) return;
    pool_.push_back(list);
    if (pool_.size() > 8) {
      VELT_resultlist_destroy(pool_.front());
      pool_.pop_front();
    }
  }
  VELT_RESULTLIST any_list() { return pool_.empty() ? VELT_RESULTLIST_EMPTY : pool_[next(pool_.size())]; }

  void walk_text(VELT_TEXT text) {
    VELT_text_gettitle(text);
    const std::int32_t pages = VELT_text_getpagecount(text);
    for (std::int32_t page = 0; page <= pages; ++page) {
      if (VELT_text_getrawtext(text, page) == nullptr) continue;
      if (VELT_CONTEXT c = VELT_text_getcontext(text, page)) {
        std::uint16_t at = 0, start = 0, end = 0;
        while (VELT_context_next_highlight(c, at, &start, &end) && end > at) at = end;
        VELT_context_free(c);
      }
    }
  }

  void operation() {
    const VELT_RESULTLIST list = any_list();
    switch (next(10)) {
      case 0:
      case 1: {
        const Search& s = kSearches[next(std::size(kSearches))];
        keep(VELT_search(1, s.query, s.field));
        break;
      }
      case 2: {  // walk titles and entries
        char buffer[256];
        for (std::int32_t i = 0; i < VELT_countresults(list); ++i) {
          VELT_gettextno(list, i);
          VELT_gettitle(list, i, buffer, sizeof buffer);
          VELT_getentry(list, i, buffer, sizeof buffer);
        }
        break;
      }
      case 3: {  // texts loaded, stepped through and discarded
        const std::int32_t n = VELT_countresults(list);
        if (n == 0) break;
        VELT_TEXT text = VELT_text_load(1, VELT_gettextno(list, static_cast<std::int32_t>(next(n))), list);
        if (text == nullptr) break;
        walk_text(text);
        VELT_TEXT copy = VELT_text_duplicate(text);
        VELT_TEXT other = VELT_text_loadnext(copy, 1);
        if (other != nullptr && other != copy) {
          walk_text(other);
          VELT_text_discard(other);
        }
        VELT_text_discard(copy);
        VELT_RESULTLIST from = VELT_text_fromsearch(text);
        VELT_resultlist_destroy(from);
        VELT_text_discard(text);
        break;
      }
      case 4: {  // marking a string with a list's terms
        static const std::string line = "The cat met a dog; the team leader wrote e-mail about neural networks.";
        if (VELT_CONTEXT c = VELT_context_mark_string(line.c_str(), nullptr, 0, list)) VELT_context_free(c);
        break;
      }
      case 5: {  // combinations, with and without consuming
        const VELT_RESULTLIST other = any_list();
        switch (next(4)) {
          case 0: keep(VELT_resultlist_and(list, other, 0)); break;
          case 1: keep(VELT_resultlist_or(list, other, 0)); break;
          case 2: keep(VELT_resultlist_not(list, other, 0)); break;
          default:
            keep(VELT_resultlist_or(VELT_resultlist_copy(list), VELT_search(1, "bird", 0), 1));
        }
        break;
      }
      case 6: {  // bitmaps
        VELT_BITMAP b = VELT_bitmap_alloc();
        for (std::int32_t i = 0; i < VELT_countresults(list); i += 2) VELT_bitmap_set_text(b, list, i);
        VELT_bitmap_countitems(b);
        keep(VELT_bitmap_to_resultlist(list, b, 1));
        break;
      }
      case 7: {  // saved lists
        const std::string path = (dir_.path() / "saved.bin").string();
        std::remove(path.c_str());
        if (list > 0 && VELT_newwritebitmap(path.c_str(), 0, list)) {
          std::uint32_t length = 0;
          keep(VELT_newreadbitmap(path.c_str(), 0, &length));
        }
        break;
      }
      case 8: {  // the terms of a list
        if (const VELT_CONTENTS_LIST* c = VELT_get_contents_list(list))
          for (const VELT_CONTENTS_TERM* t = c->terms; t != nullptr; t = t->next)
            if (t->word != 0 && VELT_Handle_get_ptr(t->word) != nullptr) VELT_Handle_release_ptr(t->word);
        break;
      }
      default: {  // a highlighted open through the search service, now and then
        if (next(4) != 0) break;
        const char* const queries[] = {"cat", "team* /5w leader*", "cat /1s dog", "\"neural network\"", "c?t"};
        koru::search::CQuery q(connection_);
        koru::search::RequestMap map{{"qtype", "001"}, {"000", queries[next(std::size(queries))]}};
        if (q.Request(map) == 1 && q.GetCount() > 0) {
          std::ostringstream copy;
          q.OpenDocument(copy, static_cast<std::int32_t>(next(q.GetCount())));
          ++opens_;
        }
      }
    }
  }

  Figures measure() {
    ::malloc_trim(0);
    const auto scratch = folder_size(dir_.path() / "scratch");
    return {heap_in_use(),       open_descriptors(), velt::resultlist_block_count(),
            live_handles(),      scratch.first,      scratch.second};
  }

  koru::testing::TempDir dir_;
  koru::testing::SmallTextbase tb_;
  koru::search::CTextbaseConnection connection_;
  std::deque<VELT_RESULTLIST> pool_;
  std::uint32_t rng_ = 2026;
  int opens_ = 0;
};

TEST_F(LongSession, ResourcesStayBoundedOverManyOperations) {
  constexpr int kWarmUp = 2000;
  constexpr int kOperations = 12000;
  for (int i = 0; i < kWarmUp; ++i) operation();
  const Figures start = measure();
  for (int i = 0; i < kOperations; ++i) operation();
  const Figures end = measure();

  std::printf("long session: %d operations after %d warm-up, %d highlighted opens\n", kOperations, kWarmUp, opens_);
  std::printf("  heap in use     %llu -> %llu bytes\n", static_cast<unsigned long long>(start.heap),
              static_cast<unsigned long long>(end.heap));
  std::printf("  descriptors     %d -> %d\n", start.descriptors, end.descriptors);
  std::printf("  list blocks     %zu -> %zu\n", start.list_blocks, end.list_blocks);
  std::printf("  handles         %d -> %d\n", start.handles, end.handles);
  std::printf("  scratch folder  %llu -> %llu bytes in %d -> %d files\n",
              static_cast<unsigned long long>(start.scratch_bytes), static_cast<unsigned long long>(end.scratch_bytes),
              start.scratch_files, end.scratch_files);

  EXPECT_GT(opens_, 100);
  // A leak of a few dozen bytes per operation, or one descriptor, list
  // block or handle per thousand, exceeds these slacks.
  EXPECT_LE(end.heap, start.heap + 256 * 1024);
  EXPECT_LE(end.descriptors, start.descriptors);
  EXPECT_LE(end.list_blocks, start.list_blocks + 1);
  EXPECT_LE(end.handles, start.handles + 64);
  EXPECT_LE(end.scratch_bytes, start.scratch_bytes + 1024 * 1024);
  EXPECT_LE(end.scratch_files, start.scratch_files);
}

}  // namespace
