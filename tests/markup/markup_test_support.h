// Helpers for the markup tests: a concrete HTML parser that copies every
// section to its output, and a capture of the debug trace.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "koru/markup/velt_html_output.h"
#include "koru/markup/velt_parse_html_file.h"
#include "koru/platform/trace.h"
#include "temp_dir.h"

namespace koru::markup::testing {

// Words as the sections gave them: text and word/sentence/paragraph numbers.
struct SeenWord {
  std::string text;
  int word = 0, sentence = 0, paragraph = 0;
};

class CopyParser : public VeltParseHTMLFile {
 public:
  // A VeltHTMLOutput on a buffer, output and sections enabled. Unless
  // CONFIGURED_TAGS, the special tags of whatever settings file the machine
  // has are dropped, so that tests see the plain HTML rules.
  explicit CopyParser(bool configured_tags = false) {
    if (!configured_tags) LoadSpecialTags("");
    auto out = std::make_unique<VeltHTMLOutput>();
    out->InitBuffer();
    SetOutput(std::move(out));
    SetOutputEnabled(true);
    SetSectionsEnabled(true);
  }

  void OnSection(std::unique_ptr<VeltSection> section) override {
    for (const SectionWord& w : section->Words())
      words.push_back({w.m_strText, section->GetWordNumber(w), section->GetSentenceNumber(w),
                       section->GetParagraphNumber(w)});
    if (OutputOn()) GetOutput()->WriteSection(std::move(section));
  }
  void OnStartTag(const VeltTag& tag) override {
    VeltParseHTMLFile::OnStartTag(tag);
    ++start_tags;
  }
  int OnEndTag(const std::string& name) override {
    end_tags.push_back(name);
    return VeltParseHTMLFile::OnEndTag(name);
  }

  std::string Copy() const { return std::string(GetOutput()->GetContent()); }

  std::vector<SeenWord> words;
  std::vector<std::string> end_tags;
  int start_tags = 0;
};

// Sends the debug trace to a file for the lifetime of the object.
class TraceCapture {
 public:
  TraceCapture() : path_(dir_.path() / "trace.log") {
    ::setenv("KORU98_TRACE", path_.c_str(), 1);
    platform::trace_reset();
  }
  ~TraceCapture() {
    ::unsetenv("KORU98_TRACE");
    platform::trace_reset();
  }
  std::string Text() const { return koru::testing::read_file(path_); }

 private:
  koru::testing::TempDir dir_;
  std::filesystem::path path_;
};

}  // namespace koru::markup::testing
