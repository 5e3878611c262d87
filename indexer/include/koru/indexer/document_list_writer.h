// The document list (Dict.qrn in the TEXT folder): record t - 1, 261 bytes,
// holds the document path of text t, NUL-terminated and NUL-padded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "koru/indexer/corpus.h"
#include "koru/indexer/vocabulary.h"

namespace koru::indexer {

constexpr std::size_t kDocumentRecordBytes = 261;
constexpr std::size_t kMaxDocumentPath = kDocumentRecordBytes - 1;

// Text T's record for PATH. A path too long for its record (or holding a
// NUL) leaves the record empty, told to MESSAGE: a cut path would name
// another file.
std::string document_record(std::uint32_t t, const std::string& path, const MessageSink& message);

// Every text's record, in text order.
std::string build_document_list(const Corpus& corpus, const MessageSink& message = {});

}  // namespace koru::indexer
