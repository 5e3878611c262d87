#include "streamed_text_side.h"

#include <algorithm>

#include "coding.h"
#include "koru/indexer/document_list_writer.h"
#include "koru/indexer/entry_writer.h"
#include "koru/indexer/paged_index.h"
#include "koru/indexer/text_file_writer.h"
#include "koru/indexer/text_side_writers.h"

namespace koru::indexer {
namespace {

std::filesystem::path component_path(const TextbaseOutput& out, velt::Component c, std::uint32_t number) {
  return out.staging() / component_file_name(c, number);
}

}  // namespace

void TextFilesStream::open(std::uint32_t number) {
  number_ = number;
  file_ = std::make_unique<OutputFile>(component_path(out_, velt::kCompText, number));
  directory_.assign(kLocationDirectoryBytes, '\0');
  file_->append_zeros(kLocationDirectoryBytes);
}

void TextFilesStream::close() {
  if (!file_) return;
  file_->patch(0, directory_);
  file_->close();
  file_.reset();
}

void TextFilesStream::add(std::uint32_t t, const Text& text) {
  if (t > kMaxTextNumber)
    throw IndexError(std::to_string(t) + " texts: the text files hold at most " + std::to_string(kMaxTextNumber));
  if (!file_ || t / kTextsPerFile != number_) {
    close();
    open(t / kTextsPerFile);
  }
  const std::size_t length = readable_text_length(text.stored);
  if (length < text.stored.size() && message_)
    message_("text " + std::to_string(t) + " (" + text.source + ") is stored up to byte " + std::to_string(length) +
             " of " + std::to_string(text.stored.size()) + ": its pages could not be cut further");
  velt::encode_u16(reinterpret_cast<unsigned char*>(directory_.data()) + 2 * (t % kTextsPerFile),
                   static_cast<std::uint16_t>(file_->size() / kTextAlignment));
  // The NUL and the padding to the next boundary: 1 to kTextAlignment bytes.
  file_->append(std::string_view(text.stored).substr(0, length));
  file_->append_zeros(kTextAlignment - length % kTextAlignment);
}

void TextFilesStream::finish(std::uint32_t text_count) {
  if (!file_ && text_count == 0) open(0);
  close();
}

TitlesStream::TitlesStream(TextbaseOutput& out)
    : file_(component_path(out, velt::kCompHeader, 0)), used_(kTitleRunBytes) {  // full before the first run
  file_.append_zeros(kTitleFirstSegment * 2048);
}

void TitlesStream::add(std::uint32_t t, const Text& text) {
  TitleEntry e{t, stored_title(text.title)};
  const std::size_t need = 6 + e.title.size() + 1;
  if (used_ + need > kTitleRunBytes) {
    if (!run_.empty()) file_.append(encode_title_run(run_));
    run_.clear();
    run_first_.push_back(t);
    used_ = 2;
  }
  run_.push_back(std::move(e));
  used_ += need;
}

std::string TitlesStream::finish() {
  std::size_t runs = run_first_.size();
  if (!run_.empty()) {
    file_.append(encode_title_run(run_));
    // Fill the last group up to r runs with its last title; r may grow with
    // the runs, so settle both.
    const std::vector<TitleEntry> last{run_.back()};
    for (std::size_t r = title_group_runs(runs); runs % r != 0; r = title_group_runs(runs)) {
      file_.append(encode_title_run(last));
      run_first_.push_back(last.front().text);
      ++runs;
    }
  }
  if (runs > kMaxTitleRuns)
    throw IndexError("the titles need " + std::to_string(runs) + " runs of 4 segments; " +
                     "the title file holds at most " + std::to_string(kMaxTitleRuns));
  file_.close();
  std::string directory;
  const std::size_t r = title_group_runs(runs);
  velt::put_u16(directory, static_cast<std::uint16_t>(runs));
  for (std::size_t i = 0; i < runs; i += r) velt::put_u32(directory, run_first_[i]);
  return directory;
}

void EntriesStream::add(std::uint32_t t, const Text& text) {
  while (t >= group_first_ + kEntryGroupTexts) {
    write_group(group_first_ + static_cast<std::uint32_t>(kEntryGroupTexts) - 1);
    group_first_ += static_cast<std::uint32_t>(kEntryGroupTexts);
  }
  group_[t - group_first_] = text.entry;
  if (starts_.empty()) starts_.push_back(0);
  all_ += text.entry;
  starts_.push_back(static_cast<std::uint32_t>(all_.size()));
  last_text_ = t;
}

void EntriesStream::write_group(std::uint32_t last) {
  const std::string group = encode_fitting_entry_group(group_, group_first_, last, message_);
  const std::uint32_t number = group_first_ / kTextsPerEntryFile;
  if (!file_ || number != file_number_) {
    if (file_) file_->close();
    file_number_ = number;
    file_ = std::make_unique<OutputFile>(component_path(out_, velt::kCompEntry, number));
  }
  file_->append(group);
  for (std::string& e : group_) e.clear();
}

void EntriesStream::finish(std::uint32_t text_count) {
  write_group(text_count);
  file_->close();
  auto entry = [&](std::uint32_t t) {
    return std::string_view(all_).substr(starts_[t - 1], starts_[t] - starts_[t - 1]);
  };
  std::vector<std::uint32_t> order;
  for (std::uint32_t t = 1; t <= last_text_; ++t)
    if (!entry(t).empty()) order.push_back(t);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return entry(a) < entry(b); });
  std::string key;
  velt::put_u32(key, static_cast<std::uint32_t>(order.size()));
  for (std::uint32_t t : order) velt::put_u32(key, t);
  out_.write(velt::kCompEntryKey, 0, key);
}

