// The failure of a profile file read or write made by a ProfileFile with its
// throw flag set. Carries the file's path and the system error code.
#pragma once

#include <cerrno>
#include <stdexcept>
#include <string>

namespace koru::config {

class VeltINIException : public std::runtime_error {
 public:
  // ERROR defaults to errno at the moment of the failure; DETAIL says what
  // was being read or written, for the message.
  explicit VeltINIException(const std::string& path, int error = errno,
                            const std::string& detail = {});

  const std::string& path() const { return m_strPath; }
  unsigned error() const { return m_nError; }

 private:
  std::string m_strPath;
  unsigned m_nError;
};

}  // namespace koru::config
