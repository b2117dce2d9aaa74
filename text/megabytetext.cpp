#include "text/megabytetext.h"

#include <charconv>

namespace tunevault {

uint64_t MegabyteHundredths(int64_t bytes) {
  constexpr uint64_t kMegabyte = 1048576;
  // The magnitude in unsigned arithmetic, so even the most negative value
  // has one.
  const uint64_t magnitude = bytes < 0 ? uint64_t{0} - static_cast<uint64_t>(bytes) : static_cast<uint64_t>(bytes);
  // Whole megabytes and the remainder apart, so that scaling by 100 cannot
  // overflow: (rest * 100 + half) / 1 MiB is the remainder's hundredths
  // rounded half up, and may carry into the next whole megabyte.
  const uint64_t rest = magnitude % kMegabyte;
  return magnitude / kMegabyte * 100 + (rest * 100 + kMegabyte / 2) / kMegabyte;
}

std::string MegabyteText(int64_t bytes) {
  const uint64_t hundredths = MegabyteHundredths(bytes);
  const uint64_t whole = hundredths / 100;
  const unsigned cents = static_cast<unsigned>(hundredths % 100);

  char text[32];
  char* end = text;
  if (bytes < 0) *end++ = '-';
  end = std::to_chars(end, text + sizeof text, whole).ptr;
  *end++ = '.';
  *end++ = static_cast<char>('0' + cents / 10);
  *end++ = static_cast<char>('0' + cents % 10);
  *end++ = ' ';
  *end++ = 'M';
  *end++ = 'b';
  return std::string(text, end);
}

}  // namespace tunevault
