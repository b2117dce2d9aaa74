// Chunked text: a long text made in numbered chunks on several threads and
// handed on in order.
//
// A writer of a large table (a song list, an export) cuts its rows into
// chunks of a few thousand; `format(chunk, out)` appends the bytes of one
// chunk to `out` and may run on any thread, for any chunk, in any order,
// so it must only read what the chunks share. The chunks come out in their
// order whatever thread made them, so the text is the one a single loop
// over the rows would give.
//
// WriteChunks hands each chunk's bytes to `write` on the calling thread,
// in order, while the other threads make the chunks after it; no more than
// a few chunks a thread are held at once, so a text of any length needs
// memory for a few chunks only. The calling thread makes a chunk itself
// whenever no other has taken it, so the work is done even when no thread
// can be started. The first nonzero result of `write` ends the work and is
// returned; a chunk that runs out of memory gives ENOMEM.
//
// ChunksInPlace makes the whole text in one buffer when every chunk's size
// is known beforehand: each thread writes its chunks straight into their
// place, so nothing is copied. A chunk must then give exactly its size.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "base/bytebuffer.h"

namespace tunevault {

using ChunkFormat = std::function<void(size_t chunk, ByteBuffer& out)>;

int WriteChunks(size_t chunks, int threads, const ChunkFormat& format,
                const std::function<int(std::string_view bytes)>& write);

// Throws std::bad_alloc when memory runs out.
ByteBuffer ChunksInPlace(const std::vector<size_t>& sizes, int threads, const ChunkFormat& format);

}  // namespace tunevault
