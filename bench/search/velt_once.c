/* One search in a fresh process: open the textbase, run the query, print the
 * number of texts found, close. Used by search_bench to time whole runs.
 *
 *   velt_once DEFINITION TEXTBASE_FOLDER/ QUERY
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "velt/velt.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    fputs("usage: velt_once DEFINITION TEXTBASE_FOLDER/ QUERY\n", stderr);
    return 2;
  }
  if (VELT_init_no_callbacks(argv[1], argv[2]) != 1) {
    fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  VELT_RESULTLIST list = VELT_search(1, argv[3], 0);
  printf("%d\n", (int)VELT_countresults(list));
  if (list > 0) VELT_resultlist_destroy(list);
  VELT_uninit(1);
  return 0;
}
