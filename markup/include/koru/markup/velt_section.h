// A run of text between two pieces of markup, cut into words that carry
// document-wide word, sentence and paragraph numbers. Proximity hits hold
// references to a section, and while they do its writer keeps it back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace koru::markup {

class VeltOutput;

struct SectionWord {
  std::string m_strText;  // ASCII-lower-cased bytes of the word
  std::int32_t m_nStart = 0;
  std::int32_t m_nLength = 0;
  std::int32_t m_nEnd = 0;  // offset of the last byte
  std::int32_t m_nIndex = 0;
  bool m_bHit = false;
};

class VeltSection {
 public:
  VeltSection(VeltOutput* owner, std::string text);
  virtual ~VeltSection() = default;
  VeltSection(const VeltSection&) = delete;
  VeltSection& operator=(const VeltSection&) = delete;

  virtual void Split();
  virtual void ApplyMarkup() {}
  // Text from the first byte of word FIRST to the last byte of word LAST
  // (indexes clamped to the words there are); empty without words.
  virtual std::string GetTextRange(std::int32_t first, std::int32_t last) const;
  // The count fell below 1: the owner may now write what it held back.
  virtual void OnReleased();
  virtual bool IsWordChar(unsigned char c) const;

  void AddRef() { ++m_nRefs; }
  // May write, and so delete, this section (through the owner): do not touch
  // it after Release unless another reference is still held.
  void Release();
  bool IsLocked() const { return m_nRefs > 0; }
  std::int32_t RefCount() const { return m_nRefs; }
  bool IsEmpty() const { return m_arrWords.empty(); }
  std::string GetText() const { return m_strText; }
  const std::string& Text() const { return m_strText; }

  VeltOutput* GetOwner() const { return m_pOwner; }
  void SetOwner(VeltOutput* owner) { m_pOwner = owner; }
  // The writer gives the section up while references remain: it then deletes
  // itself when the last one is released.
  void Orphan();

  SectionWord* GetFirstWord();
  SectionWord* GetNextWord(const SectionWord* word);
  SectionWord* GetLastWord();
  std::size_t GetWordCount() const { return m_arrWords.size(); }
  const std::vector<SectionWord>& Words() const { return m_arrWords; }

  std::int32_t GetWordNumber(const SectionWord& word) const;
  std::int32_t GetSentenceNumber(const SectionWord& word) const;
  std::int32_t GetParagraphNumber(const SectionWord& word) const;
  std::int32_t GetLastWordNumber() const;
  std::int32_t GetLastSentenceNumber() const;
  std::int32_t GetLastParagraphNumber() const;
  bool EndsWithSentenceBreak() const;
  bool EndsWithParagraphBreak() const;
  const std::vector<std::uint32_t>& SentenceBreaks() const { return m_arrSentenceBreaks; }
  const std::vector<std::uint32_t>& ParagraphBreaks() const { return m_arrParagraphBreaks; }

  std::int32_t GetFirstWordNumber() const { return m_nFirstWord; }
  std::int32_t GetFirstSentenceNumber() const { return m_nFirstSentence; }
  std::int32_t GetFirstParagraphNumber() const { return m_nFirstParagraph; }
  void SetFirstWordNumber(std::int32_t n) { m_nFirstWord = n; }
  void SetFirstSentenceNumber(std::int32_t n) { m_nFirstSentence = n; }
  void SetFirstParagraphNumber(std::int32_t n) { m_nFirstParagraph = n; }
  void SetNewlineParagraph(bool on) { m_bNewlineParagraph = on; }
  bool IsSplit() const { return m_bSplit; }

  // Offsets of the "&" bytes of the text that entity decoding produced; they
  // are escaped again whatever follows them when the section is written.
  void SetDecodedAmpersands(std::vector<std::size_t> offsets) { m_arrDecodedAmps = std::move(offsets); }
  const std::vector<std::size_t>& DecodedAmpersands() const { return m_arrDecodedAmps; }

 protected:
  VeltOutput* m_pOwner;
  std::string m_strText;
  std::int32_t m_nRefs = 0;
  std::int32_t m_nFirstWord = 0;
  std::int32_t m_nFirstSentence = 0;
  std::int32_t m_nFirstParagraph = 0;
  std::vector<SectionWord> m_arrWords;  // not touched after Split: hits keep pointers
  std::vector<std::uint32_t> m_arrSentenceBreaks;
  std::vector<std::uint32_t> m_arrParagraphBreaks;
  bool m_bSplit = false;
  bool m_bNewlineParagraph = true;
  bool m_bOrphaned = false;
  std::vector<std::size_t> m_arrDecodedAmps;
};

}  // namespace koru::markup
