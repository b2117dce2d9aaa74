// ListTail: the end of a list file read backwards, in blocks that double,
// so that a reader finds the footer and the width line before it reads the
// data lines, without holding the file whole.
//
// Lines are split as the reader splits them going forward: a line end at
// the very end of the file opens no line, and CR LF is one line end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tunevault {

// Lines in a list's footer, the width line last.
constexpr int kFooterLines = 7;

// Finds where the file's last seven lines begin, and what its last line
// holds.
class ListTail {
 public:
  ListTail(int fd, uint64_t begin, uint64_t size) : fd_(fd), begin_(begin), start_(size), size_(size) {}

  // False when reading failed (error()) or there is nothing to read.
  bool Find();

  uint64_t footer() const { return footer_; }
  const std::string& last() const { return last_; }
  // Whether the footer holds a Ctrl-Z.
  bool FooterHoldsCtrlZ() const {
    return std::string_view(text_).substr(static_cast<size_t>(footer_ - start_)).find('\x1a') != std::string_view::npos;
  }
  int error() const { return error_; }

 private:
  // The steps of Find, each false when reading failed. Where the last line
  // ends: before the file's final line end, if any (also false when there
  // is nothing to read).
  bool EndOfLastLine(uint64_t& end);
  // Where the line that ends at `end` begins: just past the line end before
  // it, or where the list begins.
  bool StartOfLine(uint64_t end, uint64_t& start);
  // Where the line before the one that begins at `start` ends: at its line
  // end, CR LF counted as one.
  bool EndOfLineBefore(uint64_t start, uint64_t& end);

  // Reads back far enough that `offset` is held; blocks double, so a long
  // last line costs no more than reading it once.
  bool Have(uint64_t offset);
  char At(uint64_t offset) const { return text_[static_cast<size_t>(offset - start_)]; }

  int fd_;
  uint64_t begin_;
  uint64_t start_;  // the file offset of text_'s first byte
  uint64_t size_;
  std::string text_;
  std::string last_;
  uint64_t footer_ = 0;
  int error_ = 0;
};

}  // namespace tunevault
