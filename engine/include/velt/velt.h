/*
 * velt.h: the C interface of the retrieval engine (libvelt.so).
 *
 * Plain functions over one global engine state: one thread, no locks, not
 * re-entrant. Start the engine on a textbase with VELT_init, search, walk and
 * combine result lists, load texts and mark hits, and end with VELT_uninit.
 *
 * Types. Integers, handles, counts and text numbers are 32-bit; pointers are
 * native. "Byte" results are 8-bit truth values (non-zero = true). Paths may
 * be internal paths (optional drive letter and colon, backslashes; a drive
 * letter maps to a folder through the [Drives] section of the settings) or
 * POSIX paths. Text is in the textbase's single-byte code page.
 *
 * Ownership. The engine owns result lists, texts, contexts and bitmaps until
 * the caller releases them with the function named beside each; pointers
 * into engine data (titles, page texts, contents lists) stay valid only as
 * long as the object they come from.
 *
 * Failures. No C++ exception leaves the library. When memory runs out inside
 * a function, it returns its failure value and the engine stays usable:
 * VELT_INIT_NO_MEMORY from VELT_init, VELT_RESULTLIST_CANCELLED from the
 * functions that make a list (VELT_RESULTLIST_EMPTY from the saved-list
 * readers), VELT_BITMAP_FAILED from those that give a bitmap (VELT_bitmap_or
 * and VELT_bitmap_not give A back, VELT_text_discard its TEXT), otherwise
 * NULL or 0.
 *
 * Compiles as C11 and as C++.
 */
#ifndef VELT_VELT_H
#define VELT_VELT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define VELT_API __attribute__((visibility("default")))
#else
#define VELT_API
#endif

/* ---------------------------------------------------------------- types */

/* Textbase handle: VELT_init returns 1 (one textbase per process) or a
 * negative VELT_INIT_ code. */
typedef int32_t VELT_TEXTBASE;

/* Result list handle: issued from 1 upward and never reused while the process
 * runs; the special values below are never issued. A handle that names no
 * list (destroyed, or any other number) is stale: operations find nothing. */
typedef int32_t VELT_RESULTLIST;
#define VELT_RESULTLIST_EMPTY ((VELT_RESULTLIST)0)      /* nothing found */
#define VELT_RESULTLIST_NEUTRAL ((VELT_RESULTLIST)-1)   /* no restriction */
#define VELT_RESULTLIST_CANCELLED ((VELT_RESULTLIST)-2) /* search cancelled */

/* Bitmap: an opaque set of text numbers. NULL is the empty set; the pointer
 * values of -1 and -2 are "ignored" (constrains nothing) and "failed". No
 * function dereferences a special value. */
typedef struct VELT_bitmap_s* VELT_BITMAP;
#define VELT_BITMAP_IGNORED ((VELT_BITMAP)(intptr_t)-1)
#define VELT_BITMAP_FAILED ((VELT_BITMAP)(intptr_t)-2)

/* A loaded text with its pages, reference counted (VELT_text_duplicate,
 * VELT_text_discard). NULL is "no text". */
typedef struct VELT_text_s* VELT_TEXT;

/* The hit positions of one text or string; freed with VELT_context_free. */
typedef struct VELT_context_s* VELT_CONTEXT;

/* Movable memory handle: a 32-bit name of an engine-owned block of at most
 * 65535 bytes; 0 is no handle. */
typedef uint32_t VELT_HANDLE;

/* Contents list of a result list: the terms of its query and the fields in
 * which terms without a field of their own count. Owned by the list; read
 * only. Fields in this order, natural alignment. */
typedef struct VELT_CONTENTS_TERM {
  int32_t type;      /* 6 wildcard word, 8 word, 11 proximity, 12 quoted term */
  VELT_HANDLE word;  /* the term's text (NUL-terminated), or 0 */
  uint32_t extra;    /* by type: match handle (6), word number and field (8,
                        12), proximity spec (11) */
  struct VELT_CONTENTS_TERM* next; /* next term in query order, or NULL */
  uint8_t field;     /* field the term is restricted to; 0 = the field mask */
} VELT_CONTENTS_TERM;

typedef struct VELT_CONTENTS_LIST {
  uint8_t field_mask[16]; /* bit n is bit (n % 8) of byte (n / 8) */
  VELT_CONTENTS_TERM* terms;
} VELT_CONTENTS_LIST;

