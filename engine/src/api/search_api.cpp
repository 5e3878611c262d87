// Exported search functions: a thin layer over query evaluation and the
// wildcard selection state.
#include <string_view>

#include "evaluate.h"
#include "guard.h"
#include "memory_shortage.h"
#include "result_list.h"
#include "velt/velt.h"
#include "wildcard.h"

namespace {

// A search that met a failed allocation on its way (and went on with less)
// has not found what the query asks for: it failed.
template <typename F>
VELT_RESULTLIST search_guarded(const char* function, F&& search) {
  const std::uint32_t shortages = velt::memory_short_count();
  const VELT_RESULTLIST list = velt::guarded(function, VELT_RESULTLIST_CANCELLED, search);
  if (velt::memory_short_count() == shortages) return list;
  velt::guarded(function, [&] { velt::resultlist_destroy(list); });
  velt::report_interface_exception(function);
  return VELT_RESULTLIST_CANCELLED;
}

}  // namespace

extern "C" {

VELT_RESULTLIST VELT_search(VELT_TEXTBASE textbase, const char* query, uint8_t field) {
  if (query == nullptr) return VELT_RESULTLIST_EMPTY;
  return search_guarded(__func__, [&] { return velt::search_list(textbase, query, field); });
}

VELT_RESULTLIST VELT_search_subfield(VELT_TEXTBASE textbase, uint8_t field, const char* term,
                                     const char* query) {
  if (term == nullptr || query == nullptr) return VELT_RESULTLIST_EMPTY;
  return search_guarded(__func__, [&] {
    return velt::search_subfield_list(textbase, field, term, query);
  });
}

uint8_t VELT_wild_cancelled(void) {
  return velt::guarded(__func__, 0, []() -> uint8_t { return velt::wild_cancelled() ? 1 : 0; });
}

void VELT_clear_wild_state(void) {
  velt::guarded(__func__, [] { velt::wild_clear_state(); });
}

}  // extern "C"
