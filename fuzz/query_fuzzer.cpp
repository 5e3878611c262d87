// Queries from arbitrary bytes through VELT_search on a small valid
// textbase: the checker, the parser and the evaluation of whatever they
// accept, then the result walked (texts, pages with hits marked, contexts)
// and the query's terms marked in a fixed string. The first byte picks the
// field (0 = every field), the rest is the query.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine_walk.h"
#include "fuzz_support.h"
#include "velt/velt.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  koru::fuzz::quiet_environment();
  const auto& tb = koru::fuzz::small_textbase();
  if (VELT_init_no_callbacks(tb.definition.c_str(), tb.folder.c_str()) != 1) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t field = data[0] % 8;
  const std::string query(reinterpret_cast<const char*>(data) + 1, size - 1);
  const VELT_RESULTLIST list = VELT_search(1, query.c_str(), field);
  if (list > 0) {
    koru::fuzz::walk_list(list, 2);
    static const std::string line = "the cat and the dog met a team leader. e-mail caf\xe9 1998 network neural";
    koru::fuzz::walk_context(VELT_context_mark_string(line.data(), nullptr, field, list));
    const VELT_RESULTLIST both = VELT_resultlist_and(list, VELT_search(1, "cat or dog", 0), 1);
    VELT_resultlist_destroy(both);
  } else if (list != VELT_RESULTLIST_EMPTY && list != VELT_RESULTLIST_CANCELLED &&
             list != VELT_RESULTLIST_NEUTRAL) {
    std::abort();  // no other special value exists
  }
  return 0;
}
