// Reading a list of documents into texts on several threads. Each worker has
// HTML readers and field definitions of its own (a reader keeps what it looked
// up in them); the results come back to the calling thread in list order, so
// text numbers, messages and the textbase written do not depend on the
// number of threads.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "koru/indexer/corpus.h"
#include "koru/indexer/index_definition.h"

namespace koru::indexer {

struct DocumentSource {
  // Absolute and normal; a string rather than a std::filesystem::path, which
  // keeps a list of its parts beside it: a collection of 170,000 documents
  // would hold some 50 MB of them.
  std::string path;
  int type;  // index into the definition's document types
};

// The documents below FOLDER whose names give a type of DEF, in path order
// (folder by folder, as std::filesystem::path compares);
// ERROR says why the folder could not be listed (whole or in part).
std::vector<DocumentSource> find_documents(const IndexDefinition& def, const std::filesystem::path& folder,
                                           std::string& error);

struct DocumentOutcome {
  std::optional<Text> text;         // nullopt: skipped
  std::string why;                  // why it was skipped, starting with the path
  std::vector<std::string> notes;   // what the reader had to say about it
};

// Hands each outcome to TAKE, in SOURCES order, on the calling thread; TAKE
// returns false to stop early. THREADS workers read (0: one per processor).
// DEF's field definitions and FTD files must have been checked already: a
// worker that cannot load them skips every document it takes, with the
// reason.
void read_documents(const IndexDefinition& def, const FieldSet& fields, const std::vector<DocumentSource>& sources,
                    unsigned threads, const std::function<bool(std::size_t, DocumentOutcome&&)>& take);

}  // namespace koru::indexer
