#include "listfile/piececutter.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytebuffer.h"
#include "base/parallelparts.h"
#include "listfile/entrycutter.h"

namespace tunevault {
namespace {

// The first of the data lines that is not long, which every piece learns
// the tag from.
struct FirstLine {
  std::string text;
  bool ascii = false;
};

// Reads the first of the data lines [begin, end) into `first`, passing over
// long lines; the last line when all are long. False when there is none;
// `failed` then says whether reading failed (`stop` says why) or there are
// no lines.
bool ReadFirstLine(int fd, uint64_t begin, uint64_t end, int32_t width, LineStop& stop, FirstLine& first,
                   bool& failed) {
  ByteBuffer buffer;
  EntryListBuilder none;
  const EntryCutter cutter(width, none);
  FileLines lines(fd, begin, end, stop, buffer);
  bool any = false;
  for (std::string_view line; lines.Next(line);) {
    first.text.assign(line);
    first.ascii = lines.Ascii();
    any = true;
    if (!cutter.IsLong(line, first.ascii)) return true;
  }
  failed = lines.Failed();
  return any && !failed;
}

// The pieces of one list and the threads that cut them, as the header
// says: Cut runs `split.threads` threads, each of which (Work), under one
// lock, first copies a placed piece if there is one, else takes a builder
// and the next piece, cuts it with the lock let go (CutPiece), and places
// it and every cut piece after it that can now be placed (Place).
class PieceCutter {
 public:
  PieceCutter(int fd, uint64_t begin, uint64_t end, int32_t width, const SavedListPieces& split,
              const FirstLine& first, EntryListBuilder& entries, LineStop& stop)
      : fd_(fd),
        begin_(begin),
        end_(end),
        width_(width),
        first_(first),
        entries_(entries),
        stop_(stop),
        pieceBytes_(split.pieceBytes),
        threads_(split.threads),
        count_(static_cast<size_t>((end - begin + pieceBytes_ - 1) / pieceBytes_)),
        // Builders held at once: two for each thread, and as many more as a
        // quarter of the list's bytes would fill, the most a piece cut from
        // them would take; and the bytes of pieces cut and not yet copied,
        // held while a slower thread cuts a piece before them, at most an
        // eighth of the list's bytes or 4 MB.
        most_(2 * static_cast<size_t>(threads_) + (end - begin) / 4 / (2 * pieceBytes_)),
        budget_(split.heldBytes > 0 ? split.heldBytes
                                    : std::max<size_t>(static_cast<size_t>(end - begin) / 8, 4 << 20)),
        readBytes_(FileLines::ChunkFor(pieceBytes_)),
        pieceRoom_(pieceBytes_ + pieceBytes_ / 4) {
    // The memory the threads work in is taken at once, before they start,
    // in large pages: while threads are at work, every change to the memory
    // map and every fresh page makes them wait for each other. Each thread
    // reads into a part of it, and each builder keeps its piece in a part of
    // its own unless the piece grows past it.
    room_.Reserve(static_cast<size_t>(threads_) * readBytes_ + most_ * pieceRoom_);
    buffers_.resize(static_cast<size_t>(threads_));
    for (size_t i = 0; i < buffers_.size(); ++i) buffers_[i].Borrow(room_.data() + i * readBytes_, readBytes_);
    for (int i = 0; i < 2 * threads_; ++i) spare_.push_back(NewBuilder());
  }

  // Cuts every piece into `entries`, with the tag each piece learns
  // (`tagBytes` null) or with the tag found; Facts() then holds what the
  // pieces learnt of the tag, taken together. False when a piece stopped.
  bool Cut(const size_t* tagBytes) {
    pieces_.clear();
    pieces_.resize(count_);
    taken_ = placed_ = copied_ = staged_ = 0;
    facts_ = {};
    RunParts(threads_, [&](int part) { Work(buffers_[static_cast<size_t>(part)], tagBytes); });
    return !failed_;
  }

  const EntryCutter::TagFacts& Facts() const { return facts_; }

 private:
  struct Piece {
    std::unique_ptr<EntryListBuilder> entries;  // while it is cut, placed and copied
    EntryCutter::TagFacts facts;
    EntryListBuilder::PiecePlace place;
    size_t bytes = 0;
    bool cut = false;
  };

  // A builder that keeps its piece in a part of `room_` of its own.
  std::unique_ptr<EntryListBuilder> NewBuilder() {
    auto builder = std::make_unique<EntryListBuilder>();
    builder->Borrow(room_.data() + buffers_.size() * readBytes_ + made_ * pieceRoom_, pieceRoom_, pieceBytes_ / 32);
    ++made_;
    return builder;
  }

  // One thread's share: works until every piece is copied or one stopped,
  // reading into `buffer`.
  void Work(ByteBuffer& buffer, const size_t* tagBytes) {
    LineStop mine;
    std::unique_lock<std::mutex> held(lock_);
    try {
      while (!failed_) {
        if (!toCopy_.empty()) {
          CopyPlaced(held);
          continue;
        }
        if (taken_ == count_ && copied_ == count_) break;
        std::unique_ptr<EntryListBuilder> builder = taken_ == count_ ? nullptr : TakeBuilder();
        if (!builder) {
          changed_.wait(held);
          continue;
        }
        const size_t i = taken_++;
        held.unlock();
        EntryCutter::TagFacts facts;
        if (!CutPiece(i, *builder, tagBytes, buffer, mine, facts)) return Fail(held, mine);
        held.lock();
        if (!Place(i, std::move(builder), facts)) {
          mine.error = ENOMEM;
          return Fail(held, mine);
        }
        changed_.notify_all();
      }
    } catch (const std::bad_alloc&) {
      mine.error = ENOMEM;
      Fail(held, mine);
    }
  }

