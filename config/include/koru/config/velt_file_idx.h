// The file types of an index configuration, in [FileType1] ... order.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "koru/config/velt_file_type.h"

namespace koru::config {

class CVeltFileIDX {
 public:
  CVeltFileIDX() = default;
  CVeltFileIDX(const CVeltFileIDX&) = default;
  CVeltFileIDX& operator=(const CVeltFileIDX&) = default;
  virtual ~CVeltFileIDX() = default;

  void clear() { m_aTypes.clear(); }
  void add(CVeltFileType type) { m_aTypes.push_back(std::move(type)); }
  std::size_t size() const { return m_aTypes.size(); }
  // nullptr when I is out of range.
  const CVeltFileType* at(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < m_aTypes.size() ? &m_aTypes[static_cast<std::size_t>(i)]
                                                                   : nullptr;
  }

 private:
  std::vector<CVeltFileType> m_aTypes;
};

}  // namespace koru::config
