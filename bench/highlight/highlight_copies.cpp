// Writes the highlighted copy of every HTML page under a folder to a mirror
// folder, for checking that a change to the markup code leaves its output
// byte for byte as it was: run the old and the new build into two folders
// and compare them (diff -r). Each page is highlighted with the benchmark's
// query (word proximity), a wildcard-heavy one (ordered sentence proximity)
// and one that marks every word (paragraph proximity), from the file and the
// code-page buffer; the copies go to <page>.1, <page>.2 ...
//
//   highlight_copies folder out_folder
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "koru/markup/prox_hit.h"
#include "koru/markup/velt_html_parse_highlight.h"
#include "koru/markup/velt_xml_section.h"
#include "koru/platform/codepage.h"

namespace {

using koru::markup::HighlightTerm;
using koru::markup::ProxCheck;
using koru::markup::ProxHit;
using koru::markup::VeltHTMLParseHighlight;

struct Query {
  std::vector<const char*> terms;
  const char* first;
  const char* second;
  std::int32_t unit;
  std::int32_t distance;
  bool ordered;
};

std::unique_ptr<VeltHTMLParseHighlight> MakeHighlighter(const Query& q) {
  auto h = VeltHTMLParseHighlight::Create(nullptr);
  for (const char* w : q.terms) h->AddTerm(std::make_unique<HighlightTerm>(w, 0));
  std::vector<std::unique_ptr<HighlightTerm>> pair;
  pair.push_back(std::make_unique<HighlightTerm>(q.first, 0));
  pair.push_back(std::make_unique<HighlightTerm>(q.second, 0));
  h->AddProximity(std::make_unique<ProxCheck>(std::move(pair), q.unit, q.distance, q.ordered));
  h->SetBaseHref("file:///docs/page \"&\xe9.html");
  return h;
}

bool Save(const std::filesystem::path& p, int ok, const std::string& copy, int anchors) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << "parsed " << ok << " anchors " << anchors << "\n";
  out.write(copy.data(), static_cast<std::streamsize>(copy.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: highlight_copies folder out_folder\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1], out = argv[2];
  koru::markup::VeltXMLSection::s_strStart = "<span class=\"hl\">";
  koru::markup::VeltXMLSection::s_strEnd = "</span>";
  koru::markup::VeltXMLSection::s_strAnchor = "<a name=\"HLN%d\"></a>";
  const Query queries[] = {
      {{"python", "function", "modul*", "re?d", "the"}, "file", "object*", ProxHit::kUnitWord, 5, false},
      {{"a*", "*ion", "e!!", "x", "3", "1?2"}, "class", "method*", ProxHit::kUnitSentence, 1, true},
      {{"*", "?"}, "see", "also", ProxHit::kUnitParagraph, 0, false},
  };
  std::vector<std::unique_ptr<VeltHTMLParseHighlight>> highlighters;
  for (const Query& q : queries) highlighters.push_back(MakeHighlighter(q));
  std::size_t pages = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file() || e.path().extension() != ".html") continue;
    const std::filesystem::path target = out / std::filesystem::relative(e.path(), folder);
    std::filesystem::create_directories(target.parent_path());
    std::string bytes;
    if (!VeltHTMLParseHighlight::ReadWholeFile(e.path().string(), bytes)) continue;
    const std::string text = koru::platform::to_codepage(bytes, koru::platform::detect_encoding(bytes));
    int n = 0;
    for (auto& h : highlighters) {
      int ok = h->ParseFile(e.path().string());
      Save(target.string() + "." + std::to_string(++n), ok, h->GetCopy(), h->GetHighlightCount());
      ok = h->ParseBuffer(text);
      Save(target.string() + "." + std::to_string(++n), ok, h->GetCopy(), h->GetHighlightCount());
    }
    ++pages;
  }
  std::printf("%zu pages written to %s\n", pages, out.c_str());
  return 0;
}
