// One Xapian search in a fresh process: open the database, run the query
// with boolean weighting, print the size of the whole match set, exit. Used
// by search_bench.
//
//   xapian_once DATABASE KIND:DISTANCE:WORD[:WORD...]
#include <cstdio>
#include <string>

#include "peers.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: xapian_once DATABASE KIND:DISTANCE:WORD[:WORD...]\n", stderr);
    return 2;
  }
  try {
    koru::bench::XapianSearcher s(argv[1]);
    std::printf("%ld\n", s.count(koru::bench::BenchQuery::decode(argv[2])));
  } catch (const Xapian::Error& e) {
    std::fprintf(stderr, "xapian: %s\n", e.get_description().c_str());
    return 1;
  }
  return 0;
}
