// A read-only tokenizer over a byte text: a moving position plus the last run
// of space characters it skipped, so that parsers can copy whitespace to their
// output where it belongs. The text is not copied and must outlive the input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace koru::markup {

class VeltInput {
 public:
  VeltInput() = default;
  virtual ~VeltInput() = default;
  VeltInput(const VeltInput&) = delete;
  VeltInput& operator=(const VeltInput&) = delete;

  // The three byte sets below are read into a table at the first SetBuffer,
  // so an input kind must always give the same sets.

  // Bytes that SkipSpace skips.
  virtual std::string_view GetSpaceChars() const;
  // Bytes that end a word.
  virtual std::string_view GetDelimiters() const;
  // Delimiters that ReadWord returns as one-byte words.
  virtual std::string_view GetSingleChars() const;

  void SetBuffer(std::string_view text);
  bool AtEnd() const { return m_nRemaining == 0; }
  // The byte at the position; NUL at the end.
  char PeekChar() const { return m_nRemaining == 0 ? '\0' : *m_pPos; }
  std::size_t Remaining() const { return m_nRemaining; }
  // True when the bytes at the position begin with S.
  bool LookingAt(std::string_view s) const {
    return std::string_view(m_pPos, m_nRemaining).substr(0, s.size()) == s;
  }

  void Skip(std::size_t n);
  void SkipSpace();
  std::string TakeSpace();
  std::string ReadWord();
  std::string PeekWord() const;
  std::string ReadUntil(char c, bool consume);
  std::string ReadUntil(std::string_view s, bool consume);
  // The bytes before the first byte of SET (or the whole rest); the position
  // stops at that byte. Does not skip space.
  std::string ReadUntilAny(std::string_view set);
  // A quoted value (either quote kind) or, unless QUOTED_ONLY, a word.
  bool ReadValue(std::string& value, bool quoted_only);
  void SetLowerCase(bool on) { m_bLowerCase = on; }
  bool IsLowerCase() const { return m_bLowerCase; }
  const std::string& LastSpace() const { return m_strLastSpace; }

 private:
  // Bits of the byte class table.
  static constexpr std::uint8_t kSpace = 1;
  static constexpr std::uint8_t kDelimiter = 2;
  static constexpr std::uint8_t kSingle = 4;

  void BuildClasses();
  std::uint8_t ClassOf(char c) const { return m_aClass[static_cast<unsigned char>(c)]; }
  bool IsSpace(char c) const { return (ClassOf(c) & kSpace) != 0; }
  bool IsDelimiter(char c) const { return (ClassOf(c) & kDelimiter) != 0; }
  std::size_t WordLength() const;
  std::string Result(std::string_view bytes) const;

  // Class bits of every byte, from the three sets of this input kind.
  std::array<std::uint8_t, 256> m_aClass{};
  bool m_bClassesBuilt = false;
  const char* m_pPos = nullptr;
  bool m_bLowerCase = false;
  std::size_t m_nRemaining = 0;
  std::string m_strLastSpace;
};

}  // namespace koru::markup