/* ------------------------------------------------------ callback record */

/* Wildcard selection callback: WORD as the user typed it, CANDIDATES a
 * NULL-terminated array of strings "<mark> <word>", mark 0xFB = selected,
 * 0x20 = not selected. The callback may change mark bytes; it returns
 * non-zero to go on with the selected words, zero to cancel the search. It
 * is called from inside VELT_search and must not call back into the engine. */
typedef uint8_t (*VELT_WILD_SELECT_FN)(const char* word, char** candidates);

/* Reserved slots: kept in the engine's copy, never called. */
typedef int32_t (*VELT_RESERVED_FN)(void);

/* The callback record. The engine copies the whole record at VELT_init, so
 * the caller's record need not outlive the call. Native layout: a 16-bit
 * version followed by nine native function pointers at natural alignment
 * (80 bytes on 64-bit systems); a 32-bit pointer per slot cannot hold a
 * function address here, so the packed 38-byte form of 32-bit systems does
 * not apply. Any slot may be NULL; a NULL wild_select means every matching
 * word is used without asking. */
#define VELT_CALLBACKS_VERSION 2
typedef struct VELT_CALLBACKS {
  uint16_t version; /* must be VELT_CALLBACKS_VERSION */
  VELT_RESERVED_FN slot1;
  VELT_RESERVED_FN slot2;
  VELT_RESERVED_FN slot3;
  VELT_RESERVED_FN slot4;
  VELT_RESERVED_FN slot5;
  VELT_WILD_SELECT_FN wild_select; /* slot 6: the only slot ever called */
  VELT_RESERVED_FN slot7;
  VELT_RESERVED_FN slot8;
  VELT_RESERVED_FN slot9;
} VELT_CALLBACKS;

/* ------------------------------------------------- start-up and shutdown */

#define VELT_INIT_BAD_VERSION ((VELT_TEXTBASE)-6)   /* record NULL or version not 2 */
#define VELT_INIT_NO_DEFINITION ((VELT_TEXTBASE)-5) /* no definition file at the path */
#define VELT_INIT_NO_PRELOAD ((VELT_TEXTBASE)-7)    /* PRELOAD missing, unreadable or
                                                       shorter than its header */
#define VELT_INIT_NO_MEMORY ((VELT_TEXTBASE)-8)     /* memory ran out during start-up */

/* Starts the engine on the textbase described by DEFINITION_PATH (the
 * textbase definition file) whose component folders lie in the folder of
 * TEXTBASE_PATH: the path must end with a separator or name a file inside the
 * textbase folder ("D:\BOOKS" means the root D:\). Returns 1, or a negative
 * VELT_INIT_ code. A definition file with an unknown INTERNAL or HTML value,
 * or a role given to two fields, ends the process with exit code 1 after its
 * message. VELT_init may be called again after VELT_uninit. */
VELT_API VELT_TEXTBASE VELT_init(const char* definition_path, const VELT_CALLBACKS* callbacks,
                                 const char* textbase_path);

/* VELT_init with a record of version 2 whose slot 3 returns 1 and whose
 * other slots are NULL: wildcard candidates are never asked about. */
VELT_API VELT_TEXTBASE VELT_init_no_callbacks(const char* definition_path,
                                              const char* textbase_path);

/* Ends the run of TEXTBASE: drops the callback record, deletes the spill
 * file, destroys every result list made with TEXTBASE and empties the block
 * cache. 0 does nothing; a second call only empties the cache again. */
VELT_API void VELT_uninit(VELT_TEXTBASE textbase);

/* Writes the letters of the drives (A to Z, in order, from the [Drives]
 * settings) whose folders are on a CD-ROM file system into BUFFER, which
 * holds at least 26 bytes; no NUL is written. Returns the number written. */
VELT_API int32_t VELT_cdromio_list_drives(char* buffer);

/* ------------------------------------------------------------ searching */

/* Evaluates QUERY restricted to FIELD (0 = every field). Returns a new result
 * list (destroy it with VELT_resultlist_destroy), VELT_RESULTLIST_EMPTY when
 * nothing was found, VELT_RESULTLIST_CANCELLED when the search was cancelled
 * or failed. */
