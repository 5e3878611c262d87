// The base parser: reads a whole file or a buffer and hands what a concrete
// parse loop finds to virtual handlers. Text runs become numbered sections
// here; where they go is up to OnSection. One parser object serves document
// after document: each Parse starts with Reset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "koru/markup/velt_input.h"
#include "koru/markup/velt_output.h"
#include "koru/markup/velt_section.h"

namespace koru::markup {

class VeltParseFile {
 public:
  VeltParseFile() = default;
  virtual ~VeltParseFile() = default;
  VeltParseFile(const VeltParseFile&) = delete;
  VeltParseFile& operator=(const VeltParseFile&) = delete;

  // TEXT must stay valid and unchanged during the call. 1 success, 0 failure.
  virtual int ParseBuffer(std::string_view text);
  virtual int ParseInput(VeltInput& input);
  // Reads the file whole and parses it; 0 when it cannot be read.
  virtual int ParseFile(const std::string& path);
  virtual void StopParsing(const std::string& reason);
  virtual void DeleteOutput();
  virtual std::unique_ptr<VeltOutput> CreateOutput();
  virtual std::unique_ptr<VeltInput> CreateInput();
  virtual int OnEndOfInput() = 0;
  virtual void Reset();
  // Receives each numbered, split section; the handler decides where it goes.
  virtual void OnSection(std::unique_ptr<VeltSection> section) = 0;
  virtual void OnText(const std::string& text);
  virtual void Report(const std::string& message);
  virtual int Parse(VeltInput& input) = 0;
  virtual std::unique_ptr<VeltSection> CreateSection(const std::string& text);

  // The parser owns its output from here on (and deletes it with itself).
  void SetOutput(std::unique_ptr<VeltOutput> output) { m_pOutput = std::move(output); }
  VeltOutput* GetOutput() const { return m_pOutput.get(); }
  void SetOutputEnabled(bool on) { m_bOutputEnabled = on; }
  bool IsOutputEnabled() const { return m_bOutputEnabled; }
  void SetSectionsEnabled(bool on) { m_bSectionsEnabled = on; }
  bool IsSectionsEnabled() const { return m_bSectionsEnabled; }
  void SetNewlineParagraph(bool on) { m_bNewlineParagraph = on; }
  bool IsNewlineParagraph() const { return m_bNewlineParagraph; }
  void SetParagraphPending(bool on) { m_bParagraphPending = on; }
  bool IsParagraphPending() const { return m_bParagraphPending; }
  void SetStop(bool on) { m_bStop = on; }
  bool IsStopped() const { return m_bStop; }
  const std::string& GetFileName() const { return m_strFileName; }
  std::int32_t GetWordNo() const { return m_nWordNo; }
  std::int32_t GetSentenceNo() const { return m_nSentenceNo; }
  std::int32_t GetParagraphNo() const { return m_nParagraphNo; }

  // Section offsets are 32-bit: larger texts are refused.
  static constexpr std::size_t kMaxTextSize = 0x7fffffff;

  // The whole regular file PATH (at most kMaxTextSize bytes) into DATA;
  // false when it cannot be opened or read.
  static bool ReadWholeFile(const std::string& path, std::string& data);

 protected:
  bool OutputOn() const { return m_pOutput && m_bOutputEnabled; }
  int GuardedParse(VeltInput& input);

  bool m_bOutputEnabled = false;
  std::unique_ptr<VeltOutput> m_pOutput;
  std::string m_strFileName;
  bool m_bSectionsEnabled = false;
  std::int32_t m_nWordNo = 0;
  std::int32_t m_nSentenceNo = 0;
  std::int32_t m_nParagraphNo = 0;
  bool m_bNewlineParagraph = false;
  bool m_bParagraphPending = false;
  bool m_bEndedSentence = false;
  bool m_bEndedParagraph = false;
  bool m_bStop = false;
  // Offsets of the "&" bytes that entity decoding produced in the run about to
  // reach OnText; handed to its section so they are escaped again.
  std::vector<std::size_t> m_arrDecodedAmps;
};

}  // namespace koru::markup
