#include "koru/markup/velt_parse_html_file.h"

#include "koru/markup/markup_text.h"
#include "koru/markup/tag_flags.h"
#include "koru/markup/velt_tagged_input.h"
#include "koru/markup/velt_tagged_output.h"
#include "koru/markup/velt_xml_section.h"

namespace koru::markup {

namespace {
constexpr int kGoOn = -1;
}

VeltParseHTMLFile::VeltParseHTMLFile() {
  m_nFlags = kHtmlTagFlags;
  LoadSpecialTags(SpecialTags::ConfiguredPath());
}

bool VeltParseHTMLFile::LoadSpecialTags(const std::string& path) {
  if (!m_SpecialTags.Load(path)) return false;
  Report(StringPrintf("\nLoaded special tags from '%s':\n"
                      "  %4zu special HTML tags (always empty)\n"
                      "  %4zu newline tags (newline = paragraph break)\n"
                      "  %4zu paragraph-non-breaking tags\n\n",
                      path.c_str(), m_SpecialTags.m_setEmpty.size(),
                      m_SpecialTags.m_setNewline.size(), m_SpecialTags.m_setNonBreaking.size()));
  return true;
}

std::unique_ptr<VeltSection> VeltParseHTMLFile::CreateSection(const std::string& text) {
  return std::make_unique<VeltXMLSection>(m_pOutput.get(), text);
}

// Whitespace the input skipped goes out in front of the item just read.
void VeltParseHTMLFile::WriteTakenSpace(VeltTaggedInput& input) {
  std::string space = input.TakeSpace();
  if (OutputOn() && !space.empty()) m_pOutput->Write(space);
}

// Space between a tag's name, its attributes and its ">" has no place in
// the copy: tags are rewritten with single spaces, and written in front of
// the tag it would split text that touched the tag ("word<a href=x>").
void VeltParseHTMLFile::DropTagSpace(VeltTaggedInput& input) { input.TakeSpace(); }

int VeltParseHTMLFile::Parse(VeltInput& in) {
  auto* input = dynamic_cast<VeltTaggedInput*>(&in);
  if (!input) return 0;
  Reset();
  input->SkipSpace();
  while (!input->AtEnd()) {
    int result = kGoOn;
    if (input->PeekChar() != '<') {
      std::string run = input->ReadUntil('<', false);
      DecodeEntityText(run, &m_arrDecodedAmps);
      WriteTakenSpace(*input);
      OnText(run);
      if (m_bStop) return 1;
      continue;
    }
    input->Skip(1);
    if (input->LookingAt("!--")) result = ParseComment(*input);
    else if (input->PeekChar() == '!' || input->PeekChar() == '?') result = ParseDeclaration(*input);
    else if (input->PeekChar() != '/') result = ParseStartTag(*input);
    else result = ParseEndTag(*input);
    if (result != kGoOn) return result;
  }
  // Space after the last end tag would otherwise be lost from the copy.
  WriteTakenSpace(*input);
  return OnEndOfInput();
}

int VeltParseHTMLFile::ParseComment(VeltTaggedInput& input) {
  input.Skip(3);
  std::unique_ptr<VeltTaggedComment> comment = VeltTaggedComment::ReadComment(input);
  if (!comment) {
    Report("Error whilst reading comment\n");
    return 0;
  }
  WriteTakenSpace(input);
  OnComment(*comment);
  return m_bStop ? 1 : kGoOn;
}

// "<!DOCTYPE html>", "<?xml ...?>": no element, so nothing enters the
// open-tag record and nothing breaks a paragraph; as in HTML it ends at the
// first ">" and is copied as it stands.
int VeltParseHTMLFile::ParseDeclaration(VeltTaggedInput& input) {
  std::string text = input.ReadUntilAny(">");
  if (input.AtEnd()) {
    Report("Declaration has no ending\n");
    return 0;
  }
  input.Skip(1);
  WriteTakenSpace(input);
  if (OutputOn()) m_pOutput->Write("<" + text + ">");
  return m_bStop ? 1 : kGoOn;
}

int VeltParseHTMLFile::ParseStartTag(VeltTaggedInput& input) {
  std::string before = input.TakeSpace();
  std::unique_ptr<VeltTag> tag = VeltTag::ReadTag(input, m_nFlags);
  if (!tag) {
    Report("Error in tag reading from HTML file\n");
    return 0;
  }
  DropTagSpace(input);
  if (OutputOn() && !before.empty()) m_pOutput->Write(before);
  OnStartTag(*tag);
  return m_bStop ? 1 : kGoOn;
}

int VeltParseHTMLFile::ParseEndTag(VeltTaggedInput& input) {
  input.Skip(1);
  std::string before = input.TakeSpace();
  input.SkipSpace();
  input.SetLowerCase(true);
  std::string name = input.ReadWord();
  input.SetLowerCase(false);
  DropTagSpace(input);
  if (OutputOn() && !before.empty()) m_pOutput->Write(before);
  // "</>" and "</<": a delimiter is no element name, and must not reach the record.
  if (name.empty() || input.GetDelimiters().find(name[0]) != std::string_view::npos) {
    Report("Error in end tag name\n");
    return 0;
  }
  // Elements that never have content drop their end tags.
  if (!IsEmptyElement(name)) {
    if (!IsNonBreaking(name)) m_bParagraphPending = true;
    if (!CloseTag(name)) return 0;
    if (m_bStop) return 1;
  }
  std::string word = input.ReadWord();
  if (word != ">") {
    Report(StringPrintf("End tag </%s not finished; next word is %s.\n", name.c_str(),
                        input.PeekWord().c_str()));
    return 0;
  }
  return kGoOn;
}

void VeltParseHTMLFile::OnStartTag(const VeltTag& tag) {
  VeltParseTaggedFile::OnStartTag(tag);
  std::string lower;
  const std::string& name = AsciiLowered(tag.GetName(), lower);
  // What VeltTaggedOutput::WriteTag does, and what any other writer gets:
  // written straight, without a type test per tag.
  auto write_tag = [&] {
    if (OutputOn()) m_pOutput->Write(tag.GetText());
  };
  if (tag.IsEmpty() || IsEmptyElement(name)) {
    // No content, so no paragraph break; it leaves the record at once,
    // without an end tag in the copy.
    write_tag();
    bool output = m_bOutputEnabled;
    m_bOutputEnabled = false;
    CloseTag(name);
    m_bOutputEnabled = output;
    return;
  }
  m_bNewlineParagraph = IsNewlineElement(name);
  if (!m_bParagraphPending && !IsNonBreaking(name)) m_bParagraphPending = true;
  write_tag();
}

int VeltParseHTMLFile::OnEndTag(const std::string& name) {
  VeltParseTaggedFile::OnEndTag(name);
  if (OutputOn()) {
    std::string text;
    text.reserve(name.size() + 3);
    text += "</";
    text += name;
    text += '>';
    m_pOutput->Write(text);
  }
  return 1;
}

void VeltParseHTMLFile::OnComment(const VeltTaggedComment& comment) {
  if (!OutputOn()) return;
  if (auto* tagged = dynamic_cast<VeltTaggedOutput*>(m_pOutput.get())) tagged->WriteComment(comment);
  else m_pOutput->Write(comment.GetText());
}

}  // namespace koru::markup
