/*
 * Reads a document from a file or buffer into an input object, runs the virtual Parse on it with
 * out-of-memory caught, and turns each text run passed to OnText into a numbered section for
 * OnSection. CreateInput, CreateOutput and CreateSection are factories that subclasses override to
 * supply their own types. The word, sentence and paragraph counters, the break flags, the stop
 * flag and the decoded-ampersand list live in the object and are cleared by Reset. m_strFileName
 * holds the path only while ParseFile runs.
 */
#include "koru/markup/velt_parse_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <new>

#include "koru/platform/trace.h"

namespace koru::markup {

// No regular file is refused: a FIFO would block the reader, a device never end.
bool VeltParseFile::ReadWholeFile(const std::string& path, std::string& data) {
  // O_NONBLOCK keeps open itself from waiting on a FIFO before the type check below can refuse it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  // fstat on the opened descriptor checks the same file that will be read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<std::uint64_t>(st.st_size) > VeltParseFile::kMaxTextSize) {
    ::close(fd);
    return false;
  }
  auto size = static_cast<std::size_t>(st.st_size);
  try {
    data.assign(size, '\0');
  } catch (const std::bad_alloc&) {
    ::close(fd);
    return false;
  }
  std::size_t got = 0;
  while (got < size) {
    // read may return fewer bytes than asked, so the loop continues from the count already
    // received.
    ssize_t n = ::read(fd, data.data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return false;
    }
    // End of file came before the size fstat gave, so the file shrank while it was being read.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got < size) {
    platform::trace("%s", "Very weird: file is not the size indicated...\n");
    // The bytes read are kept, and the read still counts as a success.
    data.resize(got);
  }
  return true;
}

// Parse, with running out of memory on a huge document turned into a failed
// parse instead of the end of the program.
int VeltParseFile::GuardedParse(VeltInput& input) {
  try {
    return Parse(input);
  } catch (const std::bad_alloc&) {
    Report("Out of memory while parsing\n");
    return 0;
  }
}

int VeltParseFile::ParseFile(const std::string& path) {
  platform::trace("VeltParseFile parsing file:%s\n", path.c_str());
  struct stat st {};
  // A path that cannot be stat'ed fails without a report.
  if (::stat(path.c_str(), &st) != 0) return 0;
  std::string data;
  if (!ReadWholeFile(path, data)) {
    Report("Cannot read file " + path + " (not a readable regular file of at most 2 GB)\n");
    return 0;
  }
  std::unique_ptr<VeltInput> input = CreateInput();
  input->SetBuffer(data);
  // The path is set only for this parse, so the end-of-input report can name the file.
  m_strFileName = path;
  int result = GuardedParse(*input);
  m_strFileName.clear();
  return result;
}

int VeltParseFile::ParseBuffer(std::string_view text) {
  if (text.size() > kMaxTextSize) {
    Report("Text too large to parse\n");
    return 0;
  }
  std::unique_ptr<VeltInput> input = CreateInput();
  input->SetBuffer(text);
  return GuardedParse(*input);
}

int VeltParseFile::ParseInput(VeltInput& input) { return GuardedParse(input); }

void VeltParseFile::StopParsing(const std::string& reason) {
  // The HTML parser's loops check this after each callback and return 1, so a stop ends parsing as
  // a success.
  m_bStop = true;
  Report("Stopping parsing because: " + reason);
}

void VeltParseFile::DeleteOutput() { m_pOutput.reset(); }

std::unique_ptr<VeltOutput> VeltParseFile::CreateOutput() { return std::make_unique<VeltOutput>(); }

std::unique_ptr<VeltInput> VeltParseFile::CreateInput() { return std::make_unique<VeltInput>(); }

void VeltParseFile::Reset() {
  if (m_pOutput) m_pOutput->Reset();
  m_nWordNo = m_nSentenceNo = m_nParagraphNo = 0;
  m_bNewlineParagraph = m_bParagraphPending = m_bEndedSentence = m_bEndedParagraph = false;
  m_bStop = false;
  m_arrDecodedAmps.clear();
}

void VeltParseFile::Report(const std::string& message) {
  platform::trace("%s", message.c_str());
}

std::unique_ptr<VeltSection> VeltParseFile::CreateSection(const std::string& text) {
  return std::make_unique<VeltSection>(m_pOutput.get(), text);
}

void VeltParseFile::OnText(const std::string& text) {
  std::vector<std::size_t> amps;
  // Taking the list leaves the member empty even when no section is made, so offsets from this run
  // never carry into the next.
  amps.swap(m_arrDecodedAmps);  // they belong to this run only
  if (!m_bSectionsEnabled) return;
  std::unique_ptr<VeltSection> section = CreateSection(text);
  if (!section) return;
  section->SetDecodedAmpersands(std::move(amps));
  // A break that the previous text already made is not made twice.
  const bool pending = m_bParagraphPending;
  // Example: if the last section ended "Hi.", its trailing break already advanced the sentence
  // counter, so a pending break from an element adds only a paragraph.
  const bool add_sentence = pending && !m_bEndedSentence;
  const bool add_paragraph = pending && !m_bEndedParagraph;
  if (add_sentence) ++m_nSentenceNo;
  if (add_paragraph) ++m_nParagraphNo;
  section->SetFirstWordNumber(m_nWordNo);
  section->SetFirstSentenceNumber(m_nSentenceNo);
  section->SetFirstParagraphNumber(m_nParagraphNo);
  section->SetNewlineParagraph(m_bNewlineParagraph);
  section->Split();
  if (section->IsEmpty()) {
    // The break waits for the next text that has words.
    if (add_sentence) --m_nSentenceNo;
    if (add_paragraph) --m_nParagraphNo;
  } else {
    m_bParagraphPending = false;
    m_nWordNo = section->GetLastWordNumber();
    m_nSentenceNo = section->GetLastSentenceNumber();
    m_nParagraphNo = section->GetLastParagraphNumber();
    m_bEndedSentence = section->EndsWithSentenceBreak();
    m_bEndedParagraph = section->EndsWithParagraphBreak();
  }
  // OnSection receives the section even when it has no words.
  OnSection(std::move(section));
}

}  // namespace koru::markup
