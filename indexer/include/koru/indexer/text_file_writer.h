// The texts: files TEXT0000, TEXT0001, ... of 4096 text numbers each (text t
// in file t / 4096 at index t % 4096). A file opens with its location
// directory, 4096 u16 values; text i lies at (d[i] + 65536 * w) * 256 bytes,
// w counting the decreases d[k] < d[k - 1] for k = 1..i. Each text is its
// stored bytes and a NUL, starting on a 256-byte boundary.
//
// Writing choices the reader leaves open:
//  - texts follow each other in index order right after the directory, so
//    consecutive locations differ by less than 65536 units and every wrap
//    of the 16-bit value shows as a decrease;
//  - index 0 of files after the first holds text 4096 * f like any other
//    index (its location is not 0, and wraps are counted from index 1);
//  - the reader cuts a text into pages before a '>' lying at least 1024
//    bytes before the end of the 24 to 28 segments it reads from the page
//    start; a text whose '>' lie too far apart for that would lose its tail
//    or loop on one page, so it is stored only as far as the pages reach;
//  - an embedded NUL would end the text early: the text is stored up to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "koru/indexer/corpus.h"
#include "koru/indexer/vocabulary.h"

namespace koru::indexer {

constexpr std::uint32_t kTextsPerFile = 4096;
constexpr std::size_t kLocationDirectoryBytes = 2 * kTextsPerFile;
constexpr std::size_t kTextAlignment = 256;
// Text file numbers stop at 63: bit 6 of a component number is the file
// layer's local-copy flag.
constexpr std::uint32_t kMaxTextFiles = 64;
constexpr std::uint32_t kMaxTextNumber = kMaxTextFiles * kTextsPerFile - 1;
// From a page start, the reader finds a cut only at a '>' at most this many
// bytes further on (24 segments, less the start's offset in its segment and
// the 1024 bytes it keeps clear), and the text's NUL when it lies at most
// kLastPageReach bytes further on.
constexpr std::size_t kPageCutReach = 24 * 2048 - 2047 - 1024 - 1;
constexpr std::size_t kLastPageReach = 24 * 2048 - 2047 - 1;
// One text with its NUL and padding stays below 65536 location units.
constexpr std::size_t kMaxStoredText = 65535 * kTextAlignment - 1;

struct TextFile {
  std::uint32_t number;
  std::string bytes;
};

// How much of STORED the reader can read back: the bytes before an embedded
// NUL, cut where no page cut is in reach. Equal to STORED.size() when all.
std::size_t readable_text_length(std::string_view stored);

// Text T placed at AT in its text file: its entry in the file's location
// DIRECTORY set, a text stored shorter than given told to MESSAGE; the
// stored bytes to write there, which text_padding() follows.
std::string_view place_text(std::uint32_t t, const Text& text, std::uint64_t at, std::string& directory,
                            const MessageSink& message);
// The NUL and the padding to the next boundary after a text of LENGTH
// bytes: 1 to kTextAlignment zero bytes.
std::string_view text_padding(std::size_t length);

// Number of text files the corpus needs. Throws IndexError when it has more
// texts than the files number.
std::uint32_t text_file_count(const Corpus& corpus);

// Text file NUMBER; texts stored shorter than given are told to MESSAGE.
TextFile build_text_file(const Corpus& corpus, std::uint32_t number, const MessageSink& message = {});

// The same file as pieces to write end to end: DIRECTORY (filled here), then
// per text its stored bytes and the zero bytes that end and align it. The
// pieces view DIRECTORY and the corpus's stored texts, so a large file is
// never copied whole.
std::vector<std::string_view> text_file_pieces(const Corpus& corpus, std::uint32_t number,
                                               std::string& directory, const MessageSink& message = {});

// Every text file (a textbase writer takes them one at a time instead).
std::vector<TextFile> build_text_files(const Corpus& corpus, const MessageSink& message = {});

}  // namespace koru::indexer