DocumentListStream::DocumentListStream(TextbaseOutput& out, const MessageSink& message)
    : message_(message), file_(out.staging() / kDocumentListFile) {}

void DocumentListStream::add(std::uint32_t t, const Text& text) {
  const std::string& path = text.source;
  std::string record(kDocumentRecordBytes, '\0');
  if (path.size() <= kMaxDocumentPath && path.find('\0') == std::string::npos)
    record.replace(0, path.size(), path);
  else if (message_)
    message_("text " + std::to_string(t) + ": document path of " + std::to_string(path.size()) +
             " bytes left out of the document list (at most " + std::to_string(kMaxDocumentPath) + ")");
  file_.append(record);
}

UnitsStream::UnitsStream(TextbaseOutput& out, UnitKind kind)
    : out_(out),
      kind_(kind),
      data_(component_path(out, kind == UnitKind::kSentence ? velt::kCompSentence : velt::kCompParag, 0)) {
  head_.reserve(kUnitHeadBytes);
}

void UnitsStream::add(std::uint32_t t, const Text& text) {
  if (t > kMaxUnitText)
    throw IndexError(std::to_string(t) + " texts: the unit files reach text " + std::to_string(kMaxUnitText) +
                     " at most");
  if (t % kUnitGroupTexts == 0) {
    if (data_.size() > 0xFFFFFF) throw IndexError("the unit data outgrows the 24-bit offsets of its head file");
    velt::put_u24(head_, static_cast<std::uint32_t>(data_.size()));
  }
  const std::string units = encode_units(kind_ == UnitKind::kSentence ? text.sentences : text.paragraphs);
  if (units.size() > 0xFFFF)
    throw IndexError("text " + std::to_string(t) + " (" + text.source + ") has more units than " +
                     "its 65535 bytes of unit data hold");
  std::string length;
  if (units.size() <= 0xFF) {
    velt::put_u8(length, static_cast<std::uint8_t>(units.size()));
  } else {
    velt::put_u8(length, 0);
    velt::put_u16(length, static_cast<std::uint16_t>(units.size()));
  }
  data_.append(length);
  data_.append(units);
}

void UnitsStream::finish() {
  if (data_.size() > 0xFFFFFF) throw IndexError("the unit data outgrows the 24-bit offsets of its head file");
  while (head_.size() + 3 <= kUnitHeadBytes) velt::put_u24(head_, static_cast<std::uint32_t>(data_.size()));
  head_.resize(kUnitHeadBytes, '\0');
  data_.close();
  out_.write(kind_ == UnitKind::kSentence ? velt::kCompSentenceHead : velt::kCompParagHead, 0, head_);
}

}  // namespace koru::indexer
