// Saved result lists from arbitrary bytes, read from a file and from a
// descriptor on a small valid textbase. A list that loads names only texts
// the textbase has, walks like any other, combines with a search, and comes
// back the same when saved again.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine_walk.h"
#include "fuzz_support.h"
#include "velt/velt.h"

namespace {

std::uint32_t g_text_count = 0;

void check_and_walk(VELT_RESULTLIST list) {
  if (list <= 0) return;
  const std::int32_t count = VELT_countresults(list);
  if (count > 0 && VELT_gettextno(list, count - 1) > g_text_count) std::abort();
  koru::fuzz::walk_list(list, 2);
  VELT_RESULTLIST all = VELT_search(1, "the or a or cat", 0);
  VELT_RESULTLIST copy = VELT_resultlist_copy(list);
  VELT_resultlist_destroy(VELT_resultlist_or(copy, all, 1));
  koru::fuzz::saved_roundtrip(list, koru::fuzz::run_folder() / "saved-again.bin");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  koru::fuzz::quiet_environment();
  const auto& tb = koru::fuzz::small_textbase();
  if (VELT_init_no_callbacks(tb.definition.c_str(), tb.folder.c_str()) != 1) std::abort();
  g_text_count = static_cast<std::uint32_t>(tb.texts);
  // Seeds: lists of several searches, one record after the other.
  const auto seeds = koru::fuzz::seed_folder();
  const char* const queries[] = {"cat", "cat or dog", "team* /5w leader*", "\"neural network\"", "title:cat", "x"};
  int n = 0;
  for (const char* q : queries) {
    const VELT_RESULTLIST list = VELT_search(1, q, 0);
    if (!seeds.empty() && list > 0) VELT_newwritebitmap((seeds / ("list-" + std::to_string(++n))).c_str(), 0, list);
    VELT_resultlist_destroy(list);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = koru::fuzz::run_folder() / "saved.bin";
  koru::fuzz::write_file(path, koru::fuzz::as_text(data, size));
  std::uint32_t length = 0;
  const VELT_RESULTLIST list = VELT_newreadbitmap(path.c_str(), 0, &length);
  check_and_walk(list);
  VELT_resultlist_destroy(list);

  // Two records in a row through a descriptor: the second starts where the
  // first said it ended.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    const VELT_RESULTLIST first = VELT_readbitmap(fd, &length);
    check_and_walk(first);
    VELT_resultlist_destroy(first);
    if (length > 0) {
      const VELT_RESULTLIST second = VELT_readbitmap(fd, &length);
      check_and_walk(second);
      VELT_resultlist_destroy(second);
    }
    ::close(fd);
  }
  return 0;
}
