// The dictionary files of a streamed build, written word after word as the
// word runs merge (in order of word hash, then form, which is the order of
// word numbers within a hash): the inverted index, whose pages go to a spill
// file until it is known whether they fit WORDTEXT or need sub-files; the
// positional index, straight to LOCATION; and the word list, from what each
// word leaves (its form, number and fields), written at the end.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "koru/indexer/positional_index_writer.h"
#include "koru/indexer/textbase_output.h"
#include "koru/indexer/textbase_writer.h"
#include "output_file.h"
#include "word_runs.h"

namespace koru::indexer {

class DictionaryStream {
 public:
  DictionaryStream(const IndexLayout& layout, TextbaseOutput& out, const std::filesystem::path& spill,
                   const MessageSink& message);

  // The next word; numbers are given within each hash in the order words come.
  void add(std::string_view form, std::uint16_t hash, WordTexts& texts);

  // Writes what is left; the top directory of the inverted index (start-up
  // section C).
  std::string finish(const FieldSet& fields);

 private:
  struct Page {
    std::uint64_t offset;
    std::uint32_t size;
    std::uint32_t first_key;
    bool continues_chain;
  };
  struct Kept {  // a word of the word list
    std::string_view form;
    std::uint16_t hash, number;
    std::uint32_t first_field, fields;  // into kept_fields_
  };
  struct BucketEntry {
    std::uint32_t key, offset, size;  // record bytes in bucket_bytes_
  };

  void flush_bucket();
  void pack(std::uint32_t key, std::string_view record);
  void end_page();
  void write_inverted_index(std::string& top_directory);
  void lay_out(std::size_t begin, std::size_t end, std::size_t first_segment, OutputFile& file,
               const InputFile& pages);

  const IndexLayout& layout_;
  TextbaseOutput& out_;
  const MessageSink& message_;

  std::array<std::uint32_t, kAddressHashes> next_number_;
  std::size_t dropped_ = 0;

  // One word's texts, by field, and its positions.
  std::array<std::vector<std::uint32_t>, 128> field_texts_;
  std::vector<std::uint8_t> used_fields_;
  std::string records_;
  std::vector<std::size_t> record_ends_;
  std::string location_bytes_;

  std::vector<Kept> kept_;
  std::vector<std::uint8_t> kept_fields_;

  OutputFile location_;
  std::string address_records_;
  std::vector<std::uint32_t> bucket_start_;  // by hash, and one past the last
  std::size_t next_address_hash_ = 0;

  // Inverted index entries of the hash being written, sorted by key when
  // it is done, then packed into pages.
  int bucket_hash_ = -1;
  std::vector<BucketEntry> bucket_;
  std::string bucket_bytes_;
  std::filesystem::path pages_path_;
  OutputFile pages_file_;
  std::vector<Page> pages_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> page_entries_;  // key, record size
  std::string page_records_;
  bool page_continues_ = false;
  bool previous_continues_ = false;  // the last packed record's chain runs on
};

}  // namespace koru::indexer