VELT_API VELT_RESULTLIST VELT_search(VELT_TEXTBASE textbase, const char* query, uint8_t field);

/* As VELT_search, for QUERY within the subfield named by TERM of FIELD. */
VELT_API VELT_RESULTLIST VELT_search_subfield(VELT_TEXTBASE textbase, uint8_t field,
                                              const char* term, const char* query);

/* Byte: the last wildcard selection was cancelled by the callback. */
VELT_API uint8_t VELT_wild_cancelled(void);
VELT_API void VELT_clear_wild_state(void);

/* --------------------------------------------------------- result lists */

/* Number of texts of LIST; 0 for special and stale lists. */
VELT_API int32_t VELT_countresults(VELT_RESULTLIST list);
/* Text number at 0-based INDEX in ascending order; 0 when there is none. */
VELT_API uint32_t VELT_gettextno(VELT_RESULTLIST list, int32_t index);
/* First member of BITMAP above TEXTNO (0 gives the lowest); 0 after the last. */
VELT_API uint32_t VELT_nexttextno(VELT_BITMAP bitmap, uint32_t textno);

/* New list with the texts of P (shares its bitmap). */
VELT_API VELT_RESULTLIST VELT_resultlist_copy(VELT_RESULTLIST p);
/* P AND Q, P OR Q, P without Q. With CONSUME non-zero both arguments are
 * destroyed (or reused for the result). The result is a new list or a
 * special value. */
VELT_API VELT_RESULTLIST VELT_resultlist_and(VELT_RESULTLIST p, VELT_RESULTLIST q, uint8_t consume);
VELT_API VELT_RESULTLIST VELT_resultlist_or(VELT_RESULTLIST p, VELT_RESULTLIST q, uint8_t consume);
VELT_API VELT_RESULTLIST VELT_resultlist_not(VELT_RESULTLIST p, VELT_RESULTLIST q, uint8_t consume);
/* Byte: P and Q are the same special value, or share one bitmap. */
VELT_API uint8_t VELT_resultlist_listsaresame(VELT_RESULTLIST p, VELT_RESULTLIST q);
/* Sets the text LIST was derived from (the list keeps one reference; TEXT may
 * be NULL); returns TEXT, or NULL for a stale list. */
VELT_API VELT_TEXT VELT_resultlist_setparent(VELT_RESULTLIST list, VELT_TEXT text);
/* A new reference to the parent text, or NULL; discard it with
 * VELT_text_discard. */
VELT_API VELT_TEXT VELT_resultlist_getparent(VELT_RESULTLIST list);
/* Moves the word terms of field FROM to field TO, putting PREFIX (or NULL)
 * before their words. */
VELT_API void VELT_resultlist_modifycontext(VELT_RESULTLIST list, uint8_t from, uint8_t to,
                                            const char* prefix);
/* Byte: 1 when a list was destroyed, 0 when LIST names none. */
VELT_API uint8_t VELT_resultlist_destroy(VELT_RESULTLIST list);
/* Destroys every list made with TEXTBASE. */
VELT_API void resultlist_destroy_textbase(VELT_TEXTBASE textbase);
/* The list's contents list (the list keeps it), or NULL. */
VELT_API const VELT_CONTENTS_LIST* VELT_get_contents_list(VELT_RESULTLIST list);
/* The list's own bitmap (the list keeps it: do not free or change it); the
 * special lists give NULL, VELT_BITMAP_IGNORED, VELT_BITMAP_FAILED. */
VELT_API VELT_BITMAP VELT_resultlist_to_bitmap(VELT_RESULTLIST list);
/* A new list holding BITMAP (taken over) with the contents of P. */
VELT_API VELT_RESULTLIST VELT_bitmap_to_resultlist(VELT_RESULTLIST p, VELT_BITMAP bitmap,
                                                   VELT_TEXTBASE textbase);
/* A new list holding BITMAP (taken over) plus the texts of Q; contents from Q,
 * or from R when Q is empty or neutral. */
VELT_API VELT_RESULTLIST VELT_bitmap_or_resultlist(VELT_BITMAP bitmap, VELT_RESULTLIST q,
                                                   VELT_RESULTLIST r);
/* Adds BITMAP (released) to P's bitmap and returns that bitmap; returns
 * BITMAP itself when P is special or stale. */
