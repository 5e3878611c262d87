/*
 * Tracks the tags currently open: entries in opening order, each name's entry positions, a count
 * of open ones, and the open names written as "<a><b>". Closing the last entry cuts its tag off
 * the text and trims closed entries from the end, while closing an inner one only marks the text
 * stale, so Text rebuilds it when next asked.
 */
#include "koru/markup/open_tag_record.h"

namespace koru::markup {

bool OpenTagRecord::IsValidName(std::string_view name) {
  // Empty names and names with angle brackets are refused, as they would break the "<name>" form
  // of the text.
  return !name.empty() && name.find_first_of("<>") == std::string_view::npos;
}

bool OpenTagRecord::Push(std::string_view name) {
  if (!IsValidName(name)) return false;
  auto it = m_mapOpen.find(name);
  if (it == m_mapOpen.end()) it = m_mapOpen.emplace(std::string(name), std::vector<std::size_t>()).first;
  // Positions per name grow in push order, so the last one is the innermost open element of that
  // name.
  it->second.push_back(m_arrEntries.size());
  m_arrEntries.push_back({std::string(name), true});
  ++m_nOpen;
  if (!m_bTextStale) {
    m_strText += '<';
    m_strText += name;
    m_strText += '>';
  }
  return true;
}

std::size_t OpenTagRecord::FindLast(std::string_view name) const {
  auto it = m_mapOpen.find(name);
  return it == m_mapOpen.end() || it->second.empty() ? npos : it->second.back();
}

std::size_t OpenTagRecord::Back() const { return m_arrEntries.empty() ? npos : m_arrEntries.size() - 1; }

bool OpenTagRecord::HasInner(std::size_t pos) const {
  // The last entry is always open (closed ones are trimmed from the end).
  return pos != npos && pos + 1 < m_arrEntries.size();
}

void OpenTagRecord::Remove(std::size_t pos) {
  // Out-of-range and already-closed positions, npos included, are ignored, so a second removal
  // does nothing.
  if (pos >= m_arrEntries.size() || !m_arrEntries[pos].open) return;
  Entry& e = m_arrEntries[pos];
  // The innermost open element of a name is always the last of its positions.
  auto it = m_mapOpen.find(e.name);
  if (it != m_mapOpen.end() && !it->second.empty() && it->second.back() == pos) it->second.pop_back();
  e.open = false;
  --m_nOpen;
  if (pos + 1 == m_arrEntries.size()) {
    // The tag took the name's length plus 2 bytes at the text's end, so this cuts exactly it.
    if (!m_bTextStale) m_strText.resize(m_strText.size() - e.name.size() - 2);
    TrimClosed();
  } else {
    m_bTextStale = true;
  }
}

void OpenTagRecord::TrimClosed() {
  while (!m_arrEntries.empty() && !m_arrEntries.back().open) m_arrEntries.pop_back();
}

void OpenTagRecord::Clear() {
  m_arrEntries.clear();
  m_mapOpen.clear();
  m_nOpen = 0;
  m_strText.clear();
  m_bTextStale = false;
}

const std::string& OpenTagRecord::Text() const {
  if (m_bTextStale) {
    m_strText.clear();
    for (const Entry& e : m_arrEntries) {
      if (!e.open) continue;
      m_strText += '<';
      m_strText += e.name;
      m_strText += '>';
    }
    m_bTextStale = false;
  }
  return m_strText;
}

}  // namespace koru::markup
