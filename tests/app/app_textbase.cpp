/*
 * Builds the shared test textbase once per process. Get writes five HTML papers and indexes each
 * with a title field, a category field and its body in field 0. It then writes the textbase,
 * writes a settings file naming the index configuration and the document file, points the settings
 * override at that file, and opens the connection as the program does. Any failure records a gtest
 * failure and returns nullptr.
 */
#include "app_textbase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "koru/indexer/corpus.h"
#include "koru/indexer/text_builder.h"
#include "koru/indexer/text_side_writers.h"
#include "koru/indexer/textbase_writer.h"
#include "koru/platform/settings.h"

namespace koru::app::testing {
namespace {

// Field 0 is the body, which needs no definition here.
constexpr int kTitleField = 1, kCategoryField = 7;

struct Paper {
  const char* category;
  const char* body;
};

// Paper i becomes text i + 1, titled kTitles[i]. The third body holds byte 0xE9, which suits the
// windows-1252 charset that html_of declares.
const Paper kPapers[] = {
    {"competitive", "The harbour trade grew with the tides."},
    {"competitive", "A harbour crane. The harbour at night. Every harbour sleeps."},
    {"working", "Owners of the harbour caf\xe9 talk."},
    {"working", "Lanes lead to the harbour."},
    {"competitive", "Workers load ships in the harbour."},
};

std::string html_of(const std::string& title, const std::string& body) {
  return "<html><head><meta charset=\"windows-1252\"><title>" + title + "</title></head><body><h1>" +
         title + "</h1><p>" + body + "</p></body></html>\n";
}

}  // namespace

AppTextbase* AppTextbase::Get() {
  static std::unique_ptr<AppTextbase> shared;
  static bool tried = false;
  if (tried) return shared.get();
  // The flag is set before building, so a failed build is not retried and later calls get nullptr.
  tried = true;
  auto tb = std::make_unique<AppTextbase>();
  const std::string root = tb->dir.str();
  ::setenv("APPTB", (root + "/scratch").c_str(), 1);  // the engine's scratch folder

  indexer::Corpus corpus;
  corpus.name = "APPTB";
  corpus.fields.define(kTitleField, {true, 0, "Title", "title", {}});
  corpus.fields.define(kCategoryField, {true, 0, "Category", "category", {}});
  int n = 0;
  for (const Paper& paper : kPapers) {
    const std::string title = kTitles[n];
    // n is incremented in this expression, after the title was taken, so kTitles[0] goes with
    // p1.html and the files run p1 to p5.
    const std::string path = root + "/papers/p" + std::to_string(++n) + ".html";
    tb->dir.write("papers/p" + std::to_string(n) + ".html", html_of(title, paper.body));
    indexer::TextBuilder b(corpus.fields);
    b.set_source(path);
    b.set_title(title);
    // Title and category are each a paragraph of their own, and the body is one sentence in field
    // 0.
    b.add_text(kTitleField, title);
    b.end_paragraph();
    b.add_text(kCategoryField, paper.category);
    b.end_paragraph();
    b.add_text(0, paper.body);
    b.end_sentence();
    b.end_paragraph();
    b.set_stored(title + "\n" + paper.body);
    corpus.texts.push_back(b.finish());
  }
  auto writers = indexer::complete_textbase_writers();
  const indexer::BuildResult built = indexer::write_textbase(corpus, root + "/tb", writers);
  if (!built.ok) {
    ADD_FAILURE() << "textbase not written: " << built.error;
    return nullptr;
  }
  const std::string config = root + "/tb/" + indexer::index_config_file_name(corpus);
  tb->documentFile = root + "/private/document.html";
  tb->dir.write("private/.keep", "");
  // open() reads ConfigFile from this section, and it fails with its own message when the section
  // is missing.
  const std::string section = std::string(platform::kRegistrySection);
  tb->settings = tb->dir
                     .write("settings.ini", "[" + section + "]\nConfigFile=" + config +
                                                "\ndocumentfile=" + tb->documentFile +
                                                "\ndocumentURL=file://" + tb->documentFile + "\n")
                     .string();
  platform::settings_set_override(tb->settings);
  // On failure tb is dropped here, taking its temporary folder with it, and shared stays empty.
  if (tb->connection.open() != 1) {
    ADD_FAILURE() << "textbase does not open";
    return nullptr;
  }
  shared = std::move(tb);
  return shared.get();
}

}  // namespace koru::app::testing