  // Copies a placed piece into `entries`, with the lock let go, and gives
  // its builder back.
  void CopyPlaced(std::unique_lock<std::mutex>& held) {
    Piece& piece = pieces_[toCopy_.back()];
    toCopy_.pop_back();
    held.unlock();
    entries_.Fill(piece.place, *piece.entries);
    held.lock();
    spare_.push_back(std::move(piece.entries));
    staged_ -= piece.bytes;
    ++copied_;
    changed_.notify_all();
  }

  // A builder for the next piece, or none while the thread must wait: while
  // the pieces cut hold the budget, waiting for one before them that another
  // thread is cutting, or while every builder that may be held is taken.
  std::unique_ptr<EntryListBuilder> TakeBuilder() {
    if (staged_ >= budget_) return nullptr;
    if (spare_.empty()) return made_ < most_ ? NewBuilder() : nullptr;
    std::unique_ptr<EntryListBuilder> builder = std::move(spare_.back());
    spare_.pop_back();
    return builder;
  }

  // Cuts the lines of piece i into `builder`, without the lock; `facts`
  // then holds what the cutter learnt of the tag. False when reading failed
  // (`mine` says why).
  bool CutPiece(size_t i, EntryListBuilder& builder, const size_t* tagBytes, ByteBuffer& buffer, LineStop& mine,
                EntryCutter::TagFacts& facts) const {
    builder.Clear();
    const uint64_t from = begin_ + i * pieceBytes_;
    FileLines lines(fd_, begin_, from, std::min<uint64_t>(from + pieceBytes_, end_), end_, mine, buffer);
    EntryCutter cutter =
        tagBytes ? EntryCutter(width_, *tagBytes, builder) : EntryCutter(width_, first_.text, first_.ascii, builder);
    for (std::string_view line; lines.Next(line);) lines.CutWith(cutter, line);
    if (lines.Failed()) return false;
    facts = cutter.Facts();
    return true;
  }

  // Keeps piece i as cut, then places it and every cut piece after it in
  // list order, once all before them are placed, for any thread to copy.
  // False when the list has no room for a piece.
  bool Place(size_t i, std::unique_ptr<EntryListBuilder> builder, const EntryCutter::TagFacts& facts) {
    Piece& piece = pieces_[i];
    piece.bytes = builder->Bytes();
    staged_ += piece.bytes;
    piece.entries = std::move(builder);
    piece.facts = facts;
    piece.cut = true;
    for (; placed_ < count_ && pieces_[placed_].cut; ++placed_) {
      Piece& next = pieces_[placed_];
      if (!entries_.Place(*next.entries, next.place)) return false;
      facts_ &= next.facts;
      toCopy_.push_back(placed_);
    }
    return true;
  }

  // Stops every thread; the first to stop gives `stop` its reason.
  void Fail(std::unique_lock<std::mutex>& held, const LineStop& mine) {
    if (!held.owns_lock()) held.lock();
    if (!failed_) stop_ = mine;
    failed_ = true;
    changed_.notify_all();
  }

  const int fd_;
  const uint64_t begin_, end_;
  const int32_t width_;
  const FirstLine& first_;
  EntryListBuilder& entries_;
  LineStop& stop_;
  const size_t pieceBytes_;
  const int threads_;
  const size_t count_;   // pieces
  const size_t most_;    // builders that may be held at once
  const size_t budget_;  // bytes of the pieces cut and not yet copied that may be held
  const size_t readBytes_;
  const size_t pieceRoom_;
  ByteBuffer room_;
  std::vector<ByteBuffer> buffers_;  // of each thread

  // Under `lock_`:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Piece> pieces_;
  std::vector<std::unique_ptr<EntryListBuilder>> spare_;
  std::vector<size_t> toCopy_;  // placed, not yet copied
  size_t made_ = 0, taken_ = 0, placed_ = 0, copied_ = 0;
  size_t staged_ = 0;  // bytes of the pieces cut and not yet copied
  bool failed_ = false;
  EntryCutter::TagFacts facts_;  // of the pieces placed
};

}  // namespace

bool CutInPieces(int fd, uint64_t begin, uint64_t end, int32_t width, const SavedListPieces& split,
                 EntryListBuilder& entries, LineStop& stop) {
  FirstLine first;
  bool failed = false;
  if (!ReadFirstLine(fd, begin, end, width, stop, first, failed)) return !failed;
  EntryListBuilder none;
  const EntryCutter learnt(width, first.text, first.ascii, none);
  PieceCutter pieces(fd, begin, end, width, split, first, entries, stop);
  if (!pieces.Cut(nullptr)) return false;
  bool again = false;
  const size_t tagBytes = learnt.CombinedTag(pieces.Facts(), again);
  if (!again) return true;
  entries.Clear();
  return pieces.Cut(&tagBytes);
}

}  // namespace tunevault
