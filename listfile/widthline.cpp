/*
 * Reads a width line's number, the whole text or nothing, and tells such lines from other starred
 * ones.
 */
#include "listfile/widthline.h"

#include <algorithm>
#include <climits>

namespace tunevault {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool ParseWidth(std::string_view text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return false;
  int64_t magnitude = 0;
  bool negative = false;
  size_t digits = 0;
  constexpr int64_t kLimit = int64_t{1} << 40;  // beyond any 32-bit value; stops overflow
  if (text[i] == '$') {
    for (++i; i < text.size() && HexValue(text[i]) >= 0; ++i, ++digits) {
      // Clamping at each digit prevents overflow however many digits follow, and a clamped value
      // still fails the range check.
      magnitude = std::min(magnitude * 16 + HexValue(text[i]), kLimit);
    }
  } else {
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) {
      magnitude = std::min(magnitude * 10 + (text[i] - '0'), kLimit);
    }
  }
  if (digits == 0 || i != text.size()) return false;
  const int64_t signedValue = negative ? -magnitude : magnitude;
  // $FFFFFFFF is 4294967295 here, not -1, so it fails and value keeps its old content.
  if (signedValue > INT32_MAX || signedValue < INT32_MIN) return false;
  value = static_cast<int32_t>(signedValue);
  return true;
}

// Four stars alone also end in "**" but still count, being shorter than five characters.
bool IsWidthLine(std::string_view line) { return line.starts_with("**") && (line.size() < 5 || !line.ends_with("**")); }

}  // namespace tunevault
