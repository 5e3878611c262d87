// The output writer: appends what a parser writes, in document order, to a
// growing memory buffer and/or a file. A section that proximity hits still
// lock cannot be written yet; it is queued, with everything written after it,
// until its release lets the queue out in the order it was filled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace koru::markup {

class VeltSection;

class VeltOutput {
 public:
  static constexpr std::int32_t kItemText = 1;
  static constexpr std::int32_t kItemSection = 2;

  struct InternalItem {
    std::int32_t m_nType = kItemText;
    std::string m_strText;              // kItemText
    VeltSection* m_pSection = nullptr;  // kItemSection
    bool m_bOwns = false;               // the section is deleted with the item
  };

  VeltOutput() = default;
  virtual ~VeltOutput();
  VeltOutput(const VeltOutput&) = delete;
  VeltOutput& operator=(const VeltOutput&) = delete;

  // Empties the buffer (its capacity stays) and drops the queue.
  virtual void Reset();
  // Writes SECTION with its markup; 0 while it is locked or when writing fails.
  virtual int WriteSectionNow(VeltSection& section);
  virtual int WriteItem(InternalItem& item);

  int InitBuffer();
  // Opens NAME for writing: CREATE makes or empties it, otherwise an existing
  // file is written from its start.
  int OpenFile(const std::string& name, bool create);
  // Writes to FILE from now on; with OWNS the writer closes it.
  int AttachFile(std::FILE* file, bool owns);

  int Write(std::string_view text);
  int WriteRaw(std::string_view text);
  // Writes SECTION now, or queues it while it or anything before it waits.
  // With OWNS the writer deletes it once written (or when dropped).
  int WriteSection(VeltSection* section, bool owns);
  int WriteSection(std::unique_ptr<VeltSection> section);
  // Writes out the queue up to the first section still locked; 1 when empty.
  int FlushPending();
  // FlushPending; then, with CLOSE, closes an owned file. 0 when items wait.
  int Finish(bool close);

  // The document written so far, NUL-terminated. It may hold NUL bytes of its
  // own (binary input): GetLength/GetContent give its true extent.
  const char* GetBuffer() const { return m_pBuffer.get(); }
  std::size_t GetLength() const { return m_nLength; }
  std::size_t GetCapacity() const { return m_nCapacity; }
  std::string_view GetContent() const { return {m_pBuffer.get(), m_pBuffer ? m_nLength : 0}; }
  std::size_t PendingCount() const { return m_listPending.size(); }
  const std::string& GetFileName() const { return m_strFileName; }

 private:
  int Append(std::string_view text);
  void CloseFile();
  void DeleteItem(InternalItem& item);
  void DropPending();

  std::string m_strFileName;
  std::unique_ptr<char[]> m_pBuffer;
  std::size_t m_nCapacity = 100;
  std::size_t m_nLength = 0;
  std::FILE* m_pFile = nullptr;
  bool m_bOwnsFile = false;
  bool m_bFlushing = false;
  std::deque<InternalItem> m_listPending;
};

}  // namespace koru::markup
