/* One FTS5 search in a fresh process: open the database, count the rows the
 * query matches, print the count, close. Used by search_bench.
 *
 *   sqlite_once DATABASE QUERY
 */
#include <sqlite3.h>
#include <stdio.h>

int main(int argc, char** argv) {
  sqlite3* db = NULL;
  sqlite3_stmt* st = NULL;
  long long n = -1;
  if (argc != 3) {
    fputs("usage: sqlite_once DATABASE QUERY\n", stderr);
    return 2;
  }
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK ||
      sqlite3_prepare_v2(db, "SELECT count(*) FROM t WHERE t MATCH ?", -1, &st, NULL) != SQLITE_OK) {
    fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    return 1;
  }
  sqlite3_bind_text(st, 1, argv[2], -1, SQLITE_STATIC);
  if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
  printf("%lld\n", n);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return n < 0;
}
