// A small textbase written straight from the file layouts of texts, titles
// and entries, with the engine started on it, for the text, title, entry
// and hit-marking tests. Result lists are registered directly, with
// contents lists built from terms, so that no dictionary is needed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bitmap.h"
#include "coding.h"
#include "contents_list.h"
#include "query_node.h"
#include "report.h"
#include "result_list.h"
#include "startup.h"
#include "temp_dir.h"

namespace text_fixture {

// A text file: the location directory, then the texts on 256-byte
// boundaries in the order placed.
class TextFileBuilder {
 public:
  TextFileBuilder() : bytes_(8192, '\0') {}
  // Places TEXT (its NUL added) at the next boundary and points INDEX at it.
  void place(std::uint32_t index, const std::string& text) {
    bytes_.resize((bytes_.size() + 255) / 256 * 256, '\0');
    set_directory(index, static_cast<std::uint16_t>(bytes_.size() / 256));
    bytes_ += text;
    bytes_ += '\0';
  }
  void set_directory(std::uint32_t index, std::uint16_t value) {
    velt::encode_u16(reinterpret_cast<unsigned char*>(bytes_.data()) + 2 * index, value);
  }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

// The title file and its directory (PRELOAD section D): TITLES_PER_RUN
// titles per 4-segment run, one run per group.
struct Titles {
  std::string file;
  std::string directory;
};
inline Titles build_titles(const std::map<std::uint32_t, std::string>& titles,
                           std::size_t titles_per_run) {
  Titles out;
  out.file.assign(10 * 2048, '\0');
  std::vector<std::uint32_t> lowest;
  auto it = titles.begin();
  while (it != titles.end()) {
    std::string run(8192, '\0');
    std::vector<std::pair<std::uint32_t, std::string>> entries;
    for (std::size_t k = 0; k < titles_per_run && it != titles.end(); ++k, ++it) entries.push_back(*it);
    lowest.push_back(entries.front().first);
    auto* p = reinterpret_cast<unsigned char*>(run.data());
    velt::encode_u16(p, static_cast<std::uint16_t>(entries.size()));
    std::size_t at = 2 + 6 * entries.size();
    for (std::size_t k = 0; k < entries.size(); ++k) {
      velt::encode_u32(p + 2 + 6 * k, entries[k].first);
      velt::encode_u16(p + 2 + 6 * k + 4, static_cast<std::uint16_t>(at));
      run.replace(at, entries[k].second.size(), entries[k].second);
      at += entries[k].second.size() + 1;
    }
    out.file += run;
  }
  velt::put_u16(out.directory, static_cast<std::uint16_t>(lowest.size()));
  for (std::uint32_t t : lowest) velt::put_u32(out.directory, t);
  return out;
}

// One entry group: ENTRIES[k] for k = t % 256 ("" for none), front-coded
// against the group's previous entry.
inline std::string build_entry_group(const std::map<std::uint32_t, std::string>& entries) {
  std::string group(2 + 512, '\0');
  velt::encode_u16(reinterpret_cast<unsigned char*>(group.data()), static_cast<std::uint16_t>(entries.size()));
  std::string previous;
  for (const auto& [k, entry] : entries) {
    std::size_t p = 0;
    while (p < previous.size() && p < entry.size() && p < 255 && previous[p] == entry[p]) ++p;
    velt::encode_u16(reinterpret_cast<unsigned char*>(group.data()) + 2 + 2 * k,
                     static_cast<std::uint16_t>(group.size()));
    group += static_cast<char>(p);
    group += entry.substr(p);
    group += '\0';
    previous = entry;
  }
  group.resize(6144, '\0');
  return group;
}

inline std::string build_preload(std::uint32_t texts, const std::string& section_d) {
  std::string out(316, '\0');
  auto* p = reinterpret_cast<unsigned char*>(out.data());
  velt::encode_u32(p, 0xFFFFFFFFu);
  out.replace(4, 5, "BOOKS");
  velt::encode_u16(p + 14, 0x0300);
  p[16] = 24;
  velt::encode_u16(p + 17, 3);
  velt::encode_u32(p + 260, texts);
  if (!section_d.empty()) {
    velt::encode_u32(p + 292, 316);
    velt::encode_u16(p + 296, static_cast<std::uint16_t>(section_d.size()));
  }
  return out + section_d;
}

constexpr const char* kDefinition =
    "[VELT]\nSIGN=VELTDB\nRELEASE=1\nTEXTBASENAME=BOOKS\nTEXTBASEVERSION=1\n"
    "TEXTBASETITLE=Proceedings\nLARGEMODEL=TRUE\nFULLTEXT=TRUE\n"
    "[FIELD1]\nNAME=Title\n[FIELD2]\nNAME=Body\n[FIELD3]\nNAME=Page\nINTERNAL=PAGE\n";

// A term of a contents list.
struct Term {
  std::int32_t type;
  std::string word;
  std::uint32_t value = 0;
  std::uint8_t field = 0;
};

class TextbaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("BOOKS", (dir_.path() / "scratch").c_str(), 1);
    velt::report_reset();
  }
  void TearDown() override {
    velt::engine_uninit(velt::kTextbaseHandle);
    ::unsetenv("BOOKS");
  }

  // Writes the component files given so far and starts the engine.
  void start(std::uint32_t texts = 100, const std::string& title_directory = "") {
    dir_.write("BOOKS.DEF", kDefinition);
    dir_.write("tb/PRELOAD/PRELOAD.QRN", build_preload(texts, title_directory));
    ASSERT_EQ(1, velt::engine_init((dir_.str() + "/BOOKS.DEF").c_str(), &none_,
                                   (dir_.str() + "/tb/").c_str()));
  }
  void write_component(const std::string& name, const std::string& bytes) {
    dir_.write("tb/TEXT/" + name, bytes);
  }

  // A list of texts TEXTS whose contents list holds TERMS (none when
  // TERMS is empty), every field bit set.
  std::int32_t list_of(const std::vector<std::uint32_t>& texts, const std::vector<Term>& terms = {}) {
    velt::Bitmap* b = velt::bitmap_new();
    for (std::uint32_t t : texts) velt::bitmap_set(b, t);
    velt::ContentsList* contents = nullptr;
    if (!terms.empty()) {
      contents = new velt::ContentsList;
      velt::contents_set_all_fields(*contents);
      velt::QueryNode** tail = &contents->terms;
      for (const Term& t : terms) {
        velt::QueryNode* n = velt::node_new();
        n->type = t.type;
        n->value = t.value;
        n->field = t.field;
        if (!t.word.empty()) velt::node_set_text(*n, t.word);
        *tail = n;
        tail = &n->next;
      }
    }
    return velt::resultlist_register(velt::kTextbaseHandle, b, contents);
  }

  koru::testing::TempDir dir_;
  VELT_CALLBACKS none_ = velt::no_callbacks_record();
};

}  // namespace text_fixture
