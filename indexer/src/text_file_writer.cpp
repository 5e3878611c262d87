/*
 * Lays out the text files. Texts numbered from 1 are grouped kTextsPerFile to a file. Each file is
 * a location directory of 16-bit slots, followed by each text's readable bytes padded to
 * kTextAlignment. text_file_pieces yields these parts as views so they can be streamed without
 * copying, and build_text_file joins them into one string. The directory string is filled by
 * place_text and viewed by the first piece, so it must outlive the pieces.
 */
#include "koru/indexer/text_file_writer.h"

#include <algorithm>

#include "coding.h"
#include "koru/indexer/paged_index.h"

namespace koru::indexer {

std::size_t readable_text_length(std::string_view stored) {
  // find returns npos when there is no NUL, so the min then falls to the size or to
  // kMaxStoredText.
  const std::size_t end = std::min(stored.find('\0'), std::min(stored.size(), kMaxStoredText));
  std::size_t page_start = 0;  // the text start, then each '>' a page may start with
  for (std::size_t i = stored.find('>', 1); i < end; i = stored.find('>', i + 1)) {
    // This is the distance from the last accepted page start to this '>'. A gap over kPageCutReach
    // stops the scan at the earlier start.
    if (i - page_start > kPageCutReach)
      // No cut reaches this '>': end the text where the NUL is still in reach.
      return std::min(end, page_start + kLastPageReach);
    page_start = i;
  }
  return std::min(end, page_start + kLastPageReach);
}

std::string_view place_text(std::uint32_t t, const Text& text, std::uint64_t at, std::string& directory,
                            const MessageSink& message) {
  const std::size_t length = readable_text_length(text.stored);
  if (length < text.stored.size() && message)
    message("text " + std::to_string(t) + " (" + text.source + ") is stored up to byte " + std::to_string(length) +
            " of " + std::to_string(text.stored.size()) + ": its pages could not be cut further");
  // Slot t % kTextsPerFile receives the text's offset within the file, counted in kTextAlignment
  // units.
  velt::encode_u16(reinterpret_cast<unsigned char*>(directory.data()) + 2 * (t % kTextsPerFile),
                   static_cast<std::uint16_t>(at / kTextAlignment));
  return std::string_view(text.stored).substr(0, length);
}

std::string_view text_padding(std::size_t length) {
  static const char kZeros[kTextAlignment] = {};
  // The result is always at least one byte: a length already on the alignment gets a whole
  // kTextAlignment of zeros. For example, with an alignment of 16, a length of 32 gets 16 bytes
  // and 20 gets 12.
  return std::string_view(kZeros, kTextAlignment - length % kTextAlignment);
}

std::uint32_t text_file_count(const Corpus& corpus) {
  const std::uint32_t count = corpus.text_count();
  if (count > kMaxTextNumber)
    throw IndexError(std::to_string(count) + " texts: the text files hold at most " +
                     std::to_string(kMaxTextNumber));
  // File f covers numbers f*kTextsPerFile up to the next multiple minus one, so count /
  // kTextsPerFile + 1 files cover 1..count. With no texts, one file holds only its directory.
  return count / kTextsPerFile + 1;
}

std::vector<std::string_view> text_file_pieces(const Corpus& corpus, std::uint32_t f, std::string& directory,
                                               const MessageSink& message) {
  directory.assign(kLocationDirectoryBytes, '\0');
  std::vector<std::string_view> pieces{directory};
  std::size_t size = directory.size();
  // No text is numbered 0, so file 0 starts at 1 and its slot 0 stays zero.
  const std::uint32_t first = std::max<std::uint32_t>(1, f * kTextsPerFile);
  const std::uint32_t last = std::min(corpus.text_count(), (f + 1) * kTextsPerFile - 1);
  for (std::uint32_t t = first; t <= last; ++t) {
    const std::string_view stored = place_text(t, corpus.texts[t - 1], size, directory, message);
    pieces.push_back(stored);
    pieces.push_back(text_padding(stored.size()));
    size += stored.size() + pieces.back().size();
  }
  return pieces;
}

TextFile build_text_file(const Corpus& corpus, std::uint32_t f, const MessageSink& message) {
  std::string directory;
  const std::vector<std::string_view> pieces = text_file_pieces(corpus, f, directory, message);
  TextFile file{f, {}};
  std::size_t size = 0;
  for (std::string_view p : pieces) size += p.size();
  file.bytes.reserve(size);
  for (std::string_view p : pieces) file.bytes += p;
  return file;
}

std::vector<TextFile> build_text_files(const Corpus& corpus, const MessageSink& message) {
  std::vector<TextFile> files;
  for (std::uint32_t f = 0, n = text_file_count(corpus); f < n; ++f)
    files.push_back(build_text_file(corpus, f, message));
  return files;
}

}  // namespace koru::indexer
