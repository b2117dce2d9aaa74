// LineCursor: steps through the lines of a text without keeping them.
//
// A line ends at CR, CR LF or a lone LF; a line end at the very end of the
// text opens no further line. Lines are views into the text.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

namespace tunevault {

class LineCursor {
 public:
  explicit LineCursor(std::string_view text)
      : p_(text.data()), end_(text.data() + text.size()), cr_(Find(p_, '\r')), lf_(Find(p_, '\n')) {}

  bool Next(std::string_view& line) {
    if (p_ == end_) return false;
    // The next CR and the next LF, each found once by memchr.
    if (cr_ < p_) cr_ = Find(p_, '\r');
    if (lf_ < p_) lf_ = Find(p_, '\n');
    const char* stop = std::min(cr_, lf_);
    line = std::string_view(p_, static_cast<size_t>(stop - p_));
    if (stop == end_) {
      p_ = end_;
      return true;
    }
    if (stop == cr_ && stop + 1 == lf_ && lf_ != end_) ++stop;
    p_ = stop + 1;
    return true;
  }

 private:
  const char* Find(const char* from, char c) const {
    const void* hit = memchr(from, c, static_cast<size_t>(end_ - from));
    return hit ? static_cast<const char*>(hit) : end_;
  }

  const char* p_;
  const char* const end_;
  const char* cr_;
  const char* lf_;
};

}  // namespace tunevault
