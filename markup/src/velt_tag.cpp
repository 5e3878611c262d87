#include "koru/markup/velt_tag.h"

#include "koru/markup/markup_text.h"
#include "koru/markup/tag_flags.h"
#include "koru/markup/velt_tagged_input.h"
#include "koru/platform/trace.h"

namespace koru::markup {

std::unique_ptr<VeltTag> VeltTag::ReadTag(VeltTaggedInput& input, std::uint32_t flags) {
  input.SkipSpace();
  std::string name = input.ReadWord();
  if (flags & kTagLowerCase)
    for (char& c : name) c = AsciiLower(c);
  // A one-byte delimiter word ("<", ">", "(" ...) is punctuation, not a name;
  // taking it would put "<" or ">" into the open-tag record.
  if (name.empty() || input.GetDelimiters().find(name[0]) != std::string_view::npos) {
    platform::trace("Error in tag name\n");
    return nullptr;
  }
  // "<br/>": the "/" is not a delimiter, so it arrives as part of the name.
  bool empty = false;
  if (name.size() > 1 && name.back() == '/') {
    name.pop_back();
    empty = true;
  }
  auto tag = std::make_unique<VeltTag>(std::move(name));
  tag->m_bEmpty = empty;
  input.SkipSpace();
  while (input.PeekChar() != '>') {
    if (input.AtEnd()) {
      platform::trace("Error reading attribute for tag %s\n", tag->m_strName.c_str());
      return nullptr;
    }
    if (input.PeekChar() == '/') {
      tag->m_bEmpty = true;
      input.Skip(1);
      input.SkipSpace();
      continue;
    }
    // A "=" where a name should begin is part of the name, as in HTML; any
    // other name ends at space, "=", "/" or ">", so a valueless attribute
    // never reaches past its tag.
    std::string attr;
    if (input.PeekChar() == '=') {
      attr.push_back('=');
      input.Skip(1);
    }
    attr += input.ReadUntilAny(" \n\r\t=/>");
    input.SkipSpace();
    if (input.PeekChar() != '=') {
      tag->Store(std::move(attr), std::string(), true);
    } else {
      input.Skip(1);
      input.SkipSpace();
      std::string value;
      char quote = input.PeekChar();
      if (!input.AtEnd() && (quote == '"' || quote == '\'')) {
        if (!input.ReadValue(value, true)) {
          platform::trace("Error in attribute %s value for tag %s\n", attr.c_str(),
                          tag->m_strName.c_str());
          return nullptr;
        }
      } else {
        // Unquoted values end only at space or ">": "a.cgi?x=1" is one value.
        value = input.ReadUntilAny(" \n\r\t>");
      }
      tag->Store(std::move(attr), std::move(value), false);
    }
    tag->m_bEmpty = false;  // an attribute after a "/" cancels it
    input.SkipSpace();
  }
  input.Skip(1);
  return tag;
}

std::string VeltTag::GetText() const {
  std::size_t size = m_strName.size() + 3;
  for (const Attribute& a : m_arrAttributes) size += a.name.size() + a.value.size() + 4;
  std::string text;
  text.reserve(size);
  text += '<';
  text += m_strName;
  for (const auto& [name, value, bare] : m_arrAttributes) {
    text += ' ';
    text += name;
    if (bare) continue;
    text += "=\"";
    // The value may hold a double quote (read from single quotes); written
    // raw it would end the value early and turn the rest into markup.
    std::size_t from = 0;
    for (std::size_t q = value.find('"'); q != std::string::npos; q = value.find('"', from)) {
      text.append(value, from, q - from);
      text += "&quot;";
      from = q + 1;
    }
    text.append(value, from, std::string::npos);
    text += '"';
  }
  if (m_bEmpty) text += '/';
  text += '>';
  return text;
}

std::size_t VeltTag::GetAttributes(std::vector<std::string>& names,
                                   std::vector<std::string>& values) const {
  names.clear();
  values.clear();
  for (const Attribute& a : m_arrAttributes) {
    names.push_back(a.name);
    values.push_back(a.value);
  }
  return m_arrAttributes.size();
}

std::size_t VeltTag::Find(std::string_view name) const {
  if (!m_mapAttributes.empty()) {
    auto it = m_mapAttributes.find(std::string(name));
    return it == m_mapAttributes.end() ? npos : it->second;
  }
  for (std::size_t i = 0; i < m_arrAttributes.size(); ++i)
    if (m_arrAttributes[i].name == name) return i;
  return npos;
}

bool VeltTag::HasAttribute(std::string_view name) const { return Find(name) != npos; }

std::string VeltTag::GetAttribute(std::string_view name) const {
  std::size_t i = Find(name);
  return i == npos ? std::string() : m_arrAttributes[i].value;
}

void VeltTag::SetAttribute(std::string name, std::string value) {
  Store(std::move(name), std::move(value), false);
}

void VeltTag::SetBareAttribute(std::string name) { Store(std::move(name), std::string(), true); }

void VeltTag::Store(std::string name, std::string value, bool bare) {
  std::size_t i = Find(name);
  if (i != npos) {
    m_arrAttributes[i].value = std::move(value);
    m_arrAttributes[i].bare = bare;
    return;
  }
  // Room for a few at the first: growing one by one would allocate three
  // times for the usual three or four attributes.
  if (m_arrAttributes.empty()) m_arrAttributes.reserve(4);
  m_arrAttributes.push_back({std::move(name), std::move(value), bare});
  const std::size_t count = m_arrAttributes.size();
  if (count == kIndexFrom) {
    for (std::size_t k = 0; k < count; ++k) m_mapAttributes.emplace(m_arrAttributes[k].name, k);
  } else if (count > kIndexFrom) {
    m_mapAttributes.emplace(m_arrAttributes.back().name, count - 1);
  }
}

}  // namespace koru::markup
