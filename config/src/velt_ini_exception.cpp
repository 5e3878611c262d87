/*
 * Builds the message "profile file <path>: <detail> (<strerror text>)", leaving out the detail
 * part when it is empty and the error part when the code is 0, and keeps the path and code
 * alongside the message.
 */
#include "koru/config/velt_ini_exception.h"

#include <cstring>

namespace koru::config {
namespace {

std::string describe(const std::string& path, int error, const std::string& detail) {
  std::string text = "profile file " + path;
  if (!detail.empty()) text += ": " + detail;
  if (error != 0) text += std::string(" (") + std::strerror(error) + ")";
  return text;
}

}  // namespace

VeltINIException::VeltINIException(const std::string& path, int error, const std::string& detail)
    : std::runtime_error(describe(path, error, detail)),
      m_strPath(path),
      m_nError(static_cast<unsigned>(error)) {}

}  // namespace koru::config
