/*
 * Builds one numeric index file per field. NumericIndexBuilder::add records, for each field and
 * stored value (the value plus stored_value_offset), the texts holding it. files() then turns each
 * field's values into keyed posting chains, packs them into pages with a directory and skips
 * fields whose file number is taken. build_numeric_indexes feeds texts 1 to text_count in order,
 * and add relies on that order to drop repeats.
 */
#include "koru/indexer/numeric_index_writer.h"

#include <deque>
#include <map>
#include <string_view>

#include "koru/indexer/paged_index.h"
#include "koru/indexer/postings.h"

namespace koru::indexer {
namespace {

// The entries of a numeric index and the records they view.
struct NumericEntries {
  // Entries hold string_views into records, and deque emplace_back never moves existing elements.
  std::deque<std::string> records;  // a deque: records never move
  std::vector<IndexEntry> entries;
};

// Overflow records of a value's chain are keyed with the next value and placed before that value's
// own record. For keys 5 and 9 where key 5 needs two records, the entries are (5,r0), (9,r1),
// (9,first of 9). After the last value they go under last key + 1, closed by an empty posting
// record.
NumericEntries numeric_entries(const NumericIndexBuilder::ValueTexts& values, std::size_t record_limit) {
  NumericEntries out;
  auto keep = [&](std::string record) -> std::string_view { return out.records.emplace_back(std::move(record)); };
  std::vector<std::string> carried;  // chain records waiting for the next key
  for (const auto& [key, texts] : values) {
    for (std::string& r : carried) out.entries.push_back({key, keep(std::move(r))});
    std::vector<std::string> chain = encode_posting_chain(texts, record_limit);
    out.entries.push_back({key, keep(std::move(chain.front()))});
    carried.assign(std::make_move_iterator(chain.begin() + 1), std::make_move_iterator(chain.end()));
  }
  if (!carried.empty()) {
    // add caps stored keys at 0xFFFFFFFE, so adding 1 cannot wrap.
    const std::uint32_t after = values.rbegin()->first + 1;
    for (std::string& r : carried) out.entries.push_back({after, keep(std::move(r))});
    out.entries.push_back({after, keep(encode_empty_posting_record())});
  }
  return out;
}

}  // namespace

// The highest key keeps room for the closing key after it.
NumericIndexBuilder::NumericIndexBuilder(const NumericIndexLayout& layout)
    : layout_(layout), max_value_(0xFFFFFFFEu - layout.stored_value_offset) {}

void NumericIndexBuilder::add(std::uint32_t t, const std::vector<NumericValue>& numbers) {
  for (const NumericValue& v : numbers) {
    if (v.value > max_value_) {
      ++out_of_range_;
      continue;
    }
    auto& texts = fields_[v.field][v.value + layout_.stored_value_offset];
    // Only a repeat of the latest text is dropped, which holds all repeats only while texts arrive
    // in rising order.
    if (texts.empty() || texts.back() != t) texts.push_back(t);
  }
}

std::vector<NumericIndexFile> NumericIndexBuilder::files(const MessageSink& message) const {
  // Values too large to store are counted in add and reported once here.
  if (out_of_range_ && message)
    message(std::to_string(out_of_range_) + " numeric values too large for the numeric index left out");

  std::vector<NumericIndexFile> files;
  std::map<std::uint32_t, std::uint8_t> numbers_taken;
  for (const auto& [field, values] : fields_) {
    // Clearing bit 0x40 makes two fields share a file number; the first one reached keeps the
    // file.
    const std::uint32_t number = field & ~0x40u;
    if (auto [it, fresh] = numbers_taken.emplace(number, field); !fresh) {
      if (message)
        message("numeric index of field " + std::to_string(field) + " left out: its file is field " +
                std::to_string(it->second) + "'s");
      continue;
    }
    const NumericEntries entries = numeric_entries(values, layout_.record_limit);
    const std::vector<IndexPage> pages = pack_pages(entries.entries, layout_.page_bytes);
    files.push_back({field, number, file_with_directory(pages)});
  }
  return files;
}

std::vector<NumericIndexFile> build_numeric_indexes(const Corpus& corpus,
                                                    const NumericIndexLayout& layout,
                                                    const MessageSink& message) {
  NumericIndexBuilder builder(layout);
  for (std::uint32_t t = 1; t <= corpus.text_count(); ++t) builder.add(t, corpus.texts[t - 1].numbers);
  return builder.files(message);
}

}  // namespace koru::indexer
