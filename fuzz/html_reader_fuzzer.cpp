// HTML documents from arbitrary bytes through the indexer's document reader
// with the sample proceedings' field definitions, FTD records and special
// tags. A document that is read gives words whose positions and units agree.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "koru/config/file_ini.h"
#include "koru/indexer/html_document_reader.h"
#include "koru/indexer/index_definition.h"

namespace {

const std::string kSample = std::string(KORU_SOURCE_DIR) + "/samples/index/";

koru::indexer::FieldSet g_fields;
koru::config::FileINI g_defs;
std::unique_ptr<koru::indexer::HtmlDocumentReader> g_reader;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  koru::fuzz::quiet_environment();
  std::string error;
  auto set = koru::indexer::load_field_set(kSample + "koru98-fields.ini", error);
  if (!set || g_defs.load(kSample + "koru98-fields.ini") != 1 || g_defs.load_ftd(0, kSample + "papers.ftd", 0) != 1)
    std::abort();
  g_fields = *set;
  g_reader = std::make_unique<koru::indexer::HtmlDocumentReader>(g_fields, g_defs, 0, kSample + "special-tags.ini",
                                                                 [](std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string why;
  const auto text = g_reader->read(koru::fuzz::as_text(data, size), "fuzz.html", &why);
  if (!text) return 0;
  std::uint32_t previous = 0;
  for (const auto& word : text->words) {
    if (word.position < previous || word.position >= text->position_count) std::abort();
    if (text->form(word).empty()) std::abort();
    previous = word.position;
    (void)text->sentence_of(word.position);
    (void)text->paragraph_of(word.position);
  }
  return 0;
}
