#include "koru/markup/velt_html_parse_highlight.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>

#include "koru/config/file_ini.h"
#include "koru/markup/markup_text.h"
#include "koru/markup/velt_html_output.h"
#include "koru/markup/velt_xml_section.h"
#include "koru/platform/settings.h"
#include "koru/platform/trace.h"

namespace koru::markup {

namespace {

// The base address inside a double-quoted attribute. A double quote would end
// the value early, and "&" could start a reference, so both are escaped.
// Bytes outside ASCII are percent-encoded: the copy goes through the
// document's encoding, which a file name's own bytes need not share.
std::string BaseHrefAttribute(const std::string& href) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : href) {
    auto c = static_cast<unsigned char>(ch);
    if (c == '"') out += "&quot;";
    else if (c == '&') out += "&amp;";
    else if (c <= ' ' || c >= 0x7f) out += {'%', kHex[c >> 4], kHex[c & 15]};
    else out += ch;
  }
  return out;
}

// The charset a code-page text declares, if it declares one: detection on a
// sample that is never valid UTF-8, so that only a declaration can say UTF-8.
platform::Encoding DeclaredEncoding(std::string_view text) {
  std::string sample(text.substr(0, 4096));
  sample += '\xff';
  if (platform::bom_length(sample) == 0 &&
      platform::detect_encoding(sample) == platform::Encoding::kUtf8)
    return platform::Encoding::kUtf8;
  return platform::Encoding::kWindows1252;
}

// Appends BYTES to OUT with every run of non-ASCII bytes replaced by
// CONVERT(run). For UTF-8 against the code page, ASCII bytes stand for
// themselves both ways and a UTF-8 character never holds an ASCII byte, so
// converting only those runs gives what converting the whole text gives, at
// the cost of a copy for the (mostly ASCII) rest.
template <typename Convert>
void AppendConvertingNonAscii(std::string& out, std::string_view bytes, Convert&& convert) {
  out.reserve(out.size() + bytes.size() + bytes.size() / 8);
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    std::size_t j = i;
    // Eight bytes at a time while none has its high bit set.
    while (j + 8 <= n) {
      std::uint64_t block;
      std::memcpy(&block, bytes.data() + j, 8);
      if (block & 0x8080808080808080ull) break;
      j += 8;
    }
    while (j < n && static_cast<unsigned char>(bytes[j]) < 0x80) ++j;
    out.append(bytes.data() + i, j - i);
    i = j;
    while (j < n && static_cast<unsigned char>(bytes[j]) >= 0x80) ++j;
    if (j > i) out += convert(bytes.substr(i, j - i));
    i = j;
  }
}

// The copy (code-page BYTES) in the document's encoding ENC, into OUT, whose
// capacity is reused from document to document.
void CopyInEncoding(std::string_view bytes, platform::Encoding enc, bool bom, std::string& out) {
  if (enc != platform::Encoding::kUtf8) {
    out = platform::from_codepage(bytes, enc, bom);
    return;
  }
  out.clear();
  out += platform::from_codepage(std::string_view(), enc, bom);  // the byte-order mark, if any
  AppendConvertingNonAscii(out, bytes, [](std::string_view run) { return platform::cp1252_to_utf8(run); });
}

// DOCUMENT in ENC to the code page (as platform::to_codepage).
std::string TextInCodePage(std::string_view document, platform::Encoding enc) {
  if (enc != platform::Encoding::kUtf8) return platform::to_codepage(document, enc);
  // A byte-order mark is dropped; one further in is a character of the text.
  if (platform::bom_length(document) == 3) document.remove_prefix(3);
  std::string text;
  AppendConvertingNonAscii(text, document, [](std::string_view run) { return platform::utf8_to_cp1252(run); });
  return text;
}

}  // namespace

VeltHTMLParseHighlight::VeltHTMLParseHighlight() {
  m_fieldsActive.set(0);
  LoadMarkupStrings();
}

VeltHTMLParseHighlight::~VeltHTMLParseHighlight() {
  // The hits release their sections into the output, which must still exist.
  ClearTerms();
  if (GetHighlighter() == this) SetHighlighter(nullptr);
}

std::unique_ptr<VeltHTMLParseHighlight> VeltHTMLParseHighlight::Create(config::FileINI* field_defs) {
  auto h = std::make_unique<VeltHTMLParseHighlight>();
  std::unique_ptr<VeltOutput> out = h->CreateOutput();
  out->InitBuffer();
  h->SetOutput(std::move(out));
  h->SetOutputEnabled(true);
  h->SetSectionsEnabled(true);
  h->SetFieldDefs(field_defs);
  return h;
}

void VeltHTMLParseHighlight::LoadMarkupStrings() {
  VeltXMLSection::s_strStart = platform::app_profile_string("HIGHLIGHT", "Start", "");
  VeltXMLSection::s_strEnd = platform::app_profile_string("HIGHLIGHT", "End", "");
  VeltXMLSection::s_strAnchor = platform::app_profile_string("HIGHLIGHT", "Anchor", "");
}

std::unique_ptr<VeltOutput> VeltHTMLParseHighlight::CreateOutput() {
  return std::make_unique<VeltHTMLOutput>();
}

int VeltHTMLParseHighlight::ParseFile(const std::string& path) {
  platform::trace("VeltParseFile parsing file:%s\n", path.c_str());
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  std::string text;
  {
    std::string data;
    if (!ReadWholeFile(path, data)) {
      Report("Cannot read file " + path + " (not a readable regular file of at most 2 GB)\n");
      return 0;
    }
    m_encDocument = platform::detect_encoding(data);
    m_bBom = platform::bom_length(data) > 0;
    text = TextInCodePage(data, m_encDocument);
  }
  if (text.size() > kMaxTextSize) {
    Report("Text too large to parse\n");
    return 0;
  }
  std::unique_ptr<VeltInput> input = CreateInput();
  input->SetBuffer(text);
  m_strFileName = path;
  int result = GuardedParse(*input);
  m_strFileName.clear();
  return result;
}

