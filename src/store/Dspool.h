#pragma once
// Memory of records. A table holds them by the hundred thousand and a reload frees and makes them
// all again: small blocks come from size-class free lists over large chunks, which a process keeps
// for its next load instead of giving every block back to malloc. Each thread takes and gives back
// blocks in batches through a short list of its own, so that making a record seldom takes the
// shared lock; a block may be freed on any thread.
// Sanitizer builds take every block from the global heap, so that the tools see each one.
#include <cstddef>
#include <new>

namespace RecPool {

void* Allocate(size_t size);
void Release(void* block, size_t size) noexcept;
// False in sanitizer builds, where every block comes from the global heap.
bool Pooled() noexcept;

} // namespace RecPool
