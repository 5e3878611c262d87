// One file type of an index configuration ([FileType n]).
#pragma once

#include <string>
#include <vector>

namespace koru::config {

struct CVeltFileType {
  std::string m_strName;
  std::string m_strComment;          // kept for the indexing side; empty here
  std::string m_strFormat;
  std::string m_strFTD;              // as read: relative to IndexFolder unless absolute
  std::vector<std::string> m_astrExtra;  // kept for the indexing side; empty here
};

}  // namespace koru::config
