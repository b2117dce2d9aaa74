#include "listfile/piececutter.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "base/bytebuffer.h"
#include "listfile/entrycutter.h"
#include "base/parallelparts.h"

namespace tunevault {

bool CutInPieces(int fd, uint64_t begin, uint64_t end, int32_t width, const SavedListPieces& split,
                 EntryListBuilder& entries, LineStop& stop) {
  const size_t pieceBytes = split.pieceBytes;
  const int threads = split.threads;
  // The first line, which every piece learns the tag from.
  std::string first;
  bool firstAscii = false;
  {
    ByteBuffer buffer;
    FileLines lines(fd, begin, begin, begin + 1, end, stop, buffer);
    std::string_view line;
    if (!lines.Next(line)) return !lines.Failed();
    first.assign(line);
    firstAscii = lines.Ascii();
  }
  EntryListBuilder none;
  const EntryCutter learnt(width, first, firstAscii, none);

  struct Piece {
    std::unique_ptr<EntryListBuilder> entries;  // while it is cut, placed and copied
    EntryCutter::TagFacts facts;
    EntryListBuilder::PiecePlace place;
    size_t bytes = 0;
    bool cut = false;
  };
  const size_t count = static_cast<size_t>((end - begin + pieceBytes - 1) / pieceBytes);
  // Builders held at once: two for each thread, and as many more as a
  // quarter of the list's bytes would fill, the most a piece cut from
  // them would take; and the bytes of pieces cut and not yet copied, held
  // while a slower thread cuts a piece before them, at most an eighth of
  // the list's bytes or 4 MB.
  const size_t most = 2 * static_cast<size_t>(threads) + (end - begin) / 4 / (2 * pieceBytes);
  const size_t budget =
      split.heldBytes > 0 ? split.heldBytes : std::max<size_t>(static_cast<size_t>(end - begin) / 8, 4 << 20);

  // The memory the threads work in is taken at once, before they start, in
  // large pages: while threads are at work, every change to the memory map
  // and every fresh page makes them wait for each other. Each thread reads
  // into a part of it, and each builder keeps its piece in a part of its
  // own unless the piece grows past it.
  const size_t readBytes = FileLines::ChunkFor(pieceBytes);
  const size_t pieceRoom = pieceBytes + pieceBytes / 4;
  ByteBuffer room;
  room.Reserve(static_cast<size_t>(threads) * readBytes + most * pieceRoom);
  std::vector<ByteBuffer> buffers(static_cast<size_t>(threads));
  for (size_t i = 0; i < buffers.size(); ++i) buffers[i].Borrow(room.data() + i * readBytes, readBytes);

  std::mutex lock;
  std::condition_variable changed;
  std::vector<Piece> pieces;
  std::vector<std::unique_ptr<EntryListBuilder>> spare;
  std::vector<size_t> toCopy;  // placed, not yet copied
  size_t made = 0, taken = 0, placed = 0, copied = 0;
  size_t staged = 0;  // bytes of the pieces cut and not yet copied
  bool failed = false;
  EntryCutter::TagFacts facts;  // of the pieces placed
  const auto newBuilder = [&] {
    auto builder = std::make_unique<EntryListBuilder>();
    builder->Borrow(room.data() + buffers.size() * readBytes + made * pieceRoom, pieceRoom, pieceBytes / 32);
    ++made;
    return builder;
  };
  for (int i = 0; i < 2 * threads; ++i) spare.push_back(newBuilder());

  // The pieces, with the tag learnt as they go or (tagBytes given) with
  // the tag found.
  const auto cut = [&](const size_t* tagBytes) {
    pieces.clear();
    pieces.resize(count);
    taken = placed = copied = staged = 0;
    RunParts(threads, [&](int part) {
      ByteBuffer& buffer = buffers[static_cast<size_t>(part)];
      LineStop mine;
      std::unique_lock<std::mutex> held(lock);
      const auto fail = [&] {
        if (!held.owns_lock()) held.lock();
        if (!failed) stop = mine;
        failed = true;
        changed.notify_all();
      };
      try {
        while (!failed) {
          if (!toCopy.empty()) {
            Piece& piece = pieces[toCopy.back()];
            toCopy.pop_back();
            held.unlock();
            entries.Fill(piece.place, *piece.entries);
            held.lock();
            spare.push_back(std::move(piece.entries));
            staged -= piece.bytes;
            ++copied;
            changed.notify_all();
            continue;
          }
          if (taken == count) {
            if (copied == count) break;
            changed.wait(held);
            continue;
          }
          std::unique_ptr<EntryListBuilder> builder;
          if (staged >= budget) {
            // The pieces cut wait for one before them that another thread
            // is cutting.
            changed.wait(held);
            continue;
          } else if (!spare.empty()) {
            builder = std::move(spare.back());
            spare.pop_back();
          } else if (made < most) {
            builder = newBuilder();
          } else {
            changed.wait(held);
            continue;
          }
          const size_t i = taken++;
          held.unlock();

          builder->Clear();
          const uint64_t from = begin + i * pieceBytes;
          FileLines lines(fd, begin, from, std::min<uint64_t>(from + pieceBytes, end), end, mine, buffer);
          EntryCutter cutter = tagBytes ? EntryCutter(width, *tagBytes, *builder)
                                        : EntryCutter(width, first, firstAscii, *builder);
          for (std::string_view line; lines.Next(line);) lines.CutWith(cutter, line);
          if (lines.Failed()) return fail();

          held.lock();
          pieces[i].bytes = builder->Bytes();
          staged += pieces[i].bytes;
          pieces[i].entries = std::move(builder);
          pieces[i].facts = cutter.Facts();
          pieces[i].cut = true;
          for (; placed < count && pieces[placed].cut; ++placed) {
            Piece& next = pieces[placed];
            if (!entries.Place(*next.entries, next.place)) {
              mine.error = ENOMEM;
              return fail();
            }
            facts &= next.facts;
            toCopy.push_back(placed);
          }
          changed.notify_all();
        }
      } catch (const std::bad_alloc&) {
        mine.error = ENOMEM;
        fail();
      }
    });
    return !failed;
  };
  if (!cut(nullptr)) return false;
  bool again = false;
  const size_t tagBytes = learnt.CombinedTag(facts, again);
  if (!again) return true;
  entries.Clear();
  return cut(&tagBytes);
}

}  // namespace tunevault