VELT_API VELT_BITMAP VELT_resultlist_or_bitmap(VELT_RESULTLIST p, VELT_BITMAP bitmap);

/* ------------------------------------------------ titles, entries, texts */

/* Byte: 1 when the title (entry) of the INDEX-th text of LIST was copied into
 * BUFFER of SIZE bytes, NUL-terminated. */
VELT_API uint8_t VELT_gettitle(VELT_RESULTLIST list, int32_t index, char* buffer, int32_t size);
VELT_API uint8_t VELT_getentry(VELT_RESULTLIST list, int32_t index, char* buffer, int32_t size);

/* A new text object for TEXTNO within LIST, or NULL; discard it with
 * VELT_text_discard. */
VELT_API VELT_TEXT VELT_text_load(VELT_TEXTBASE textbase, uint32_t textno, VELT_RESULTLIST list);
VELT_API VELT_TEXT VELT_text_duplicate(VELT_TEXT text);
/* Drops one reference; NULL when the object was freed, else the object. */
VELT_API VELT_TEXT VELT_text_discard(VELT_TEXT text);
VELT_API uint8_t VELT_text_textsaresame(VELT_TEXT a, VELT_TEXT b);
/* A copy of the text's result list (destroy it), or 0. */
VELT_API VELT_RESULTLIST VELT_text_fromsearch(VELT_TEXT text);
/* A new object for the next (DIRECTION >= 0) or previous text of its list;
 * for 2 and -2 the same object when such a text exists. NULL when none. */
VELT_API VELT_TEXT VELT_text_loadnext(VELT_TEXT text, int32_t direction);
/* The text's title buffer (owned by the text). */
VELT_API const char* VELT_text_gettitle(VELT_TEXT text);
VELT_API void* VELT_text_getid(VELT_TEXT text);
VELT_API int32_t VELT_text_getpagecount(VELT_TEXT text);
VELT_API uint8_t VELT_text_page_exists(VELT_TEXT text, int32_t page);
/* The NUL-terminated bytes of page PAGE (owned by the text, valid until the
 * next page load), or NULL; marks the list's hits in that page. */
VELT_API const char* VELT_text_getrawtext(VELT_TEXT text, int32_t page);
VELT_API const char* VELT_text_getrawtext_pageno(VELT_TEXT text, int32_t page,
                                                 uint32_t* page_number);

/* ------------------------------------------------ contexts, hit marking */

/* A new context with the hits of page PAGE, or NULL. */
VELT_API VELT_CONTEXT VELT_text_getcontext(VELT_TEXT text, int32_t page);
VELT_API void VELT_context_free(VELT_CONTEXT context);
/* Byte: 1 when a run of hits starts at or after POSITION; START and END get
 * its first position and the position after its last. */
VELT_API uint8_t VELT_context_next_highlight(VELT_CONTEXT context, uint16_t position,
                                             uint16_t* start, uint16_t* end);
/* A new context over the string [TEXT, END) (END NULL: up to the NUL) with
 * the hits of LIST's terms in FIELD, or NULL when nothing was marked. */
VELT_API VELT_CONTEXT VELT_context_mark_string(const char* text, const char* end, uint8_t field,
                                               VELT_RESULTLIST list);

/* -------------------------------------------------------------- bitmaps */

VELT_API VELT_BITMAP VELT_bitmap_alloc(void);     /* new empty bitmap */
VELT_API void VELT_bitmap_zero(VELT_BITMAP bitmap);
VELT_API void VELT_bitmap_free(VELT_BITMAP bitmap); /* drops one reference */
VELT_API uint8_t VELT_bitmap_check_text(VELT_BITMAP bitmap, uint32_t textno);
/* Add the INDEX-th text of LIST to BITMAP (both functions add). */
VELT_API void VELT_bitmap_set_text(VELT_BITMAP bitmap, VELT_RESULTLIST list, int32_t index);
VELT_API void VELT_bitmap_cut_text(VELT_BITMAP bitmap, VELT_RESULTLIST list, int32_t index);
VELT_API int32_t VELT_bitmap_countitems(VELT_BITMAP bitmap);
/* A with the members of B added (or removed); A is changed and returned. */
VELT_API VELT_BITMAP VELT_bitmap_or(VELT_BITMAP a, VELT_BITMAP b);
VELT_API VELT_BITMAP VELT_bitmap_not(VELT_BITMAP a, VELT_BITMAP b);
/* 1-based position of TEXTNO among the members. */
VELT_API uint32_t VELT_bitmap_index(VELT_BITMAP bitmap, uint32_t textno);

