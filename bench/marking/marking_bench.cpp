// Times VELT_context_mark_string on pages and queries built to be hard for
// the marker: every word of a page pairing with every other under a wide
// proximity, partners that occur only at the far end of the page, one term
// repeated many times, and terms made of long wildcard runs. Prints one
// line per case with the page size and the time taken.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bitmap.h"
#include "contents_list.h"
#include "query_node.h"
#include "result_list.h"
#include "velt/velt.h"

namespace {

struct Term {
  std::int32_t type;
  std::string word;
  std::uint32_t value = 0;
};

std::int32_t list_of(const std::vector<Term>& terms) {
  velt::Bitmap* b = velt::bitmap_new();
  velt::bitmap_set(b, 1);
  auto* contents = new velt::ContentsList;
  velt::contents_set_all_fields(*contents);
  velt::QueryNode** tail = &contents->terms;
  for (const Term& t : terms) {
    velt::QueryNode* n = velt::node_new();
    n->type = t.type;
    n->value = t.value;
    if (!t.word.empty()) velt::node_set_text(*n, t.word);
    *tail = n;
    tail = &n->next;
  }
  return velt::resultlist_register(1, b, contents);
}

// A page of prose: words, sentence ends, no paragraph marks.
std::string page(std::size_t bytes) {
  static const char* const words[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog",
                                      "and", "then", "runs", "away", "into", "forest", "again"};
  std::string text;
  for (std::size_t i = 0; text.size() < bytes; ++i) {
    text += words[(i * 7 + i / 3) % 15];
    text += (i % 12 == 11) ? ".\x07 " : " ";
  }
  return text;
}

void run(const char* name, const std::string& text, const std::vector<Term>& terms) {
  const std::int32_t list = list_of(terms);
  const auto start = std::chrono::steady_clock::now();
  VELT_CONTEXT c = VELT_context_mark_string(text.c_str(), nullptr, 0, list);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::uint32_t runs = 0;
  std::uint16_t s = 0, e = 0;
  for (std::uint32_t p = 0; p < 0xFFFF && VELT_context_next_highlight(c, static_cast<std::uint16_t>(p), &s, &e); p = e)
    ++runs;
  std::printf("%-34s %7zu bytes %9.4f s  %6u runs\n", name, text.size(), took.count(), runs);
  VELT_context_free(c);
  VELT_resultlist_destroy(list);
}

}  // namespace

int main() {
  const std::uint32_t para = velt::proximity_spec(99, velt::kUnitParagraph, velt::kEitherOrder);
  const std::uint32_t sent = velt::proximity_spec(3, velt::kUnitSentence, velt::kEitherOrder);
  const std::uint32_t word = velt::proximity_spec(4, velt::kUnitWord, velt::kEitherOrder);
  for (std::size_t size : {26000u, 56000u}) {
    const std::string text = page(size);
    run("* /99p *", text, {{6, "*"}, {11, "", para}, {6, "*"}});
    run("t* /3s zebra (at the end)", text + " zebra", {{6, "t*"}, {11, "", sent}, {8, "zebra"}});
    run("the /3w zebra (at the end)", text + " zebra", {{8, "the"}, {11, "", word}, {8, "zebra"}});
    std::vector<Term> repeated(2000, Term{8, "fox"});
    run("fox x 2000", text, repeated);
    run("f + 65000 stars + x", text, {{6, "f" + std::string(65000, '*') + "x"}});
  }
  return 0;
}
