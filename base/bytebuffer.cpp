/*
 * Memory comes from the heap, from an anonymous mapping or from borrowed room; mapped_ and
 * borrowed_ record which, and Release() lets go accordingly. All growth goes through Reserve(),
 * which obtains the new block before giving up the old, so a failed allocation leaves the buffer
 * unchanged.
 */
#include "base/bytebuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace tunevault {
namespace {

constexpr size_t kLargePage = size_t{2} << 20;

size_t RoundUp(size_t n, size_t unit) { return (n + unit - 1) / unit * unit; }

}  // namespace

// Leaves the source empty, with mapped_ 0 and borrowed_ false, so its destructor only reaches
// delete[] on null.
ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, 0)),
      borrowed_(std::exchange(other.borrowed_, false)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
    borrowed_ = std::exchange(other.borrowed_, false);
  }
  return *this;
}

ByteBuffer::~ByteBuffer() { Release(); }

void ByteBuffer::Reserve(size_t capacity) {
  if (capacity <= capacity_) return;
  char* larger = nullptr;
  size_t mapped = 0;
  if (capacity >= kLargePage) {
    // 3 MB asked for maps 4 MB, all of it usable as capacity.
    mapped = RoundUp(capacity, kLargePage);
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    larger = static_cast<char*>(p);
    capacity = mapped;
  } else {
    larger = new char[capacity];
  }
  if (size_ > 0) memcpy(larger, data_, size_);
  // Release() zeroes size_, so the count is saved first.
  const size_t size = size_;
  Release();
  data_ = larger;
  size_ = size;
  capacity_ = capacity;
  mapped_ = mapped;
}

void ByteBuffer::Borrow(char* room, size_t capacity) {
  Release();
  data_ = room;
  capacity_ = capacity;
  borrowed_ = true;
}

void ByteBuffer::ReserveZeroed(size_t capacity) {
  Release();
  Reserve(capacity);
  // Only heap memory needs clearing.
  if (mapped_ == 0) memset(data_, 0, capacity_);
}

// Doubling keeps many small appends cheap: 1000 bytes full plus 10 more reserves 2000.
void ByteBuffer::GrowFor(size_t count) { Reserve(std::max(size_ + count, capacity_ * 2)); }

void ByteBuffer::Append(std::string_view bytes) {
  if (bytes.size() > capacity_ - size_) GrowFor(bytes.size());
  if (!bytes.empty()) memcpy(data_ + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
}

void ByteBuffer::Shrink() {
  if (mapped_ == 0) return;  // small enough not to matter
  // Whole large pages past the bytes held go back; the kept part stays
  // where it is, so no byte moves.
  const size_t keep = std::max(RoundUp(size_, kLargePage), kLargePage);
  // With 10 MB mapped and 3 MB held, keep is 4 MB. It is never 0, since mapped_ 0 would send
  // Release() to delete[].
  if (keep >= mapped_) return;
  if (munmap(data_ + keep, mapped_ - keep) == 0) {
    mapped_ = keep;
    capacity_ = keep;
  }
}

void ByteBuffer::Release() {
  // Tested first: borrowed room has mapped_ 0 and would otherwise be deleted here.
  if (borrowed_) {
    borrowed_ = false;
  } else if (mapped_ > 0) {
    munmap(data_, mapped_);
  } else {
    delete[] data_;
  }
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
  mapped_ = 0;
}

}  // namespace tunevault
