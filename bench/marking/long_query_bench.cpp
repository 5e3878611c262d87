// Times VELT_search on very long queries over a textbase given on the
// command line (definition file, textbase folder), and the marking of the
// first found text's pages with the query's terms. The queries repeat one
// word (the third argument, "neural" by default) up to 200 kB and 1 MB,
// alone and mixed with wildcard and quoted terms.
//
//   long_query_bench build/sample/KORU98/KORU98.ini build/sample/KORU98/ neural
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "velt/velt.h"

namespace {

std::string repeated(const std::vector<std::string>& words, std::size_t bytes) {
  std::string q;
  for (std::size_t i = 0; q.size() < bytes; ++i) q += words[i % words.size()] + ' ';
  return q;
}

void run(const char* name, const std::string& query) {
  const auto start = std::chrono::steady_clock::now();
  const VELT_RESULTLIST list = VELT_search(1, query.c_str(), 0);
  const std::chrono::duration<double> search = std::chrono::steady_clock::now() - start;
  const std::int32_t found = list > 0 ? VELT_countresults(list) : 0;
  double marking = 0;
  if (found > 0) {
    VELT_TEXT text = VELT_text_load(1, VELT_gettextno(list, 0), list);
    const auto t0 = std::chrono::steady_clock::now();
    for (std::int32_t p = 0; text != nullptr && p < VELT_text_getpagecount(text); ++p) VELT_text_getrawtext(text, p);
    marking = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (text != nullptr) VELT_text_discard(text);
  }
  if (list > 0) VELT_resultlist_destroy(list);
  std::printf("%-28s %8zu bytes  search %8.3f s  %3d texts  marking %7.3f s\n", name, query.size(),
              search.count(), found, marking);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s DEFINITION TEXTBASE-FOLDER [WORD]\n", argv[0]);
    return 2;
  }
  if (VELT_init_no_callbacks(argv[1], argv[2]) != 1) {
    std::fprintf(stderr, "the textbase does not start\n");
    return 1;
  }
  const std::string word = argc > 3 ? argv[3] : "neural";
  for (std::size_t bytes : {200000u, 1000000u}) {
    run("one word repeated", repeated({word}, bytes));
    run("word or wildcard or quoted", repeated({word, "or", word.substr(0, 3) + "*", "or", "\"" + word + "\""}, bytes));
  }
  VELT_uninit(1);
  return 0;
}