int VeltHTMLParseHighlight::ParseBuffer(std::string_view text) {
  m_encDocument = DeclaredEncoding(text);
  m_bBom = false;
  return VeltParseHTMLFile::ParseBuffer(text);
}

void VeltHTMLParseHighlight::DeleteAllHits() {
  for (auto& check : m_listProximity) check->DeleteHits();
}

void VeltHTMLParseHighlight::Reset() {
  // Hits of a document that stopped early must not pair with the next one.
  DeleteAllHits();
  VeltParseHTMLFile::Reset();
  m_bBaseWritten = false;
  // Field 0 is the whole text: active from the first byte, before any tag.
  m_fieldsActive.reset();
  m_fieldsActive.set(0);
  m_nHighlights = 0;
  m_bBodySeen = false;
  m_strCopy.clear();
}

void VeltHTMLParseHighlight::ClearTerms() {
  m_listProximity.clear();
  m_listTerms.clear();
}

void VeltHTMLParseHighlight::AddTerm(std::unique_ptr<HighlightTerm> term) {
  if (term) m_listTerms.push_back(std::move(term));
}

void VeltHTMLParseHighlight::AddProximity(std::unique_ptr<ProxCheck> check) {
  if (check) m_listProximity.push_back(std::move(check));
}

void VeltHTMLParseHighlight::SetFieldFileType(int file_type) {
  if (m_pFieldDefs) m_pFieldDefs->set_file_type(file_type);
}

bool VeltHTMLParseHighlight::FieldActive(std::int32_t field) const {
  return field >= 0 && field < config::kFieldCount && m_fieldsActive.test(static_cast<std::size_t>(field));
}

void VeltHTMLParseHighlight::WriteBase(bool in_head) {
  if (!OutputOn()) return;
  m_bBaseWritten = true;
  std::string text = "\n<BASE HREF=\"" + BaseHrefAttribute(m_strBaseHref) + "\"/>\n";
  if (in_head) text = "\n<HEAD>" + text + "</HEAD>\n";
  m_pOutput->Write(text);
}

void VeltHTMLParseHighlight::OnStartTag(const VeltTag& tag) {
  std::string lower;
  const std::string& name = AsciiLowered(tag.GetName(), lower);
  if (name == "body") {
    m_bBodySeen = true;
    if (!m_bBaseWritten) WriteBase(true);
  }
  VeltParseHTMLFile::OnStartTag(tag);
  // Matching the tag rules costs the length of the path. Past a depth that
  // only elements left unclosed reach, the fields stay those of that depth,
  // so that a document of unclosed elements is not read in quadratic time.
  if (m_pFieldDefs && OpenTags().Count() <= kMaxFieldDepth) {
    m_fieldsActive = m_pFieldDefs->fields_for_tag(OpenTagsText());
    m_fieldsActive.set(0);
  }
  if (name == "base") m_bBaseWritten = true;
}

int VeltHTMLParseHighlight::OnEndTag(const std::string& name) {
  const std::string lower = AsciiLower(name);
  if (!m_bBaseWritten && lower == "head") WriteBase(false);
  if (lower == "body") m_bBodySeen = true;
  return VeltParseHTMLFile::OnEndTag(name) ? 1 : 0;
}

void VeltHTMLParseHighlight::OnSection(std::unique_ptr<VeltSection> section) {
  // Script and style text is never shown, and markup inside it would break
  // the page; it holds no hits. (Most sections are the space between two
  // tags: without words they need neither look-up.)
  auto hidden = [&] {
    return m_OpenTags.FindLast("script") != OpenTagRecord::npos ||
           m_OpenTags.FindLast("style") != OpenTagRecord::npos;
  };
  if (!section->IsEmpty() && !hidden() && dynamic_cast<VeltXMLSection*>(section.get())) {
    section->AddRef();  // locked while it is searched
    for (const auto& term : m_listTerms)
      if (FieldActive(term->GetField())) term->MarkMatches(*section);
    for (const auto& check : m_listProximity)
      if (FieldActive(check->GetField())) check->Check(*section);
    section->Release();  // still locked while proximity hits refer to it
  }
  if (OutputOn()) {
    m_pOutput->WriteSection(std::move(section));
  } else if (section->IsLocked()) {
    section->Orphan();  // deletes itself when its last hit goes
    section.release();
  }
}

int VeltHTMLParseHighlight::OnEndOfInput() {
  if (!VeltParseHTMLFile::OnEndOfInput()) return 0;
  DeleteAllHits();  // every held section is written now
  if (!m_pOutput) return 1;
  m_pOutput->FlushPending();
  // Counted once everything is written, so the count is the number of
  // anchors in the copy (sections held back by proximity hits included).
  // Only a document body is walked hit by hit: without one the count stays
  // 0 even when the copy holds anchors.
  auto* html = dynamic_cast<VeltHTMLOutput*>(m_pOutput.get());
  if (html != nullptr && m_bBodySeen) m_nHighlights = html->GetHighlights();
  CopyInEncoding(m_pOutput->GetContent(), m_encDocument, m_bBom, m_strCopy);
  if (m_pArchive) {
    m_pArchive->write(m_strCopy.data(), static_cast<std::streamsize>(m_strCopy.size()));
    m_pArchive->flush();
  }
  return 1;
}

}  // namespace koru::markup