/* --------------------------------------------------- saved bitmap files */

/* Byte: 1 when LIST was written whole at the current position of FD (at
 * byte OFFSET of PATH). */
VELT_API uint8_t VELT_writebitmap(int32_t fd, VELT_RESULTLIST list);
VELT_API uint8_t VELT_newwritebitmap(const char* path, uint32_t offset, VELT_RESULTLIST list);
/* A new result list (destroy it) read from FD (from byte OFFSET of PATH);
 * TOTAL_LENGTH gets the record's length. 0 when PATH cannot be opened. */
VELT_API VELT_RESULTLIST VELT_readbitmap(int32_t fd, uint32_t* total_length);
VELT_API VELT_RESULTLIST VELT_newreadbitmap(const char* path, uint32_t offset,
                                            uint32_t* total_length);

/* ------------------------------------------------- errors and damage */

/* The engine reports what goes wrong inside an operation without failing it:
 * a component file that is missing or damaged makes searches find fewer
 * texts, titles and pages come back empty, and so on. Each such problem is
 * an error CODE with the FILE it was found in (a native path; "" when no
 * file goes with it). The engine keeps the distinct (code, file) pairs met
 * since the last VELT_clear_errors, in the order first met, and calls the
 * error hook once for each new pair, from inside the operation that met it.
 * A caller clears the errors before an operation and asks afterwards: any
 * error means the operation's result may be incomplete.
 *
 * Codes: the engine's own numbers (1 text not found, 8 read failure,
 * 11 title not found, 17 posting record, 19 text number out of range,
 * 2110 PRELOAD header mismatch, ...) and the damage codes below.
 * VELT_error_message says what a code means. Query syntax errors are not
 * errors here: VELT_search reports those by its result. */
#define VELT_ERROR_MISSING 3001 /* the file is missing or cannot be opened */
#define VELT_ERROR_SHORT 3002   /* the file ends before the data it holds */
#define VELT_ERROR_RANGE 3003   /* an offset, count or length points outside its data */
#define VELT_ERROR_RECORD 3004  /* a record does not decode */
#define VELT_ERROR_READ 3005    /* the file could not be read or created */
#define VELT_ERROR_LOG_SIZE 16  /* pairs kept; later ones are counted only */

/* Called once per new (CODE, FILE) pair with the CONTEXT given here. FILE is
 * valid during the call only. The hook must not call back into the engine
 * except VELT_error_message. NULL removes the hook. */
typedef void (*VELT_ERROR_HOOK)(int32_t code, const char* file, void* context);
VELT_API void VELT_set_error_hook(VELT_ERROR_HOOK hook, void* context);

/* Number of distinct pairs met since the last clear (also those past the
 * VELT_ERROR_LOG_SIZE kept). */
VELT_API int32_t VELT_error_count(void);
/* The code of pair INDEX (0 = the first met), copying its file into FILE of
 * SIZE bytes, NUL-terminated and cut to fit (FILE may be NULL); 0 when no
 * such pair is kept. */
VELT_API int32_t VELT_get_error(int32_t index, char* file, int32_t size);
/* As VELT_get_error for the most recent pair kept; 0 when there is none. */
VELT_API int32_t VELT_last_error(char* file, int32_t size);
/* Forgets the pairs met so far (the hook stays). */
VELT_API void VELT_clear_errors(void);
/* What CODE means, in English; NULL for a code the engine never gives. */
VELT_API const char* VELT_error_message(int32_t code);

/* ------------------------------------------------ movable memory handles */

/* Locks HANDLE and returns its data, or NULL; unlock with
 * VELT_Handle_release_ptr. The pointer is valid only while locked. */
VELT_API void* VELT_Handle_get_ptr(VELT_HANDLE handle);
VELT_API void VELT_Handle_release_ptr(VELT_HANDLE handle);

#ifdef __cplusplus
}
#endif

#endif /* VELT_VELT_H */
