// Writing a textbase text by text, in bounded memory: each text goes to the
// files that take texts in order (texts, titles, entries, document list,
// unit files) as it comes, and its words to sorted runs spilled beside the
// textbase; the dictionary files are written at the end, from the merged
// runs, word after word. What is held is the run being gathered (RUN_BYTES),
// the distinct word forms, and a few bytes a text; never the corpus.
//
// The textbase is byte for byte the one write_textbase() writes with
// complete_textbase_writers() from the same texts; only the order of
// messages differs. Like it, the folder is built beside DESTINATION and
// moved into place only when complete. It leaves the process's allocator as
// it is (keep_default_allocator): create it before any text builder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "koru/indexer/corpus.h"
#include "koru/indexer/text_side_writers.h"
#include "koru/indexer/textbase_writer.h"

namespace koru::indexer {

class StreamingTextbaseWriter {
 public:
  static constexpr std::size_t kDefaultRunBytes = std::size_t{16} << 20;

  StreamingTextbaseWriter(std::string name, FieldSet fields, const std::string& destination,
                          TextbaseFilesOptions options = {}, IndexLayout layout = {}, MessageSink message = {},
                          std::size_t run_bytes = kDefaultRunBytes);
  ~StreamingTextbaseWriter();
  StreamingTextbaseWriter(const StreamingTextbaseWriter&) = delete;
  StreamingTextbaseWriter& operator=(const StreamingTextbaseWriter&) = delete;

  // TEXT as the next text, numbered from 1. False once the build has failed,
  // at this text or before: finish() then says why.
  bool add(const Text& text);
  std::uint32_t text_count() const;
  // Spilled runs written so far.
  std::size_t runs() const;

  // Writes the rest and moves the textbase into place; nothing is left
  // behind on failure.
  BuildResult finish();

 private:
  struct Build;
  std::unique_ptr<Build> build_;
  std::string error_;
};

}  // namespace koru::indexer
