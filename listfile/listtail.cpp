/*
 * Walks a file backwards from its end, alternating between where a line starts and where the one
 * before it ends. Have prepends earlier bytes to text_ and lowers start_, so an offset must be
 * held before At reads it.
 */
#include "listfile/listtail.h"

#include <algorithm>

#include "listfile/filelines.h"

namespace tunevault {
namespace {

constexpr size_t kTailBlock = 64 * 1024;

}  // namespace

bool ListTail::Find() {
  uint64_t end = 0;
  if (!EndOfLastLine(end)) return false;
  for (int line = 1;; ++line) {
    uint64_t start = 0;
    if (!StartOfLine(end, start)) return false;
    if (line == 1) last_.assign(text_, static_cast<size_t>(start - start_), static_cast<size_t>(end - start));
    // A list of fewer than seven lines still succeeds, with footer_ at begin_.
    if (line == kFooterLines || start == begin_) {
      footer_ = start;
      return true;
    }
    if (!EndOfLineBefore(start, end)) return false;
  }
}

bool ListTail::EndOfLastLine(uint64_t& end) {
  end = size_;
  if (end == begin_ || !Have(end - 1)) return false;
  if (At(end - 1) == '\n') {
    --end;
    if (end > begin_ && Have(end - 1) && At(end - 1) == '\r') --end;
  } else if (At(end - 1) == '\r') {
    --end;
  }
  // A failed Have above merely skips the CR test, so the error surfaces here.
  return error_ == 0;
}

bool ListTail::StartOfLine(uint64_t end, uint64_t& start) {
  start = end;
  while (start > begin_) {
    if (!Have(start - 1)) return false;
    const char c = At(start - 1);
    if (c == '\r' || c == '\n') break;
    --start;
  }
  return true;
}

bool ListTail::EndOfLineBefore(uint64_t start, uint64_t& end) {
  // Needs start > begin_; StartOfLine already holds this byte. In "a\r\nb", start 3 gives 2, then
  // 1.
  end = start - 1;
  if (At(end) == '\n' && end > begin_ && Have(end - 1) && At(end - 1) == '\r') --end;
  return error_ == 0;
}

bool ListTail::Have(uint64_t offset) {
  // An offset below begin_ would loop forever on empty blocks.
  while (offset < start_) {
    const size_t block = static_cast<size_t>(std::min<uint64_t>(std::max(kTailBlock, text_.size()), start_ - begin_));
    std::string earlier(block, '\0');
    if (const int error = ReadAt(fd_, earlier.data(), block, start_ - block); error != 0) {
      error_ = error;
      return false;
    }
    text_.insert(0, earlier);
    start_ -= block;
  }
  return true;
}

}  // namespace tunevault
