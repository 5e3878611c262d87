// Runs the built velt program for the command-line tests.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

struct VeltRun {
  int code;
  std::string out;
};

// Runs velt with ARGS (already quoted), standard output captured, standard
// error to ERR_FILE.
inline VeltRun run_velt(const std::string& args, const std::string& err_file) {
  const std::string cmd = std::string(VELT_EXE) + " " + args + " 2>" + err_file;
  VeltRun r{-1, ""};
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int status = ::pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}
