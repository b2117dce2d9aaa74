#include "listfile/savedlist.h"

#include <algorithm>
#include <new>
#include <thread>

#include "base/bytebuffer.h"
#include "base/ioerror.h"
#include "base/utf8chars.h"
#include "listfile/entrycutter.h"
#include "listfile/exportreader.h"
#include "listfile/filelines.h"
#include "listfile/linetags.h"
#include "listfile/listtail.h"
#include "listfile/piececutter.h"
#include "listfile/widthline.h"

namespace tunevault {
namespace {

// A list is cut on several threads in pieces of this size, one thread for
// every kBytesPerThread of it, as far as the machine has threads.
constexpr size_t kPiece = 120 * 1024;
constexpr size_t kBytesPerThread = 1024 * 1024;

int ThreadsFor(size_t bytes) {
  static const size_t machine = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<int>(std::clamp<size_t>(bytes / kBytesPerThread, 1, machine));
}
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
// What is read of a list's start: its mark, and enough of its first line
// to know an export's header.
constexpr size_t kHeadBytes = 4096;

}  // namespace

SavedListRead ReadSavedList(int fd, uint64_t size, SongList& list, std::string& message, const SavedListPieces& split) {
  char mark[kHeadBytes] = {};
  const size_t head = static_cast<size_t>(std::min<uint64_t>(size, kHeadBytes));
  if (const int error = ReadAt(fd, mark, head, 0); error != 0) return SavedListRead::kOther;
  const std::string_view start(mark, head);
  if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF")) return SavedListRead::kOther;
  const uint64_t begin = start.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
  // Records whose last line happens to read as a width line (a song "12"
  // by "X") are records: the whole text decides, where the footer's shape
  // is known.
  if (ExportShapeOf(start.substr(begin)) != ExportShape::kNone) return SavedListRead::kOther;

  ListTail tail(fd, begin, size);
  if (!tail.Find()) {
    if (tail.error() == 0) return SavedListRead::kOther;
    message = IoErrorText(tail.error());
    return SavedListRead::kFailed;
  }
  int32_t width = 0;
  const std::string_view last = tail.last();
  if (tail.FooterHoldsCtrlZ() || !ParseWidth(last.substr(SkipChars(last, 2)), width)) return SavedListRead::kOther;

  EntryListBuilder entries;
  LineStop stop;
  try {
    // The entries' texts are parts of their lines; room for the most
    // entries the lines can hold costs nothing until it is filled.
    const size_t dataBytes = static_cast<size_t>(tail.footer() - begin);
    entries.Reserve(dataBytes, dataBytes);
    SavedListPieces pieces = split;
    if (pieces.pieceBytes == 0) pieces.pieceBytes = kPiece;
    if (pieces.threads <= 0) pieces.threads = ThreadsFor(dataBytes);
    ByteBuffer buffer;
    const auto lines = [&] { return FileLines(fd, begin, tail.footer(), stop, buffer); };
    if (pieces.threads > 1 ? !CutInPieces(fd, begin, tail.footer(), width, pieces, entries, stop)
                           : !CutAllLines(lines, width, entries)) {
      if (stop.error == 0) return SavedListRead::kOther;
      message = IoErrorText(stop.error);
      return SavedListRead::kFailed;
    }
  } catch (const std::bad_alloc&) {
    message = IoErrorText(ENOMEM);
    return SavedListRead::kFailed;
  }
  list.width = width;
  list.entries = entries.Finish();
  list.listNames.clear();
  list.listOf.clear();
  SplitLineTags(list);
  return SavedListRead::kRead;
}

}  // namespace tunevault
