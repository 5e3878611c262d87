// HTML documents from arbitrary bytes through the highlighter, with the
// sample proceedings' field definitions and special tags, a few plain and
// wildcard terms in several fields and proximity checks of each unit.
// A successful parse delivers exactly as many anchors as it counts.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "koru/config/file_ini.h"
#include "koru/markup/highlight_term.h"
#include "koru/markup/prox_check.h"
#include "koru/markup/prox_hit.h"
#include "koru/markup/velt_html_parse_highlight.h"
#include "koru/markup/velt_xml_section.h"

namespace {

using namespace koru::markup;

// The field definitions, FTD records and special tags that LLVMFuzzerInitialize loads all come
// from this folder of the source tree.
const std::string kSample = std::string(KORU_SOURCE_DIR) + "/samples/index/";
// Marks that no input is allowed to hold, so that the anchors can be counted.
const std::string kAnchor = "\x01@";

// Set up once in LLVMFuzzerInitialize and reused for every input, so each input runs against the
// same terms and proximity checks.
koru::config::FileINI g_defs;
std::unique_ptr<VeltHTMLParseHighlight> g_highlighter;

// Builds a proximity check over two terms in the same field. The terms are handed over by move, so
// the returned check owns them.
std::unique_ptr<ProxCheck> check(const char* first, const char* second, int unit, int distance, bool ordered,
                                 int field = 0) {
  std::vector<std::unique_ptr<HighlightTerm>> terms;
  terms.push_back(std::make_unique<HighlightTerm>(first, field));
  terms.push_back(std::make_unique<HighlightTerm>(second, field));
  return std::make_unique<ProxCheck>(std::move(terms), unit, distance, ordered);
}

// Counts matches that do not overlap, because each search resumes past the previous match. For
// example, "aaaa" holds "aa" twice, at 0 and 2.
std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

bool declares_charset(std::string_view text) {
  // OR-ing with 0x20 lowers ASCII capitals, so 'C' (0x43) becomes 'c' (0x63) and "CHARSET" matches
  // as well as "charset".
  for (std::size_t i = 0; i + 7 <= text.size(); ++i)
    if ((text[i] | 0x20) == 'c' && (text[i + 1] | 0x20) == 'h' && (text[i + 2] | 0x20) == 'a' &&
        (text[i + 3] | 0x20) == 'r' && (text[i + 4] | 0x20) == 's')
      return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  koru::fuzz::quiet_environment();
  // Each load must return 1. Any other result ends the process, since the highlighter would then
  // run without the sample fields.
  if (g_defs.load(kSample + "koru98-fields.ini") != 1 || g_defs.load_ftd(0, kSample + "papers.ftd", 0) != 1)
    std::abort();
  g_highlighter = VeltHTMLParseHighlight::Create(&g_defs);
  if (!g_highlighter->LoadSpecialTags(kSample + "special-tags.ini")) std::abort();
  g_highlighter->SetFieldFileType(0);
  g_highlighter->SetBaseHref("file:///srv/papers/");
  // The start, end and anchor marks all begin with byte 0x01. Each anchor is written as kAnchor
  // followed by its number.
  VeltXMLSection::s_strStart = "\x01[";
  VeltXMLSection::s_strEnd = "\x01]";
  VeltXMLSection::s_strAnchor = kAnchor + "%d";
  g_highlighter->AddTerm(std::make_unique<HighlightTerm>("cat", 0));
  g_highlighter->AddTerm(std::make_unique<HighlightTerm>("netw*", 0));
  g_highlighter->AddTerm(std::make_unique<HighlightTerm>("l?arning", 0));
  g_highlighter->AddTerm(std::make_unique<HighlightTerm>("strateg!", 0));
  g_highlighter->AddTerm(std::make_unique<HighlightTerm>("alpha", 2));
  g_highlighter->AddTerm(std::make_unique<HighlightTerm>("teams", 5));
  // The arguments are a word unit, a distance of 5 and no required order. The sentence check that
  // follows is ordered.
  g_highlighter->AddProximity(check("team*", "leader*", ProxHit::kUnitWord, 5, false));
  g_highlighter->AddProximity(check("cat", "dog", ProxHit::kUnitSentence, 1, true));
  g_highlighter->AddProximity(check("neural", "net*", ProxHit::kUnitParagraph, 0, false));
  g_highlighter->AddProximity(check("body", "text", ProxHit::kUnitField, 0, false, 6));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view html = koru::fuzz::as_text(data, size);
  // Only an input that the parser accepts with a result of 1 is checked.
  if (g_highlighter->ParseBuffer(html) != 1) return 0;
  // Input that holds 0x01 could spell out anchor marks itself, which would throw off the count, so
  // such input is left out of the check.
  if (html.find('\x01') == std::string_view::npos && !declares_charset(html)) {
    // Without a BODY element the count stays 0 whatever the copy holds.
    const std::size_t anchors =
        g_highlighter->HasBody() ? count(g_highlighter->GetCopy(), kAnchor) : 0;
    // A mismatch aborts, so the fuzzer keeps the input as a crash.
    if (anchors != static_cast<std::size_t>(g_highlighter->GetHighlightCount())) {
      std::fprintf(stderr, "copy holds %zu anchors, highlighter counts %d\n", anchors,
                   g_highlighter->GetHighlightCount());
      std::abort();
    }
  }
  return 0;
}
