/*
 * Builds the document list: one zero-filled record of kDocumentRecordBytes per text, in text
 * order, holding the text's source path.
 */
#include "koru/indexer/document_list_writer.h"

namespace koru::indexer {

std::string document_record(std::uint32_t t, const std::string& path, const MessageSink& message) {
  std::string record(kDocumentRecordBytes, '\0');
  // A path longer than kMaxDocumentPath, or one holding a NUL, is left out so its record stays all
  // zeros. It is reported through message, when one is given, with the text's 1-based number.
  if (path.size() <= kMaxDocumentPath && path.find('\0') == std::string::npos)
    record.replace(0, path.size(), path);
  else if (message)
    message("text " + std::to_string(t) + ": document path of " + std::to_string(path.size()) +
            " bytes left out of the document list (at most " + std::to_string(kMaxDocumentPath) + ")");
  return record;
}

std::string build_document_list(const Corpus& corpus, const MessageSink& message) {
  std::string list;
  list.reserve(corpus.texts.size() * kDocumentRecordBytes);
  for (std::size_t i = 0; i < corpus.texts.size(); ++i)
    list += document_record(static_cast<std::uint32_t>(i + 1), corpus.texts[i].source, message);
  return list;
}

}  // namespace koru::indexer
