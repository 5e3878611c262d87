/* The start-up functions through libvelt.so and velt.h alone, compiled as C:
 * a tiny textbase is written below the folder given as argv[1]. */
#define _POSIX_C_SOURCE 200809L

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "velt/velt.h"

/* Counts failed checks across the whole run; main turns any nonzero total into exit status 1. */
static int failures = 0;

/* CHECK only reports and counts a failure, so later checks and the cleanup at the end still run. */
#define CHECK(cond)                                                  \
  do {                                                               \
    if (!(cond)) {                                                   \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                    \
    }                                                                \
  } while (0)

/* Holds the folder mkdtemp creates; path_of builds every other path beneath it. */
static char root[4096];

static void path_of(char* out, size_t size, const char* name) {
  snprintf(out, size, "%s/%s", root, name);
}

/* Returns 1 only when the file opens, every byte is written and fclose succeeds; a failed write
   can leave a partial file behind. */
static int write_file(const char* name, const void* bytes, size_t size) {
  char path[4200];
  path_of(path, sizeof path, name);
  FILE* f = fopen(path, "wb");
  if (f == NULL) return 0;
  size_t written = fwrite(bytes, 1, size, f);
  return fclose(f) == 0 && written == size;
}

/* Stores V little-endian: 316 (0x13C) becomes the bytes 3C 01 00 00. */
static void put_u32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (unsigned char)(v >> (8 * i));
}

/* A wild_select callback that ignores its arguments and always returns 0. */
static uint8_t select_nothing(const char* word, char** candidates) {
  (void)word;
  (void)candidates;
  return 0;
}

int main(int argc, char** argv) {
  /* mkdtemp needs the trailing XXXXXX and replaces it in place; without argv[1] the folder goes
     under /tmp. */
  snprintf(root, sizeof root, "%s/c_api_XXXXXX", argc > 1 ? argv[1] : "/tmp");
  if (mkdtemp(root) == NULL) {
    perror("mkdtemp");
    return 1;
  }
  char folder[4200], definition[4200], textbase[4200], scratch[4200], preload[4200];
  path_of(folder, sizeof folder, "tb");
  mkdir(folder, 0700);
  path_of(folder, sizeof folder, "tb/PRELOAD");
  mkdir(folder, 0700);
  path_of(definition, sizeof definition, "CTEST.DEF");
  path_of(textbase, sizeof textbase, "tb/");
  path_of(scratch, sizeof scratch, "scratch");
  path_of(preload, sizeof preload, "tb/PRELOAD/PRELOAD.QRN");
  /* The CTEST variable names the folder where start-up creates the scratch file that the cleanup
     later unlinks. */
  setenv("CTEST", scratch, 1);

  static const char def[] =
      "[VELT]\nSIGN=VELTDB\nRELEASE=1\nTEXTBASENAME=CTEST\nTEXTBASEVERSION=1\n"
      "TEXTBASETITLE=C test\nLARGEMODEL=TRUE\nFULLTEXT=TRUE\n[FIELD1]\nNAME=Title\n";
  /* sizeof def - 1 leaves out the terminating NUL. */
  CHECK(write_file("CTEST.DEF", def, sizeof def - 1));

  /* The callback record is native: a version and nine function pointers. */
  CHECK(offsetof(VELT_CALLBACKS, slot1) == sizeof(void (*)(void)));
  CHECK(sizeof(VELT_CALLBACKS) == 10 * sizeof(void (*)(void)));

  VELT_CALLBACKS record;
  memset(&record, 0, sizeof record);
  record.version = 1;
  /* A wrong version and a NULL record are both rejected with VELT_INIT_BAD_VERSION. */
  CHECK(VELT_init(definition, &record, textbase) == VELT_INIT_BAD_VERSION);
  CHECK(VELT_init(definition, NULL, textbase) == VELT_INIT_BAD_VERSION);
  record.version = VELT_CALLBACKS_VERSION;
  /* A definition path that does not exist yields VELT_INIT_NO_DEFINITION. */
  CHECK(VELT_init_no_callbacks("/nonexistent/CTEST.DEF", textbase) == VELT_INIT_NO_DEFINITION);

  /* No PRELOAD yet: the start-up fails. */
  CHECK(VELT_init_no_callbacks(definition, textbase) == VELT_INIT_NO_PRELOAD);

  unsigned char header[316 + 4];
  memset(header, 0, sizeof header);
  put_u32(header, 0xFFFFFFFFu);
  memcpy(header + 4, "CTEST", 5);
  header[14] = 0x00;
  header[15] = 0x03;
  header[16] = 24;
  header[17] = 1;
  put_u32(header + 260, 12);
  put_u32(header + 268, 316); /* section A: 4 bytes after the header */
  header[272] = 4;
  memcpy(header + 316, "AAAA", 4);
  CHECK(write_file("tb/PRELOAD/PRELOAD.QRN", header, sizeof header));

  /* With the definition and PRELOAD file in place, start-up returns 1. */
  CHECK(VELT_init_no_callbacks(definition, textbase) == 1);
  /* Calls uninit with 0, then twice with 1, so a repeated uninit must simply return. */
  VELT_uninit(0);
  VELT_uninit(1);
  VELT_uninit(1);

  record.wild_select = select_nothing;
  /* Start-up with a real callback record succeeds again after the earlier uninit. */
  CHECK(VELT_init(definition, &record, textbase) == 1);
  VELT_uninit(1);

  char drives[26];
  /* The buffer has room for 26 entries, so the count must lie in 0..26; a NULL buffer yields 0. */
  int32_t n = VELT_cdromio_list_drives(drives);
  CHECK(n >= 0 && n <= 26);
  CHECK(VELT_cdromio_list_drives(NULL) == 0);

  CHECK(VELT_BITMAP_IGNORED != NULL && VELT_BITMAP_FAILED != VELT_BITMAP_IGNORED);
  CHECK(VELT_RESULTLIST_CANCELLED == -2);

  /* Files go before folders, because rmdir removes only empty folders. */
  unlink(preload);
  unlink(definition);
  path_of(folder, sizeof folder, "tb/PRELOAD");
  rmdir(folder);
  path_of(folder, sizeof folder, "tb");
  rmdir(folder);
  /* The scratch file stays open until the process ends; unlinking it
   * now leaves nothing behind. */
  path_of(folder, sizeof folder, "scratch/QRN$0000.TMP");
  /* unlink succeeding shows that start-up created the scratch file in the CTEST folder. */
  CHECK(unlink(folder) == 0);
  rmdir(scratch);
  rmdir(root);
  if (failures != 0) fprintf(stderr, "%d checks failed\n", failures);
  return failures == 0 ? 0 : 1;
}
