// One component file of a small valid textbase replaced by arbitrary bytes,
// then the engine started on that textbase through the C interface and a
// fixed list of operations run: searches of every kind, result walks
// (titles, entries, texts, pages, contexts), list combinations and saved
// lists. KORU_FUZZ_COMPONENT names the file, relative to the textbase folder
// (WORDS, INDEX/WORDS.QRN); each input gets a fresh copy of the
// textbase and a fresh start of the engine.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine_walk.h"
#include "fuzz_support.h"
#include "velt/velt.h"

namespace {

namespace fs = std::filesystem;

std::string g_component;
fs::path g_definition_name;

void run_operations() {
  struct Search {
    const char* query;
    std::uint8_t field;
  };
  static const Search searches[] = {
      {"cat", 0},           {"dog and bird", 0},  {"cat or mouse not cow", 0}, {"c*", 0},
      {"?at", 0},           {"team!", 0},         {"team* /5w leader*", 0},    {"cat /1s dog", 0},
      {"cat /0p dog", 0},   {"cat +3w dog", 0},   {"\"neural network\"", 0},   {"title:cat", 0},
      {"section", 4},       {"keywords:data", 0}, {"12", 2},                   {"1/1/91-31/12/95", 3},
      {"#1.1.1996-", 3},    {"e-mail", 0},        {"caf\xe9 or na\xefve", 0},   {"^cat", 0},
  };
  VELT_RESULTLIST kept = VELT_RESULTLIST_EMPTY;
  for (const Search& s : searches) {
    const VELT_RESULTLIST list = VELT_search(1, s.query, s.field);
    koru::fuzz::walk_list(list, 3);
    kept = VELT_resultlist_or(kept, list, 1);
  }
  const VELT_RESULTLIST sub = VELT_search_subfield(1, 1, "cat", "cat");
  koru::fuzz::walk_list(sub, 1);
  VELT_resultlist_destroy(sub);
  if (kept > 0) {
    koru::fuzz::saved_roundtrip(kept, koru::fuzz::run_folder() / "component-saved.bin");
    const VELT_RESULTLIST cats = VELT_search(1, "cat", 0);
    VELT_resultlist_destroy(VELT_resultlist_not(VELT_resultlist_copy(kept), cats, 1));
  }
  VELT_resultlist_destroy(kept);
  // Texts by number, found or not.
  for (std::uint32_t textno : {1u, 2u, 12u, 13u, 0xFFFFFFFFu}) {
    VELT_TEXT text = VELT_text_load(1, textno, VELT_RESULTLIST_NEUTRAL);
    koru::fuzz::walk_text(text);
    if (text != nullptr) VELT_text_discard(text);
  }
}

// A fresh copy of the textbase in FOLDER with the component replaced.
void make_copy(const fs::path& folder, std::string_view bytes) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  const fs::path source = koru::fuzz::small_textbase().folder;
  for (const auto& entry : fs::recursive_directory_iterator(source)) {
    const fs::path target = folder / fs::relative(entry.path(), source);
    if (entry.is_directory()) fs::create_directories(target);
    else if (fs::relative(entry.path(), source) != g_component) {
      fs::create_directories(target.parent_path());
      fs::create_hard_link(entry.path(), target);
    }
  }
  koru::fuzz::write_file(folder / g_component, bytes);
}

// The component files the engine reads: everything but the definition file
// (fuzzed on its own) and the index configuration and document list, which
// only the search service reads.
bool engine_component(const fs::path& relative) {
  const std::string ext = relative.extension().string();
  return relative != g_definition_name && ext != ".cfg" && relative.filename() != "Dict.qrn";
}

// The file NAME stands for: a path inside the textbase folder, or a file
// name with or without its extension ("WORDS" for INDEX/WORDS.QRN).
std::string find_component(const fs::path& folder, const std::string& name) {
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), folder);
    if (!engine_component(relative)) continue;
    if (relative == name || relative.filename() == name || relative.stem() == name) return relative.string();
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  koru::fuzz::quiet_environment();
  const auto& tb = koru::fuzz::small_textbase();
  g_definition_name = fs::path(tb.definition).filename();
  const char* component = std::getenv("KORU_FUZZ_COMPONENT");
  g_component = component != nullptr ? find_component(tb.folder, component) : std::string();
  if (g_component.empty()) {
    std::fprintf(stderr, "set KORU_FUZZ_COMPONENT to one of these files of the textbase:\n");
    for (const auto& entry : fs::recursive_directory_iterator(tb.folder))
      if (entry.is_regular_file() && engine_component(fs::relative(entry.path(), tb.folder)))
        std::fprintf(stderr, "  %s\n", fs::relative(entry.path(), tb.folder).c_str());
    std::exit(2);
  }
  if (const fs::path seeds = koru::fuzz::seed_folder(); !seeds.empty()) {
    std::error_code ec;
    fs::copy_file(fs::path(tb.folder) / g_component, seeds / fs::path(g_component).filename(),
                  fs::copy_options::overwrite_existing, ec);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path folder = koru::fuzz::run_folder() / "damaged";
  make_copy(folder, koru::fuzz::as_text(data, size));
  const std::string definition = (folder / g_definition_name).string();
  const std::string textbase = folder.string() + "/";
  if (VELT_init_no_callbacks(definition.c_str(), textbase.c_str()) == 1) run_operations();
  VELT_uninit(1);
  return 0;
}
