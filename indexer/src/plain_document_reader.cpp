/*
 * Turns one document's bytes into a Text for indexing. It detects the encoding and converts the
 * bytes to the code page, skipping data with a NUL byte near the start unless it is UTF-16, and
 * then parses it as HTML or as plain text. Both paths feed text to a TextBuilder and, in step with
 * it, build a StoredText copy with paragraph marks, and for HTML with field marks too. HtmlReader
 * gathers the text between tags and passes it to the builder only at block tags and at the end. A
 * document with no words is skipped with a reason, and one with no title takes SOURCE as its
 * title.
 */
#include "koru/indexer/plain_document_reader.h"

#include <algorithm>
#include <cctype>

#include "koru/indexer/stored_text.h"
#include "koru/indexer/text_builder.h"
#include "koru/platform/codepage.h"

namespace koru::indexer {
namespace {

bool looks_binary(std::string_view bytes) {
  // Only the first 4096 bytes are searched for a NUL byte.
  const std::string_view head = bytes.substr(0, 4096);
  return head.find('\0') != std::string_view::npos;
}

bool looks_html(std::string_view bytes) {
  // Only the first 1024 bytes are checked, lowercased, for a few markers, so a plain text that
  // mentions one of them near its start is read as HTML.
  std::string head(bytes.substr(0, 1024));
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
  return head.find("<html") != std::string::npos || head.find("<!doctype html") != std::string::npos ||
         head.find("<body") != std::string::npos || head.find("<p>") != std::string::npos;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The text of an entity or numeric reference at S (which starts with '&'),
// and its length; a reference the code page cannot hold reads as a blank, so
// that its digits never make a word.
std::pair<std::string, std::size_t> reference(std::string_view s) {
  const std::size_t semi = s.find(';');
  // A '&' with no ';' within the next ten characters is kept as a literal '&', and only that one
  // character is consumed.
  if (semi == std::string_view::npos || semi > 10) return {"&", 1};
  const std::string name(s.substr(1, semi - 1));
  static const std::pair<const char*, const char*> named[] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xA0"}};
  for (auto [n, v] : named)
    if (name == n) return {v, semi + 1};
  // The letters 192-255, whose names HTML takes case-sensitively.
  static const char* const latin[64] = {
      "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
      "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",
      "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",
      "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",
      "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
      "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
      "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
      "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
  for (int i = 0; i < 64; ++i)
    if (name == latin[i]) return {std::string(1, static_cast<char>(192 + i)), semi + 1};
  // Numeric references: '#x' or '#X' selects hexadecimal; no digits, or a code outside 0-127 and
  // 160-255, gives a blank; e.g. "&#65;" yields byte 65, while "&#8364;" yields a blank.
  if (!name.empty() && name[0] == '#') {
    unsigned long code = 0;
    try {
      const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
      code = hex ? std::stoul(name.substr(2), nullptr, 16) : std::stoul(name.substr(1));
    } catch (...) {
      return {" ", semi + 1};
    }
    if (code < 128 || (code >= 160 && code < 256)) return {std::string(1, static_cast<char>(code)), semi + 1};
  }
  return {" ", semi + 1};
}

// Any of these tags, opening or closing, ends a paragraph.
bool is_block_tag(const std::string& name) {
  static const char* blocks[] = {"p",  "br", "div", "h1", "h2", "h3",    "h4",    "h5", "h6",
                                 "li", "tr", "td",  "th", "table", "title", "hr", "blockquote", "pre"};
  for (const char* b : blocks)
    if (name == b) return true;
  return false;
}

class HtmlReader {
 public:
  HtmlReader(const FieldSet& fields, TextBuilder& builder) : builder_(builder) {
    const int t = fields.role_field(velt::kRoleTitle);
    // Without a title-role field, title text goes to field 0 like body text.
    title_field_ = t == velt::kNoField ? 0 : t;
  }

  void read(std::string_view doc) {
    std::size_t i = 0;
    while (i < doc.size()) {
      if (doc[i] != '<') {
        std::size_t end = doc.find('<', i);
        if (end == std::string_view::npos) end = doc.size();
        text(doc.substr(i, end - i));
        // The stored copy keeps the raw text with its references undecoded, while text() decodes
        // them for indexing.
        stored_.append(doc.substr(i, end - i));
        i = end;
        continue;
      }
      if (doc.substr(i, 4) == "<!--") {
        std::size_t end = doc.find("-->", i + 4);
        // Comments are stored but never indexed, and a comment with no end runs to the end of the
        // document.
        end = end == std::string_view::npos ? doc.size() : end + 3;
        stored_.append(doc.substr(i, end - i));
        i = end;
        continue;
      }
      std::size_t end = doc.find('>', i);
      end = end == std::string_view::npos ? doc.size() : end + 1;
      const std::string_view tag = doc.substr(i, end - i);
      stored_.append(tag);
      i = end;
      // The tag name is the run of letters and digits after '<' or '</', so attributes are ignored
      // and "<!doctype" gives an empty name.
      const bool closing = tag.size() > 1 && tag[1] == '/';
      std::size_t n = closing ? 2 : 1;
      std::size_t k = n;
      while (k < tag.size() && std::isalnum(static_cast<unsigned char>(tag[k]))) ++k;
      const std::string name = lower(tag.substr(n, k - n));
      if (!closing && (name == "script" || name == "style")) {
        // Their content is not text: skip to the closing tag.
        const std::string close = "</" + name;
        // Searches a lowercased copy of the rest of the document, so the closing tag matches in
        // any case; the content skipped here is stored but not indexed, and the closing tag is
        // then read on the next pass as an ordinary tag.
        std::size_t stop = lower(doc.substr(i)).find(close);
        stop = stop == std::string::npos ? doc.size() : i + stop;
        stored_.append(doc.substr(i, stop - i));
        i = stop;
        continue;
      }
      if (is_block_tag(name)) {
        // Pending text is flushed before the paragraph ends, so it counts in the paragraph it came
        // from.
        flush();
        builder_.end_paragraph();
        stored_.paragraph();
      }
      // "title" is also a block tag, so text before <title> and inside it has already been flushed
      // by the time in_title_ changes, which keeps title text and body text apart.
      if (name == "title") {
        in_title_ = !closing;
        stored_.field(in_title_ ? title_field_ : 0);
      }
    }
    flush();
  }

  std::string title() const { return title_; }
  std::string stored() { return stored_.take(); }

 private:
  // Text between tags that are not block tags, such as <b>, collects in pending_, so a word split
  // by such a tag is still one word.
  void text(std::string_view raw) {
    for (std::size_t i = 0; i < raw.size();) {
      if (raw[i] == '&') {
        auto [s, len] = reference(raw.substr(i));
        pending_ += s;
        i += len;
      } else {
        pending_ += raw[i++];
      }
    }
  }
  void flush() {
    if (pending_.empty()) return;
    // title_ gathers decoded text from each flush while inside the title; collapse_blanks tidies
    // it later.
    if (in_title_) title_ += pending_;
    builder_.add_text(in_title_ ? title_field_ : 0, pending_);
    pending_.clear();
  }

  TextBuilder& builder_;
  StoredText stored_;
  std::string pending_, title_;
  int title_field_ = 0;
  bool in_title_ = false;
};

std::string collapse_blanks(std::string s) {
  // Control bytes and byte 160 become spaces, the ends are trimmed, and runs of spaces shrink to
  // one: e.g. "\n  A\tB  " becomes "A B".
  std::replace_if(s.begin(), s.end(), [](unsigned char c) { return c < 32 || c == 160; }, ' ');
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  s = s.substr(b, s.find_last_not_of(' ') - b + 1);
  s.erase(std::unique(s.begin(), s.end(), [](char a, char c) { return a == ' ' && c == ' '; }), s.end());
  return s;
}

}  // namespace

std::optional<Text> read_plain_document(std::string_view document, const FieldSet& fields,
                                        const std::string& source, std::string* why) {
  auto skip = [&](const char* reason) -> std::optional<Text> {
    if (why) *why = source + ": " + reason;
    return std::nullopt;
  };
  const platform::Encoding enc = platform::detect_encoding(document);
  // UTF-16 text has NUL bytes in ordinary characters, so it skips the binary check.
  const bool wide = enc == platform::Encoding::kUtf16LE || enc == platform::Encoding::kUtf16BE;
  if (!wide && looks_binary(document)) return skip("binary data, not indexed");
  const std::string bytes = platform::to_codepage(document, enc);

  TextBuilder builder(fields);
  builder.set_source(source);
  if (looks_html(bytes)) {
    HtmlReader reader(fields, builder);
    reader.read(bytes);
    builder.set_title(collapse_blanks(reader.title()));
    builder.set_stored(reader.stored());
  } else {
    // Plain text: a blank line ends a paragraph.
    StoredText stored;
    std::size_t start = 0;
    while (start < bytes.size()) {
      // A paragraph ends at the earlier of "\n\n" and "\r\n\r\n"; e.g. in "a\r\n\r\nb" only the
      // CRLF pair is found, the two positions match, four bytes are skipped, and "b" starts the
      // next paragraph.
      std::size_t gap = bytes.find("\n\n", start);
      std::size_t gap_r = bytes.find("\r\n\r\n", start);
      gap = std::min(gap, gap_r);
      const std::size_t end = gap == std::string::npos ? bytes.size() : gap;
      builder.add_text(0, std::string_view(bytes).substr(start, end - start));
      builder.end_paragraph();
      stored.append(std::string_view(bytes).substr(start, end - start));
      stored.paragraph();
      start = gap == std::string::npos ? bytes.size() : end + (gap == gap_r ? 4 : 2);
    }
    builder.set_stored(stored.take());
  }
  Text text = builder.finish();
  // The check runs on the finished Text, so a document made only of markup or blanks is skipped
  // too.
  if (text.words.empty()) return skip("no words, not indexed");
  if (text.title.empty()) text.title = source;
  return text;
}

}  // namespace koru::indexer
