// ByteBuffer: a growable run of bytes that is not zero-filled first.
//
// A list of a million lines is tens of megabytes. Buffers of 2 MB and more
// are mapped from the system directly, in whole large pages, so a system
// that hands out large pages unasked may back them so; pages never written
// cost no memory, so a buffer may reserve a generous upper bound and
// Shrink() to what it holds afterwards, giving the rest back. Large pages
// are not asked for: where the memory is full of cached files, each first
// write to such a page waits while the kernel moves memory about to make
// one, which made reading ten lists of 100,000 songs several times slower.
//
// Reserve() keeps the bytes held and throws std::bad_alloc when the system
// has no memory to give. Moving a buffer moves its bytes; it cannot be
// copied.
//
// A buffer may also use room that belongs to someone else (Borrow), which
// saves asking the system for memory while threads are at work; growing
// past that room moves its bytes into memory of its own.
#pragma once

#include <cstddef>
#include <string_view>

namespace tunevault {

class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ~ByteBuffer();

  char* data() { return data_; }
  const char* data() const { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  std::string_view view() const { return {data_, size_}; }

  // Makes room for at least `capacity` bytes in all.
  void Reserve(size_t capacity);
  // Makes an empty buffer room for `capacity` bytes that all read as zero.
  // Mapped memory comes from the system zeroed, so pages never written
  // still cost nothing.
  void ReserveZeroed(size_t capacity);
  // Makes an empty buffer use the `capacity` bytes at `room`, which must
  // outlive it (or its growing past them).
  void Borrow(char* room, size_t capacity);
  // Sets how many of the bytes are held; at most capacity().
  void SetSize(size_t size) { size_ = size; }
  void Append(std::string_view bytes);
  // Holds `count` more bytes, growing as Append does, and gives where they
  // go; the caller writes them.
  char* Grow(size_t count) {
    if (count > capacity_ - size_) GrowFor(count);
    char* at = data_ + size_;
    size_ += count;
    return at;
  }
  // Gives back the memory past the bytes held, as far as the system allows.
  void Shrink();

 private:
  void Release();
  void GrowFor(size_t count);

  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  size_t mapped_ = 0;  // bytes mapped from the system; 0 when from the heap
  bool borrowed_ = false;
};

}  // namespace tunevault
