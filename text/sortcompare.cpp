#include "text/sortcompare.h"

#include <bit>
#include <climits>
#include <cstddef>
#include <cstring>

#include "text/megabytetext.h"

namespace tunevault {

namespace {

constexpr long long kIntMax = INT_MAX;

constexpr int Fold(unsigned char c) { return (c >= 0x61 && c <= 0x7A) ? c - 0x20 : c; }

// A size text split into its parts; valid only when the text has the form.
struct SizeValue {
  bool valid = false;
  bool negative = false;
  std::string_view whole;  // integer digits without leading zeros (may be empty for 0)
  std::string_view cents;  // the two decimals
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

SizeValue ParseSize(std::string_view text) {
  SizeValue value;
  constexpr std::string_view kUnit = " Mb";
  if (text.size() < kUnit.size() || text.substr(text.size() - kUnit.size()) != kUnit) return value;
  std::string_view number = text.substr(0, text.size() - kUnit.size());
  if (!number.empty() && number.front() == '-') {
    value.negative = true;
    number.remove_prefix(1);
  }
  // At least one integer digit, the point, exactly two decimals.
  if (number.size() < 4 || number[number.size() - 3] != '.') return value;
  std::string_view whole = number.substr(0, number.size() - 3);
  std::string_view cents = number.substr(number.size() - 2);
  for (char c : whole)
    if (!IsDigit(c)) return value;
  for (char c : cents)
    if (!IsDigit(c)) return value;
  while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
  value.valid = true;
  value.whole = whole;
  value.cents = cents;
  if (whole.empty() && cents == "00") value.negative = false;  // -0.00 shows the value 0
  return value;
}

// Compares the magnitudes of two valid sizes.
int CompareMagnitude(const SizeValue& a, const SizeValue& b) {
  if (a.whole.size() != b.whole.size()) return a.whole.size() < b.whole.size() ? -1 : 1;
  if (int c = a.whole.compare(b.whole); c != 0) return c < 0 ? -1 : 1;
  if (int c = a.cents.compare(b.cents); c != 0) return c < 0 ? -1 : 1;
  return 0;
}

}  // namespace

int CompareTextNoCase(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x == y) continue;
    const int fx = Fold(x);
    const int fy = Fold(y);
    if (fx != fy) return fx - fy;
  }
  // The length difference; one too large for an int keeps its sign.
  const auto diff = static_cast<long long>(a.size()) - static_cast<long long>(b.size());
  if (diff > kIntMax) return kIntMax;
  if (diff < -kIntMax) return -kIntMax;
  return static_cast<int>(diff);
}

int CompareSizeText(std::string_view a, std::string_view b) {
  const SizeValue x = ParseSize(a);
  const SizeValue y = ParseSize(b);
  if (x.valid != y.valid) return x.valid ? 1 : -1;
  if (x.valid) {
    if (x.negative != y.negative) return x.negative ? -1 : 1;
    int c = CompareMagnitude(x, y);
    if (x.negative) c = -c;
    if (c != 0) return c;
  }
  return CompareTextNoCase(a, b);
}

int CompareSortKey(int column, std::string_view a, std::string_view b) {
  return column == 2 ? CompareSizeText(a, b) : CompareTextNoCase(a, b);
}

std::uint64_t SortKeyPrefix(int column, std::string_view text) {
  if (column != 2) return FoldedChunk(text, 0);
  // Texts that are no size order first and share 0. Sizes map their value in
  // hundredths onto 2^63 + value; values beyond 16 integer digits share the
  // ends of the range.
  const SizeValue value = ParseSize(text);
  if (!value.valid) return 0;
  constexpr std::uint64_t kZero = std::uint64_t{1} << 63;
  if (value.whole.size() > 16) return value.negative ? 1 : ~std::uint64_t{0};
  std::uint64_t hundredths = 0;
  for (char c : value.whole) hundredths = hundredths * 10 + static_cast<std::uint64_t>(c - '0');
  hundredths = hundredths * 100 + static_cast<std::uint64_t>((value.cents[0] - '0') * 10 + (value.cents[1] - '0'));
  return value.negative ? kZero - hundredths : kZero + hundredths;
}

std::uint64_t FoldedChunk(std::string_view text, std::size_t depth) {
  const size_t left = text.size() > depth ? text.size() - depth : 0;
  std::uint64_t bytes = 0;  // the text's bytes from depth on, the first one highest
  if (left >= 8) {
    std::memcpy(&bytes, text.data() + depth, 8);
    if constexpr (std::endian::native == std::endian::little) bytes = __builtin_bswap64(bytes);
  } else {
    for (size_t i = 0; i < left; ++i)
      bytes |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[depth + i])) << (56 - 8 * i);
  }
  bytes &= ~std::uint64_t{0xFF};  // the eighth byte gives way to the count
  // Fold a..z in all bytes at once: a byte's top bit is set in `atLeastA` when
  // its low seven bits are 0x61 or more, in `pastZ` when they are 0x7B or
  // more; bytes of 0x80 and above are left as they are. No sum carries into
  // the next byte, as each stays below 0x100.
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kTops = 0x8080808080808080;
  const std::uint64_t low = bytes & ~kTops;
  const std::uint64_t atLeastA = low + kOnes * (0x80 - 0x61);
  const std::uint64_t pastZ = low + kOnes * (0x80 - 0x7B);
  const std::uint64_t lower = atLeastA & ~pastZ & ~bytes & kTops;
  return (bytes - (lower >> 2)) | (left < 7 ? left : 7);
}

std::uint64_t SizeSortKey(std::int64_t bytes, bool& plain) {
  constexpr std::uint64_t kZero = std::uint64_t{1} << 63;
  const std::uint64_t hundredths = MegabyteHundredths(bytes);
  plain = bytes >= 0 || hundredths != 0;
  return bytes < 0 ? kZero - hundredths : kZero + hundredths;
}

bool IsPlainSizeText(std::string_view text) {
  const SizeValue value = ParseSize(text);
  if (!value.valid || value.whole.size() > 16) return false;
  const bool minus = text.front() == '-';
  if (minus && !value.negative) return false;  // "-0.00 Mb"
  // The text is [-]<digits>.<two digits> Mb; the integer digits as written.
  const size_t digits = text.size() - 6 - (minus ? 1 : 0);
  return digits == (value.whole.empty() ? 1 : value.whole.size());
}

}  // namespace tunevault
