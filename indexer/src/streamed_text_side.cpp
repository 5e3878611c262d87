/*
 * Writes the text-side files of a streamed build one text at a time. Each stream keeps only what
 * it must patch or write at finish. Text files are opened in turn as text numbers cross
 * kTextsPerFile, each with a location directory at its start that is filled while texts are placed
 * and written back on close. Titles, entries, the document list and the unit files append as they
 * go, and their finish methods write the heads and directories.
 */
#include "streamed_text_side.h"

#include "koru/indexer/document_list_writer.h"
#include "koru/indexer/paged_index.h"
#include "koru/indexer/text_file_writer.h"
#include "koru/indexer/text_side_writers.h"

namespace koru::indexer {

void TextFilesStream::open(std::uint32_t number) {
  number_ = number;
  file_ = std::make_unique<OutputFile>(out_.path_of(velt::kCompText, number));
  // The directory's room is reserved as zeros at the start of the file and patched over in close.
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
  // A new file opens when the text falls into a different group of kTextsPerFile. The previous
  // file is closed first, so its directory is written.
  if (!file_ || t / kTextsPerFile != number_) {
    close();
    open(t / kTextsPerFile);
  }
  // Takes the current file size as the text's offset and notes the text in directory_, then
  // returns the bytes to store.
  const std::string_view stored = place_text(t, text, file_->size(), directory_, message_);
  file_->append(stored);
  file_->append(text_padding(stored.size()));
}

void TextFilesStream::finish(std::uint32_t text_count) {
  // A build with no texts still gets text file 0, holding just an empty directory.
  if (!file_ && text_count == 0) open(0);
  close();
}

TitlesStream::TitlesStream(TextbaseOutput& out)
    : file_(out.path_of(velt::kCompHeader, 0)), runs_([this](std::string_view run) { file_.append(run); }) {
  // Title runs start after kTitleFirstSegment zeroed segments of 2048 bytes.
  file_.append_zeros(kTitleFirstSegment * 2048);
}

void TitlesStream::add(std::uint32_t t, const Text& text) { runs_.add(t, text.title); }

std::string TitlesStream::finish() {
  std::string directory = runs_.finish();
  file_.close();
  return directory;
}

EntriesStream::EntriesStream(TextbaseOutput& out, const MessageSink& message)
    : out_(out),
      groups_(
          [this](std::uint32_t number, std::string_view group) {
            // Each group goes to the entry file numbered by EntryGroups. A change of number closes
            // the current file and opens the next.
            if (!file_ || number != file_number_) {
              if (file_) file_->close();
              file_number_ = number;
              file_ = std::make_unique<OutputFile>(out_.path_of(velt::kCompEntry, number));
            }
            file_->append(group);
          },
          message) {}

void EntriesStream::finish() {
  const std::string key = groups_.finish();
  file_->close();
  out_.write(velt::kCompEntryKey, 0, key);
}

DocumentListStream::DocumentListStream(TextbaseOutput& out, const MessageSink& message)
    : message_(message), file_(out.staging() / kDocumentListFile) {}

void DocumentListStream::add(std::uint32_t t, const Text& text) {
  file_.append(document_record(t, text.source, message_));
}

UnitsStream::UnitsStream(TextbaseOutput& out, UnitKind kind)
    : out_(out),
      kind_(kind),
      data_(out.path_of(kind == UnitKind::kSentence ? velt::kCompSentence : velt::kCompParag, 0)) {
  head_.reserve(kUnitHeadBytes);
}

void UnitsStream::add(std::uint32_t t, const Text& text) {
  // Records where text t's unit record starts in the data file, before the record is appended.
  note_unit_group(head_, t, data_.size());
  data_.append(unit_record(t, text, kind_));
}

void UnitsStream::finish() {
  // The head is closed with the final data size, which ends the last group.
  close_unit_head(head_, data_.size());
  data_.close();
  out_.write(kind_ == UnitKind::kSentence ? velt::kCompSentenceHead : velt::kCompParagHead, 0, head_);
}

}  // namespace koru::indexer
