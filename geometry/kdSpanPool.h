#pragma once
// The small-block pool that spans and the contour's list nodes come from. A contour of a million
// spans would otherwise be two million separate heap blocks, each built and freed on its own and
// scattered through memory that a pass over the contour then waits on.
//
// Blocks of up to MaxBlock bytes come from size classes of 8 bytes, carved from 64 KiB chunks;
// larger ones go to the global operator new. Each thread keeps its own free lists, so a block
// costs no lock: a thread hands surplus blocks (and, when it ends, all of them) in batches to a
// shared depot behind one mutex, from which any thread refills. A block may be freed on another
// thread than the one it came from (contours move between the threads of a parallel loop). Chunks
// are never returned to the system: freed spans stay ready for the next contour.
// Builds with the address sanitizer take every block from operator new, so that it sees each
// span's lifetime.

#include <cstddef>
#include <cstdint>
#include <new>

namespace span_pool {

inline constexpr std::size_t MaxBlock = 128;

// A block of at least the size; throws std::bad_alloc when memory runs out.
inline void* Allocate(std::size_t size);
// Gives back a block from Allocate of the same size; nothing for none.
inline void Free(void* block, std::size_t size) noexcept;

namespace detail {

inline constexpr std::size_t Granule = 8;
inline constexpr std::size_t Classes = MaxBlock / Granule; // class c holds blocks of (c + 1) x 8 bytes
// Blocks move between a thread and the depot this many at a time, so the lock is taken once for
// every few hundred spans.
inline constexpr uint32_t Batch = 256;

// Free blocks are held by address in arrays, not chained through the blocks themselves, so that
// taking one does not wait on a load from memory that has long left the cache.
struct Magazine {
    uint32_t count;
    void* blocks[Batch];
};

// One thread's free blocks of each class: the magazine in use, a second one that spares trips
// to the depot when use swings between building and freeing, and the rest of the chunk being
// carved. Constant-initialised and trivially destroyed, so that reaching it costs no guard.
struct ThreadCache {
    Magazine* loaded[Classes];
    Magazine* previous[Classes];
    char* bump[Classes];
    char* bumpEnd[Classes];
    bool hooked;
    bool ended;
};

extern constinit thread_local ThreadCache t_cache;

constexpr std::size_t ClassOf(std::size_t size) { return size == 0 ? 0 : (size - 1) / Granule; }

void* Refill(std::size_t c);
void Spill(std::size_t c, void* block) noexcept;

} // namespace detail

#if defined(__SANITIZE_ADDRESS__)

inline void* Allocate(std::size_t size) { return ::operator new(size); }

inline void Free(void* block, std::size_t) noexcept { ::operator delete(block); }

#else

inline void* Allocate(std::size_t size)
{
    using namespace detail;
    if (size > MaxBlock)
        return ::operator new(size);
    const std::size_t c = ClassOf(size);
    ThreadCache& t = t_cache;
    if (Magazine* m = t.loaded[c]; m && m->count != 0)
        return m->blocks[--m->count];
    if (t.bump[c] != t.bumpEnd[c]) {
        void* block = t.bump[c];
        t.bump[c] += (c + 1) * Granule;
        return block;
    }
    return Refill(c);
}

inline void Free(void* block, std::size_t size) noexcept
{
    using namespace detail;
    if (!block)
        return;
    if (size > MaxBlock) {
        ::operator delete(block);
        return;
    }
    const std::size_t c = ClassOf(size);
    ThreadCache& t = t_cache;
    if (Magazine* m = t.loaded[c]; m && m->count != Batch) {
        m->blocks[m->count++] = block;
        return;
    }
    Spill(c, block);
}

#endif

} // namespace span_pool
