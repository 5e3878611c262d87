/*
 * titles: searches a textbase through the engine's C interface and prints
 * the number of texts found, then each text number and title.
 *
 *   titles DEFINITION TEXTBASE QUERY [FIELD]
 *
 * DEFINITION is the textbase definition file (NAME.ini in the textbase
 * folder), TEXTBASE the textbase folder, QUERY a query in the engine's
 * language (in the textbase's code page), FIELD a field number (0, the whole
 * text, by default).
 */
#include <stdio.h>
#include <stdlib.h>
#include <velt/velt.h>

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    fprintf(stderr, "usage: %s DEFINITION TEXTBASE QUERY [FIELD]\n", argv[0]);
    return 2;
  }
  const int field = argc == 5 ? atoi(argv[4]) : 0;
  if (field < 0 || field > 127) {
    fprintf(stderr, "%s: the field is a number from 0 to 127\n", argv[0]);
    return 2;
  }

  /* One textbase per process; the handle is 1 on success. */
  const VELT_TEXTBASE textbase = VELT_init_no_callbacks(argv[1], argv[2]);
  if (textbase < 1) {
    fprintf(stderr, "%s: the textbase did not open (code %d)\n", argv[0], (int)textbase);
    return 3;
  }

  const VELT_RESULTLIST list = VELT_search(textbase, argv[3], (uint8_t)field);
  const int32_t count = VELT_countresults(list);
  printf("%d\n", (int)count);
  for (int32_t i = 0; i < count; ++i) {
    char title[256];
    if (!VELT_gettitle(list, i, title, (int32_t)sizeof title)) title[0] = '\0';
    printf("%u\t%s\n", (unsigned)VELT_gettextno(list, i), title);
  }

  if (list > 0) VELT_resultlist_destroy(list);
  VELT_uninit(textbase);
  return 0;
}
