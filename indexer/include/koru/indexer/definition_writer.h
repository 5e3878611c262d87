// The textbase definition file: [VELT] with the textbase's name and switches,
// and a [FIELDn] section per defined field with its name, rules, search
// name, INDEX list and special role, as the engine's definition reader reads
// them back.
#pragma once

#include <string>

#include "koru/indexer/corpus.h"

namespace koru::indexer {

struct DefinitionOptions {
  std::string title;       // TEXTBASETITLE; the reader keeps 17 bytes
  bool full_text = true;   // FULLTEXT
  int release = 1;
  int version = 1;
};

// Throws IndexError for a name the reader cannot hold (1..8 bytes), and for
// a field given two roles (a section names one).
std::string build_definition(const Corpus& corpus, const DefinitionOptions& options = {});

}  // namespace koru::indexer
