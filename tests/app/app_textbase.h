// A small textbase of five papers for the reader's tests, written by the
// indexer into a temporary folder together with the papers' HTML files, and
// opened as the program opens it. The engine holds one textbase per
// process, so the tests of one executable share it.
#pragma once

#include <memory>
#include <string>

#include "koru/search/textbase_connection.h"
#include "temp_dir.h"

namespace koru::app::testing {

struct AppTextbase {
  koru::testing::TempDir dir;
  search::CTextbaseConnection connection;
  std::string settings;  // a settings file naming the textbase and the document file
  std::string documentFile;

  // The shared textbase, built on first use; nullptr (with a gtest failure
  // recorded) when it cannot be built.
  static AppTextbase* Get();
};

// Titles of the five papers, in text-number order. Every paper holds the
// word "harbour"; paper 2 holds it three times in its body.
inline constexpr const char* kTitles[] = {"Tides and Trade", "Harbour Cranes at Night",
                                          "Caf\xe9 Owners", "Shipping Lanes", "Dock Workers"};

}  // namespace koru::app::testing
