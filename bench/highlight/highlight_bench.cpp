// Time to highlight the largest pages of the Python documentation (five
// terms and one proximity pair, copy written to memory), next to libxml2's
// HTML parser building a tree from the same bytes. Prints a table.
//
//   highlight_bench [folder [pages [rounds]]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "koru/markup/prox_hit.h"
#include "koru/markup/velt_html_parse_highlight.h"
#include "koru/markup/velt_xml_section.h"
#include "koru/platform/codepage.h"

#ifdef KORU_BENCH_LIBXML2
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
using koru::markup::HighlightTerm;
using koru::markup::ProxCheck;
using koru::markup::ProxHit;
using koru::markup::VeltHTMLParseHighlight;

// Best of ROUNDS runs of FN, in milliseconds: the least disturbed figure on a
// shared machine.
template <typename Fn>
double BestMs(int rounds, Fn&& fn) {
  // Starts far above any real timing so the first round always replaces it; with ROUNDS of zero or
  // less no run happens and 1e300 comes back.
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    auto t0 = Clock::now();
    fn();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  return best;
}

std::unique_ptr<VeltHTMLParseHighlight> MakeHighlighter() {
  auto h = VeltHTMLParseHighlight::Create(nullptr);
  // These three strings are static members of VeltXMLSection, so setting them here affects every
  // highlighter in the process, not only H; they are set before any parse runs.
  koru::markup::VeltXMLSection::s_strStart = "<span class=\"hl\">";
  koru::markup::VeltXMLSection::s_strEnd = "</span>";
  koru::markup::VeltXMLSection::s_strAnchor = "<a name=\"HLN%d\"></a>";
  for (const char* w : {"python", "function", "modul*", "re?d", "the"})
    h->AddTerm(std::make_unique<HighlightTerm>(w, 0));
  std::vector<std::unique_ptr<HighlightTerm>> pair;
  pair.push_back(std::make_unique<HighlightTerm>("file", 0));
  pair.push_back(std::make_unique<HighlightTerm>("object*", 0));
  // The pair "file" and "object*" counts as a proximity hit within 5 word units, in either order
  // (the last argument, false, is the ordered flag).
  h->AddProximity(std::make_unique<ProxCheck>(std::move(pair), ProxHit::kUnitWord, 5, false));
  h->SetBaseHref("file:///docs/page.html");
  return h;
}

std::string ReadFile(const std::filesystem::path& p) {
  std::string data;
  // A page that cannot be read yields an empty string, which then shows as 0 KB with an MB/s
  // figure of 0.
  return VeltHTMLParseHighlight::ReadWholeFile(p.string(), data) ? data : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = argc > 1 ? argv[1] : "/usr/share/doc/python3.11/html";
  // An unparsable count gives 0 from strtoul, which leaves no pages and prints only the header and
  // a zero total.
  const std::size_t count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 8;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  if (!std::filesystem::is_directory(folder)) {
    std::fprintf(stderr, "%s is missing (Debian package python3.11-doc)\n", folder.c_str());
    return 1;
  }
  std::vector<std::pair<std::uintmax_t, std::filesystem::path>> pages;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (e.is_regular_file() && e.path().extension() == ".html")
      pages.emplace_back(e.file_size(), e.path());
  // Sorting through reverse iterators orders the pairs by size, largest first, with ties broken by
  // path; resize then keeps the COUNT largest pages.
  std::sort(pages.rbegin(), pages.rend());
  pages.resize(std::min(pages.size(), count));

  auto h = MakeHighlighter();
  std::printf("best of %d rounds; highlight = parse, mark, write the copy in memory "
              "(code page text); file = the same from the file, with reading and "
              "UTF-8 conversion both ways\n\n",
              rounds);
  std::printf("%-34s %9s %8s %10s %8s %10s %10s %8s\n", "page", "KB", "anchors", "highlight",
              "MB/s", "file", "libxml2", "MB/s");
  double total_ms = 0, total_file_ms = 0, total_xml_ms = 0, total_mb = 0;
  for (const auto& [size, path] : pages) {
    const std::string bytes = ReadFile(path);
    // The code-page text is produced once, outside the timing, so the "highlight" column leaves
    // out reading and conversion while the "file" column includes both.
    const std::string text = koru::platform::to_codepage(bytes, koru::platform::detect_encoding(bytes));
    const double mb = static_cast<double>(bytes.size()) / 1e6;
    int ok = 1;
    // Each round's result is ANDed into OK, so a single failed round marks the whole row as
    // failed.
    double ms = BestMs(rounds, [&] { ok &= h->ParseBuffer(text); });
    // Read after the buffer rounds and before ParseFile, so the anchor count belongs to the buffer
    // parse.
    int hits = h->GetHighlightCount();
    double file_ms = BestMs(rounds, [&] { ok &= h->ParseFile(path.string()); });
    double xml_ms = 0;
#ifdef KORU_BENCH_LIBXML2
    xml_ms = BestMs(rounds, [&] {
      // libxml2 gets the raw file bytes, declared as UTF-8; freeing the tree happens inside the
      // timed lambda, so its cost counts.
      htmlDocPtr doc = htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), path.c_str(), "utf-8",
                                      HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                          HTML_PARSE_NONET);
      if (doc) xmlFreeDoc(doc);
      else ok = 0;
    });
#endif
    std::string name = std::filesystem::relative(path, folder).string();
    // Throughput is MB divided by seconds: 2 MB highlighted in 40 ms gives 2 / 0.04 = 50 MB/s; a
    // libxml2 time of 0 (not built in) prints 0.0 instead of dividing by zero.
    std::printf("%-34s %9.0f %8d %10.2f %8.1f %10.2f %10.2f %8.1f%s\n", name.c_str(),
                static_cast<double>(bytes.size()) / 1024, hits, ms, mb / (ms / 1000), file_ms,
                xml_ms, xml_ms > 0 ? mb / (xml_ms / 1000) : 0.0, ok ? "" : "  (a parse failed)");
    total_ms += ms;
    total_file_ms += file_ms;
    total_xml_ms += xml_ms;
    total_mb += mb;
  }
  // Total KB is rebuilt from the summed MB, so it can differ slightly from the sum of the per-page
  // KB figures.
  std::printf("%-34s %9.0f %8s %10.2f %8.1f %10.2f %10.2f %8.1f\n", "total", total_mb * 1e6 / 1024, "",
              total_ms, total_mb / (total_ms / 1000), total_file_ms, total_xml_ms,
              total_xml_ms > 0 ? total_mb / (total_xml_ms / 1000) : 0.0);
#ifndef KORU_BENCH_LIBXML2
  std::printf("(libxml2 not built in: no comparison)\n");
#endif
  return 0;
}
