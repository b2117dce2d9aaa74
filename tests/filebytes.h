// ReadWholeFile and WriteWholeFile: a file's bytes, read or written whole,
// for tests that set up fixture files and check what a program wrote.
// ReadWholeFile gives "" for a file that cannot be read; WriteWholeFile
// replaces the file's bytes and throws std::runtime_error when it cannot, so
// a fixture that was not written stops the test instead of misleading it.
#pragma once

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}
