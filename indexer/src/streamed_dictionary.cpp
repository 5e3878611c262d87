/*
 * Takes words in merge order and writes the dictionary files. Each word's LOCATION data is
 * streamed out at once, and its address record is added to a table grouped by hash. Its posting
 * chains, one per field, become keyed records that are sorted within each hash's bucket and packed
 * into pages in a spill file. At finish these pages go to WORDTEXT or to sub-files, and the word
 * list is built from what each kept word left. add must see hashes in non-decreasing order, and
 * finish is called once after the last word. Word numbers come from a per-hash counter.
 */
#include "streamed_dictionary.h"

#include <algorithm>
#include <limits>

#include "chartable.h"
#include "bitmap_postings.h"
#include "coding.h"
#include "koru/indexer/inverted_index_writer.h"
#include "koru/indexer/paged_index.h"
#include "koru/indexer/postings.h"
#include "koru/indexer/word_list_writer.h"

namespace koru::indexer {
DictionaryStream::DictionaryStream(const IndexLayout& layout, TextbaseOutput& out,
                                   const std::filesystem::path& spill, const MessageSink& message)
    : layout_(layout),
      out_(out),
      message_(message),
      location_(out.path_of(velt::kCompLocation, 0)),
      bucket_start_(kAddressHashes + 1, 0),
      pages_path_(spill / "pages"),
      pages_file_(pages_path_) {
  next_number_.fill(1);  // number 0 with hash 0 would be identifier 0, "no word"
}

void DictionaryStream::add(std::string_view form, std::uint16_t hash, WordTexts& texts) {
  // Only the vectors that the previous word used are cleared, rather than all 128.
  for (std::uint8_t f : used_fields_) field_texts_[f].clear();
  used_fields_.clear();
  // The word's LOCATION data goes out as its texts come; taken back should
  // the word find no number.
  if (location_.size() > std::numeric_limits<std::uint32_t>::max())
    throw IndexError("the positional index outgrows 4 GB");
  // This offset is stored as a u32 in the address record, which is why the size is checked first.
  const std::uint64_t location_start = location_.size();
  location_bytes_.clear();
  // The bytes are flushed to LOCATION every kSegmentBytes, so a word found in many texts does not
  // keep all its positions in memory.
  LocationData location(location_bytes_);
  WordInText e;
  while (texts.next(e)) {
    for (std::uint8_t f : e.fields) {
      // field_texts_ has 128 slots, and a spilled entry naming a field past them is rejected.
      if (f >= field_texts_.size()) throw IndexError("a spilled word entry names field " + std::to_string(f));
      if (field_texts_[f].empty()) used_fields_.push_back(f);
      field_texts_[f].push_back(e.text);
    }
    location.add(e.positions);
    if (location_bytes_.size() >= kSegmentBytes) {
      location_.append(location_bytes_);
      location_bytes_.clear();
    }
  }
  location.finish();
  location_.append(location_bytes_);
  // Fields are sorted so that the chains and kept_fields_ list a word's fields in ascending order.
  std::sort(used_fields_.begin(), used_fields_.end());

  // The word's chains, field by field; the longest sets the numbers it
  // reserves.
  records_.clear();
  record_ends_.clear();
  // For each used field, this is the index of its first record in record_ends_; one final entry
  // marks the end.
  std::vector<std::size_t> chain_start;  // into record_ends_, by used field, and the end
  // Starting at 1 means a word with no fields still reserves one number.
  std::size_t longest = 1;
  for (std::uint8_t f : used_fields_) {
    chain_start.push_back(record_ends_.size());
    // Appends the field's records to records_ and the end offset of each record to record_ends_.
    append_posting_chain(field_texts_[f], layout_.record_limit, records_, record_ends_);
    longest = std::max(longest, record_ends_.size() - chain_start.back());
  }
  chain_start.push_back(record_ends_.size());
  std::uint32_t& next = next_number_[hash];
  // Numbers are u16, and the word takes next through next+longest-1. With next 65534, a longest
  // chain of 2 ends at 65535 and is kept, while a chain of 3 would reach 65536. A dropped word's
  // LOCATION bytes are cut off, and the counter is left alone so that shorter later words of the
  // hash may still fit.
  if (next + (longest - 1) > 0xFFFF) {
    ++dropped_;
    location_.truncate(location_start);
    return;
  }
  const auto number = static_cast<std::uint16_t>(next);
  next += static_cast<std::uint32_t>(longest);

  // Only a view of the form is kept, so the caller's string must stay valid until finish.
  kept_.push_back({form, hash, number, static_cast<std::uint32_t>(kept_fields_.size()),
                   static_cast<std::uint32_t>(used_fields_.size())});
  kept_fields_.insert(kept_fields_.end(), used_fields_.begin(), used_fields_.end());

  // Positional index: the word's address record and its LOCATION data.
  if (hash >= kAddressHashes) throw IndexError("word hash " + std::to_string(hash) + " out of range");
  // Fills the start of every hash up to this one, so hashes without words get empty ranges. For
  // example, after hash 3, a word of hash 6 sets entries 4, 5 and 6 to the same record index. This
  // relies on hashes coming in non-decreasing order.
  while (next_address_hash_ <= hash)
    bucket_start_[next_address_hash_++] = static_cast<std::uint32_t>(address_records_.size());
  // Each address record is 6 bytes: the word's first number, then where its LOCATION data starts.
  velt::put_u16(address_records_, number);
  velt::put_u32(address_records_, static_cast<std::uint32_t>(location_start));

  // Inverted index: its records under their keys, sorted with the rest of
  // the hash's when the hash is done.
  if (bucket_hash_ != hash) {
    // On the first call bucket_hash_ is -1, so an empty bucket is flushed.
    flush_bucket();
    bucket_hash_ = hash;
  }
  for (std::size_t k = 0; k < used_fields_.size(); ++k)
    for (std::size_t r = chain_start[k]; r < chain_start[k + 1]; ++r) {
      // Record r spans from the previous record's end (or 0) up to record_ends_[r] in records_.
      const std::size_t from = r == 0 ? 0 : record_ends_[r - 1];
      const std::size_t size = record_ends_[r] - from;
      // The r-th record of a field's chain takes the word's number plus r. With number 10 and a
      // chain of three records, the keys carry 10, 11 and 12 under that field.
      bucket_.push_back({velt::word_identifier(hash, used_fields_[k], static_cast<std::uint16_t>(number + (r - chain_start[k]))),
                         static_cast<std::uint32_t>(bucket_bytes_.size()), static_cast<std::uint32_t>(size)});
      bucket_bytes_.append(records_, from, size);
    }
}

void DictionaryStream::flush_bucket() {
  // Keys are distinct: a chain's records take the numbers its word reserved.
  std::sort(bucket_.begin(), bucket_.end(), [](const BucketEntry& a, const BucketEntry& b) { return a.key < b.key; });
  // Records are packed in key order, so the pages stay sorted by key.
  for (const BucketEntry& e : bucket_) pack(e.key, std::string_view(bucket_bytes_).substr(e.offset, e.size));
  bucket_.clear();
  bucket_bytes_.clear();
}

// As pack_pages: entries in key order fill each page before the next.
void DictionaryStream::pack(std::uint32_t key, std::string_view record) {
  // Page layout: a u16 entry count, then 6 bytes per entry (a u32 key and a u16 offset), then the
  // records. So a lone record needs 8 bytes plus its size.
  const std::size_t page_bytes = std::min(layout_.page_bytes, kMaxPageBytes);
  if (2 + 6 + record.size() > page_bytes)
    throw IndexError("a posting record of " + std::to_string(record.size()) + " bytes does not fit a page of " +
                     std::to_string(page_bytes));
  // Checks whether one more entry would overflow the page. With 2048-byte pages and two entries
  // holding 1900 bytes, a 200-byte record needs 2+18+1900+200 = 2120, so the page is closed first.
  if (!page_entries_.empty() && 2 + 6 * (page_entries_.size() + 1) + page_records_.size() + record.size() > page_bytes)
    end_page();
  // A new page notes whether the chain of the previous page's last record runs on into it.
  if (page_entries_.empty()) page_continues_ = previous_continues_;
  page_entries_.push_back({key, static_cast<std::uint32_t>(record.size())});
  page_records_ += record;
  // The continuation flag is read from the first byte of the record.
  previous_continues_ = !record.empty() && (static_cast<unsigned char>(record[0]) & velt::kPostingContinued);
}

void DictionaryStream::end_page() {
  std::string head;
  velt::put_u16(head, static_cast<std::uint16_t>(page_entries_.size()));
  // Record offsets count from the start of the page, after the header. Two records of 10 and 20
  // bytes get offsets 14 and 24.
  std::size_t offset = 2 + 6 * page_entries_.size();
  for (const auto& [key, size] : page_entries_) {
    velt::put_u32(head, key);
    velt::put_u16(head, static_cast<std::uint16_t>(offset));
    offset += size;
  }
  // With no entries this writes a page that has only a zero count, and its first key is 0.
  pages_.push_back({pages_file_.size(), static_cast<std::uint32_t>(head.size() + page_records_.size()),
                    page_entries_.empty() ? 0 : page_entries_.front().first, page_continues_});
  pages_file_.append(head);
  pages_file_.append(page_records_);
  page_entries_.clear();
  page_records_.clear();
}

// As lay_out_pages: pages [BEGIN, END) from segment FIRST_SEGMENT on, each on
// a segment boundary; FILE holds FIRST_SEGMENT segments already.
void DictionaryStream::lay_out(std::size_t begin, std::size_t end, std::size_t first_segment, OutputFile& file,
                               const InputFile& pages) {
  // Each page starts on a segment boundary and takes its size rounded up to whole segments. With
  // 2048-byte segments, a 3000-byte page takes two. FILE must not already be past FIRST_SEGMENT's
  // boundary, or the zero count below would wrap.
  std::string bytes;
  std::size_t segment = first_segment;
  for (std::size_t i = begin; i < end; ++i) {
    file.append_zeros(segment * kSegmentBytes - file.size());
    bytes.clear();
    pages.read_at(pages_[i].offset, pages_[i].size, bytes);
    file.append(bytes);
    segment += (pages_[i].size + kSegmentBytes - 1) / kSegmentBytes;
  }
}

void DictionaryStream::write_inverted_index(std::string& top_directory) {
  // The last page, or the one empty page of an index without entries.
  end_page();
  // The spill file is closed so it can be read back as an InputFile.
  pages_file_.close();
  const InputFile pages(pages_path_);

  // Uses the same segment arithmetic as lay_out, so each page's directory segment matches where
  // lay_out writes it. Segments must stay below kSubDirectorySegment, because top entries use that
  // value to point to a sub-file.
  auto directory_of = [&](std::size_t begin, std::size_t end, std::size_t first_segment) {
    std::vector<DirectoryEntry> directory;
    std::size_t segment = first_segment;
    for (std::size_t i = begin; i < end; ++i) {
      if (segment >= kSubDirectorySegment) throw IndexError("an index file would need more than 65534 segments");
      directory.push_back({pages_[i].first_key, static_cast<std::uint16_t>(segment)});
      segment += (pages_[i].size + kSegmentBytes - 1) / kSegmentBytes;
    }
    return directory;
  };

  OutputFile wordtext(out_.path_of(velt::kCompWordText, 0));
  // If the pages fit the top directory (its limit clamped to 1..kMaxTopEntries), they all go to
  // WORDTEXT from segment 0, and the top directory lists each page.
  if (pages_.size() <= std::clamp<std::size_t>(layout_.top_directory_limit, 1, kMaxTopEntries)) {
    top_directory = encode_directory(directory_of(0, pages_.size(), 0));
    lay_out(0, pages_.size(), 0, wordtext, pages);
    wordtext.close();
    return;
  }
  wordtext.close();  // written empty when sub-files hold the pages
  // Otherwise group_pages splits the pages into ranges of at most per_file pages. Each range
  // becomes one sub-file, and each sub-file gets one top entry keyed by its first page.
  const std::size_t per_file = std::clamp<std::size_t>(layout_.subfile_directory_limit, 1, kMaxDirectoryEntries);
  std::vector<bool> continues_chain;
  for (const Page& p : pages_) continues_chain.push_back(p.continues_chain);
  std::vector<DirectoryEntry> top;
  for (auto [begin, end] : group_pages(continues_chain, per_file)) {
    if (top.size() == kMaxSubfiles) throw IndexError("the inverted index needs more than 64 sub-files");
    top.push_back({pages_[begin].first_key, kSubDirectorySegment});
    if (end - begin > kMaxDirectoryEntries)
      throw IndexError("an index directory would need more than " + std::to_string(kMaxDirectoryEntries) +
                       " entries");
    // A sub-file opens with its own directory, rounded up to whole segments. With 2048-byte
    // segments, 400 pages need 2+2400 bytes, so the pages start at segment 2.
    const std::size_t first = (2 + 6 * (end - begin) + kSegmentBytes - 1) / kSegmentBytes;
    // Sub-files are numbered 0, 1, ... in the order of their top entries.
    OutputFile sub(out_.path_of(velt::kCompWrdTxt, static_cast<std::uint32_t>(top.size() - 1)));
    sub.append(encode_directory(directory_of(begin, end, first)));
    sub.append_zeros(first * kSegmentBytes - sub.size());
    lay_out(begin, end, first, sub, pages);
    sub.close();
  }
  top_directory = encode_directory(top);
}

std::string DictionaryStream::finish(const FieldSet& fields) {
  // The last hash's bucket is still open, and it has to be packed before the pages are written.
  flush_bucket();
  std::string top_directory;
  write_inverted_index(top_directory);

  // Fills the starts of hashes that had no word, including the one-past-last entry at index
  // kAddressHashes.
  while (next_address_hash_ <= kAddressHashes)
    bucket_start_[next_address_hash_++] = static_cast<std::uint32_t>(address_records_.size());
  if (location_.size() > std::numeric_limits<std::uint32_t>::max())
    throw IndexError("the positional index outgrows 4 GB");
  // A closing record with number 0 and the end of LOCATION gives the last word's LOCATION data an
  // end.
  velt::put_u16(address_records_, 0);
  velt::put_u32(address_records_, static_cast<std::uint32_t>(location_.size()));
  location_.close();
  std::string address;
  // The table holds kAddressHashes+1 u32 offsets, each shifted by kAddressTableBytes so that it
  // counts from the start of the file, where the records follow the table.
  for (std::uint32_t start : bucket_start_)
    velt::put_u32(address, static_cast<std::uint32_t>(kAddressTableBytes + start));
  address += address_records_;
  out_.write(velt::kCompAddress, 0, address);

  // The word list reads forms, numbers and the fields of postings.
  std::vector<FieldPostings> postings(kept_fields_.size());
  for (std::size_t i = 0; i < kept_fields_.size(); ++i) postings[i].field = kept_fields_[i];
  std::vector<VocabularyWord> words(kept_.size());
  for (std::size_t i = 0; i < kept_.size(); ++i) {
    words[i].form = kept_[i].form;
    words[i].hash = kept_[i].hash;
    words[i].number = kept_[i].number;
    words[i].postings = std::span<const FieldPostings>(postings).subspan(kept_[i].first_field, kept_[i].fields);
  }
  WordListFiles list = build_word_list(std::span<const VocabularyWord>(words), fields);
  out_.write(velt::kCompWords, 0, list.words);
  out_.write(velt::kCompTables, 0, list.tables);
  out_.write(velt::kCompTreeNos, 0, list.treenos);
  if (dropped_ && message_)
    message_(std::to_string(dropped_) + " words left out of the dictionary: too many words of one hash");
  return top_directory;
}

}  // namespace koru::indexer
