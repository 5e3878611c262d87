// Exported search functions: a thin layer over query evaluation and the
// wildcard selection state.
#include <string_view>

#include "evaluate.h"
#include "velt/velt.h"
#include "wildcard.h"

extern "C" {

VELT_RESULTLIST VELT_search(VELT_TEXTBASE textbase, const char* query, uint8_t field) {
  if (query == nullptr) return VELT_RESULTLIST_EMPTY;
  return velt::search_list(textbase, query, field);
}

VELT_RESULTLIST VELT_search_subfield(VELT_TEXTBASE textbase, uint8_t field, const char* term,
                                     const char* query) {
  if (term == nullptr || query == nullptr) return VELT_RESULTLIST_EMPTY;
  return velt::search_subfield_list(textbase, field, term, query);
}

uint8_t VELT_wild_cancelled(void) { return velt::wild_cancelled() ? 1 : 0; }

void VELT_clear_wild_state(void) { velt::wild_clear_state(); }

}  // extern "C"
