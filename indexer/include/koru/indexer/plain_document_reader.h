// STOPGAP document reader, until the markup parser's extraction is wired
// into the indexer: reads a plain-text or HTML document into one Text of the
// corpus with a deliberately simple HTML reading (tags stripped, <script> and
// <style> and comments dropped, block tags as paragraph breaks, <title> as
// the title and as words of the TITLE-role field, a few named entities and
// numeric references). Replace it with the markup parser's reader; the
// corpus model stays as it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "koru/indexer/corpus.h"

namespace koru::indexer {

// The Text of DOCUMENT (bytes in any encoding the platform layer detects),
// or nullopt with WHY set for a document that is skipped: binary data, or no
// words at all.
std::optional<Text> read_plain_document(std::string_view document, const FieldSet& fields,
                                        const std::string& source, std::string* why = nullptr);

}  // namespace koru::indexer
