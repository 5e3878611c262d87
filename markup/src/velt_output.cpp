#include "koru/markup/velt_output.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include "koru/markup/velt_section.h"
#include "koru/platform/trace.h"

namespace koru::markup {

namespace {
void TraceFileError(const std::string& name, int err) {
  char reason[256];
  std::snprintf(reason, sizeof reason, "%s", std::strerror(err));
  platform::trace("Cannot open output file %s because %s\n", name.c_str(), reason);
}
}  // namespace

VeltOutput::~VeltOutput() {
  CloseFile();
  DropPending();
}

void VeltOutput::CloseFile() {
  if (m_pFile && m_bOwnsFile) std::fclose(m_pFile);
  m_pFile = nullptr;
  m_bOwnsFile = false;
}

// The buffer is kept NUL-terminated right after its content (there is always
// room: Append grows it before the content fills it); the bytes past the
// terminator are never read, so emptying it need not clear a capacity that
// may have grown to megabytes.
void VeltOutput::Reset() {
  if (m_pBuffer) {
    m_pBuffer[0] = '\0';
    m_nLength = 0;
  }
  DropPending();
}

int VeltOutput::InitBuffer() {
  if (!m_pBuffer) m_pBuffer = std::make_unique<char[]>(m_nCapacity);
  m_pBuffer[0] = '\0';
  m_nLength = 0;
  return 1;
}

int VeltOutput::OpenFile(const std::string& name, bool create) {
  CloseFile();
  std::FILE* f = std::fopen(name.c_str(), create ? "wb" : "r+b");
  if (!f) {
    TraceFileError(name, errno);
    return 0;
  }
  m_pFile = f;
  m_strFileName = name;
  m_bOwnsFile = true;
  return 1;
}

int VeltOutput::AttachFile(std::FILE* file, bool owns) {
  CloseFile();
  m_pFile = file;
  m_bOwnsFile = owns;
  return 1;
}

int VeltOutput::Write(std::string_view text) {
  if (m_listPending.empty()) return WriteRaw(text);
  InternalItem item;
  item.m_nType = kItemText;
  item.m_strText.assign(text);
  item.m_bOwns = true;
  m_listPending.push_back(std::move(item));
  return 1;
}

int VeltOutput::WriteRaw(std::string_view text) {
  if (m_pFile && !text.empty()) {
    if (std::fwrite(text.data(), 1, text.size(), m_pFile) != text.size()) {
      TraceFileError(m_strFileName, errno);
      return 0;
    }
  }
  if (m_pBuffer) return Append(text);
  return 1;
}

int VeltOutput::Append(std::string_view text) {
  const std::size_t n = text.size();
  if (m_nLength + n >= m_nCapacity) {
    std::size_t capacity = m_nCapacity;
    while (m_nLength + n >= capacity) {
      if (capacity > std::numeric_limits<std::size_t>::max() / 2) return 0;
      capacity *= 2;
    }
    // Not zero-filled: only the content and its terminator are ever read.
    std::unique_ptr<char[]> grown(new (std::nothrow) char[capacity]);
    if (!grown) return 0;  // the old buffer stays, still terminated
    std::memcpy(grown.get(), m_pBuffer.get(), m_nLength);
    m_pBuffer = std::move(grown);
    m_nCapacity = capacity;
  }
  if (n) std::memcpy(m_pBuffer.get() + m_nLength, text.data(), n);
  m_nLength += n;
  m_pBuffer[m_nLength] = '\0';
  return 1;
}

int VeltOutput::WriteSection(VeltSection* section, bool owns) {
  if (!section) return 0;
  if (!m_listPending.empty() || section->IsLocked()) {
    section->SetOwner(this);  // its release must flush this queue
    InternalItem item;
    item.m_nType = kItemSection;
    item.m_pSection = section;
    item.m_bOwns = owns;
    m_listPending.push_back(std::move(item));
    return 1;
  }
  int ok = WriteSectionNow(*section);
  // Ownership was handed over either way: a failed write must not leak it.
  if (owns) delete section;
  return ok ? 1 : 0;
}

int VeltOutput::WriteSection(std::unique_ptr<VeltSection> section) {
  return WriteSection(section.release(), true);
}

int VeltOutput::WriteSectionNow(VeltSection& section) {
  if (section.IsLocked()) return 0;
  section.ApplyMarkup();
  return WriteRaw(section.Text());
}

int VeltOutput::WriteItem(InternalItem& item) {
  switch (item.m_nType) {
    case kItemText: return WriteRaw(item.m_strText);
    case kItemSection: return item.m_pSection ? WriteSectionNow(*item.m_pSection) : 1;
    default:
      platform::trace("Unknown type %d in InternalItem structure!\n", item.m_nType);
      return 0;
  }
}

int VeltOutput::FlushPending() {
  if (m_bFlushing) return 0;  // a release while the queue is being written
  m_bFlushing = true;
  while (!m_listPending.empty()) {
    InternalItem& item = m_listPending.front();
    if (!WriteItem(item)) break;
    InternalItem done = std::move(item);
    m_listPending.pop_front();
    DeleteItem(done);
  }
  m_bFlushing = false;
  return m_listPending.empty() ? 1 : 0;
}

int VeltOutput::Finish(bool close) {
  if (!FlushPending()) return 0;
  if (m_pFile && close) {
    if (m_bOwnsFile) CloseFile();
    else std::fflush(m_pFile);  // not ours to close
  }
  return 1;
}

void VeltOutput::DeleteItem(InternalItem& item) {
  switch (item.m_nType) {
    case kItemText: break;
    case kItemSection: {
      VeltSection* s = item.m_pSection;
      item.m_pSection = nullptr;
      if (!s) break;
      if (!item.m_bOwns) {
        if (s->GetOwner() == this) s->SetOwner(nullptr);
      } else if (s->IsLocked()) {
        // Hits still point to it: it deletes itself on its last release.
        s->Orphan();
      } else {
        delete s;
      }
      break;
    }
    default: platform::trace("%s", "\n\n******** Deleting InternalItem of unknown type!\n\n");
  }
}

void VeltOutput::DropPending() {
  std::deque<InternalItem> items;
  items.swap(m_listPending);
  for (InternalItem& item : items) DeleteItem(item);
}

}  // namespace koru::markup
