// A small but complete textbase written by the indexer: titles, entries,
// pages, dates, a prefixed heading field, proximity fields with several
// sentences and paragraphs, and stored HTML pages, so that every kind of
// search, title, entry, text, context and highlighted open has data to work
// on. Used by the long-session test and by the fuzz targets.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "koru/indexer/corpus.h"
#include "koru/indexer/text_builder.h"
#include "koru/indexer/text_side_writers.h"
#include "koru/indexer/textbase_writer.h"

namespace koru::testing {

struct SmallTextbase {
  std::string folder;      // the textbase folder, with a trailing '/'
  std::string definition;  // its definition file
  std::string config;      // its index configuration
  std::string error;       // why it could not be written; empty on success
  int texts = 0;           // texts 1..TEXTS
};

namespace small_textbase_detail {

inline constexpr const char* kWords[] = {
    "cat",      "dog",     "bird",    "mouse",   "team",    "leader",   "network", "neural",
    "learning", "strategy", "market", "model",   "agent",   "e-mail",   "data",    "theory",
    "the",      "a",       "of",      "and",     "robust",  "search",   "paper",   "review",
    "caf\xe9",  "na\xefve",   "x",       "2-d",     "1998",    "tree",     "graph",   "cow"};
inline constexpr std::size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// A small deterministic generator, the same on every machine.
struct Lcg {
  std::uint32_t state;
  std::uint32_t next(std::uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  }
};

}  // namespace small_textbase_detail

constexpr int kSmallTitle = 1, kSmallPage = 2, kSmallDate = 3, kSmallHeads = 4, kSmallBody = 5,
              kSmallKeywords = 6;

// Writes a textbase named NAME (at most 8 characters) of TEXTS texts into
// FOLDER. The scratch folder variable NAME must be set by the caller.
inline SmallTextbase write_small_textbase(const std::filesystem::path& folder, const std::string& name,
                                          int texts = 12) {
  namespace ix = koru::indexer;
  using small_textbase_detail::kWordCount;
  using small_textbase_detail::kWords;
  ix::Corpus c;
  c.name = name;
  c.fields.define(kSmallTitle, {true, velt::kRuleProximity | velt::kRuleWildcard, "Title", "title", {}});
  c.fields.define(kSmallPage, {true, 0, "Page", "page", {}});
  c.fields.define(kSmallDate, {true, 0, "Date", "date", {}});
  c.fields.define(kSmallHeads, {true, velt::kRulePrefixHeader | velt::kRuleWildcard, "Heads", "heads", {}});
  c.fields.define(kSmallBody, {true, velt::kRuleProximity | velt::kRuleWildcard, "Body", "body", {}});
  c.fields.define(kSmallKeywords, {true, velt::kRuleInEntry | velt::kRuleWildcard, "Keywords", "keywords", {}});
  c.fields.set_role(velt::kRolePage, kSmallPage);
  c.fields.set_role(velt::kRoleDate, kSmallDate);
  small_textbase_detail::Lcg rng{12345};
  auto sentence = [&](int words) {
    std::string s;
    for (int w = 0; w < words; ++w) {
      if (w) s += ' ';
      s += kWords[rng.next(kWordCount)];
    }
    return s;
  };
  for (int t = 1; t <= texts; ++t) {
    ix::TextBuilder b(c.fields);
    const std::string title = sentence(3);
    const std::string keywords = sentence(2);
    std::string html = "<html><head><title>" + title + "</title></head><body><h1>" + title + "</h1>";
    b.set_title(title);
    b.set_entry(keywords);
    b.add_text(kSmallTitle, title);
    b.add_text(kSmallKeywords, keywords);
    b.add_text(kSmallHeads, "section " + std::to_string(t));
    const int paragraphs = 1 + static_cast<int>(rng.next(4));
    for (int p = 0; p < paragraphs; ++p) {
      html += "<p>";
      const int sentences = 1 + static_cast<int>(rng.next(4));
      for (int s = 0; s < sentences; ++s) {
        const std::string words = sentence(3 + static_cast<int>(rng.next(12)));
        b.add_text(kSmallBody, words);
        b.end_sentence();
        html += words + ". ";
      }
      b.end_paragraph();
      html += "</p>";
    }
    html += "</body></html>";
    b.add_page(static_cast<std::uint32_t>(t * 3));
    b.set_date(1990 + t % 10, 1 + t % 12, 1 + t % 28);
    b.set_stored(html);
    c.texts.push_back(b.finish());
  }
  ix::TextbaseFilesOptions options;
  options.index_dynamic = 0;
  auto writers = ix::complete_textbase_writers(options);
  SmallTextbase out;
  const ix::BuildResult built = ix::write_textbase(c, folder.string(), writers);
  if (!built.ok) {
    out.error = built.error;
    return out;
  }
  out.folder = folder.string() + "/";
  out.definition = (folder / ix::definition_file_name(c)).string();
  out.config = (folder / ix::index_config_file_name(c)).string();
  out.texts = texts;
  return out;
}

}  // namespace koru::testing
