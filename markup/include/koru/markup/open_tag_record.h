// The names of the elements currently open, outermost first. Its text form
// is "<" + name + ">" per element with nothing between, which is what the
// field rules match against. Each element has a position (the order in which
// it was opened); closing an element that still has open elements inside it
// leaves those open. Every operation is O(1) amortized (the text form is
// rebuilt only after such a closing), so deep or unbalanced documents cost
// linear time.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace koru::markup {

class OpenTagRecord {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  // A valid name is not empty and holds neither "<" nor ">".
  static bool IsValidName(std::string_view name);

  // Records NAME as the innermost open element; false for an invalid name.
  bool Push(std::string_view name);
  // Position of the innermost open element NAME, or npos.
  std::size_t FindLast(std::string_view name) const;
  // Position of the innermost open element, or npos when none is open.
  std::size_t Back() const;
  // True when an element opened after position POS is still open.
  bool HasInner(std::size_t pos) const;
  // Closes the element at POS (found by FindLast or Back).
  void Remove(std::size_t pos);
  const std::string& NameAt(std::size_t pos) const { return m_arrEntries[pos].name; }

  bool Empty() const { return m_nOpen == 0; }
  std::size_t Count() const { return m_nOpen; }
  void Clear();
  // The text form.
  const std::string& Text() const;

 private:
  struct Entry {
    std::string name;
    bool open = true;
  };
  void TrimClosed();

  // Looks names up by string_view, without making a string of each.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  std::vector<Entry> m_arrEntries;  // in opening order; closed ones linger until the end is trimmed
  // Name -> open positions. A name stays when its last element closes (until
  // Clear), so that opening and closing the same element again and again
  // allocates nothing.
  std::unordered_map<std::string, std::vector<std::size_t>, NameHash, std::equal_to<>> m_mapOpen;
  std::size_t m_nOpen = 0;
  mutable std::string m_strText;
  mutable bool m_bTextStale = false;
};

}  // namespace koru::markup
