#include "base/chunkedtext.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <stdexcept>

#include "base/parallelparts.h"

namespace tunevault {
namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

// The chunks on their way from the threads that make them to the one that
// writes them: a ring of slots, chunk c in slot c % slots.
class ChunkRing {
 public:
  ChunkRing(size_t chunks, size_t slots) : chunks_(chunks), buffers_(slots), ready_(slots, kNone), room_(slots) {}

  // The next chunk no thread has taken, or kNone when all are taken or the
  // work has stopped.
  size_t Take() {
    const size_t c = next_.fetch_add(1);
    return c < chunks_ && !stopped_.load() ? c : kNone;
  }
  // Takes chunk `c` for the writing thread if no other thread has.
  bool TakeIf(size_t c) {
    size_t expected = c;
    return next_.compare_exchange_strong(expected, c + 1);
  }

  // Waits until chunk `c` has a free slot; false when the work has stopped.
  // Each slot has a condition of its own, so a slot that comes free wakes
  // only the thread that waits for it.
  bool WaitForRoom(size_t c) {
    std::unique_lock<std::mutex> lock(mutex_);
    room_[c % room_.size()].wait(lock, [&] { return stopped_.load() || c < written_ + buffers_.size(); });
    return !stopped_.load();
  }
  ByteBuffer& Slot(size_t c) { return buffers_[c % buffers_.size()]; }
  void Made(size_t c) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ready_[c % ready_.size()] = c;
    }
    made_.notify_one();  // only the writing thread waits for a chunk
  }
  // Waits until chunk `c` is made; false when the work has stopped.
  bool WaitForMade(size_t c) {
    std::unique_lock<std::mutex> lock(mutex_);
    made_.wait(lock, [&] { return stopped_.load() || ready_[c % ready_.size()] == c; });
    return ready_[c % ready_.size()] == c;
  }
  void Written(size_t c) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      written_ = c + 1;
    }
    room_[c % room_.size()].notify_one();
  }
  void Stop(int error) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (error_ == 0) error_ = error;
      stopped_.store(true);
    }
    for (std::condition_variable& room : room_) room.notify_all();
    made_.notify_all();
  }
  int error() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return error_;
  }

 private:
  const size_t chunks_;
  std::vector<ByteBuffer> buffers_;
  std::vector<size_t> ready_;  // the chunk each slot holds made, or kNone
  std::atomic<size_t> next_{0};
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  std::vector<std::condition_variable> room_;  // one for each slot
  std::condition_variable made_;
  size_t written_ = 0;  // chunks written so far
  int error_ = 0;
};

// Makes chunk `c` into its slot; false when memory ran out.
bool MakeChunk(ChunkRing& ring, const ChunkFormat& format, size_t c) {
  ByteBuffer& out = ring.Slot(c);
  out.SetSize(0);
  try {
    format(c, out);
  } catch (const std::bad_alloc&) {
    ring.Stop(ENOMEM);
    return false;
  }
  ring.Made(c);
  return true;
}

// One thread alone: each chunk made, then written.
int MakeAndWriteInTurn(size_t chunks, const ChunkFormat& format, const std::function<int(std::string_view)>& write) {
  ByteBuffer out;
  for (size_t c = 0; c < chunks; ++c) {
    out.SetSize(0);
    try {
      format(c, out);
    } catch (const std::bad_alloc&) {
      return ENOMEM;
    }
    if (const int error = write(out.view()); error != 0) return error;
  }
  return 0;
}

// A thread that makes chunks: takes the next chunk not yet taken and makes
// it once its slot is free, until none is left or the ring stops.
void MakeChunks(ChunkRing& ring, const ChunkFormat& format) {
  for (size_t c = ring.Take(); c != kNone; c = ring.Take()) {
    if (!ring.WaitForRoom(c) || !MakeChunk(ring, format, c)) return;
  }
}

// The calling thread: writes the chunks in order, making any that no other
// thread has taken yet, and then stops the ring, which lets every thread go.
void WriteChunksInOrder(ChunkRing& ring, size_t chunks, const ChunkFormat& format,
                        const std::function<int(std::string_view)>& write) {
  for (size_t c = 0; c < chunks; ++c) {
    if (ring.TakeIf(c) && !MakeChunk(ring, format, c)) return;
    if (!ring.WaitForMade(c)) return;
    if (const int error = write(ring.Slot(c).view()); error != 0) {
      ring.Stop(error);
      return;
    }
    ring.Written(c);
  }
  ring.Stop(0);
}

}  // namespace

int WriteChunks(size_t chunks, int threads, const ChunkFormat& format,
                const std::function<int(std::string_view bytes)>& write) {
  if (threads <= 1 || chunks <= 1) return MakeAndWriteInTurn(chunks, format, write);
  // A few chunks for each thread, so a thread that finished one finds room
  // for the next while the writing thread is still behind.
  ChunkRing ring(chunks, 4 * static_cast<size_t>(threads));
  RunParts(threads + 1, [&](int part) {
    if (part > 0)
      MakeChunks(ring, format);
    else
      WriteChunksInOrder(ring, chunks, format, write);
  });
  return ring.error();
}

ByteBuffer ChunksInPlace(const std::vector<size_t>& sizes, int threads, const ChunkFormat& format) {
  std::vector<size_t> offsets(sizes.size() + 1, 0);
  for (size_t c = 0; c < sizes.size(); ++c) offsets[c + 1] = offsets[c] + sizes[c];
  ByteBuffer text;
  text.Reserve(offsets.back());
  std::atomic<size_t> next{0};
  RunParts(threads, [&](int) {
    for (size_t c = next.fetch_add(1); c < sizes.size(); c = next.fetch_add(1)) {
      ByteBuffer room;
      room.Borrow(text.data() + offsets[c], sizes[c]);
      format(c, room);
      // A chunk that did not give exactly its size would leave the text
      // wrong; that is a fault of its maker, not of the input.
      if (room.data() != text.data() + offsets[c] || room.size() != sizes[c])
        throw std::logic_error("a chunk gave another size than it said");
    }
  });
  text.SetSize(offsets.back());
  return text;
}

}  // namespace tunevault
