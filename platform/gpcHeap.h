#pragma once
// The private heap the polygon clipper allocates from. A caller creates a gpcHeap around a piece
// of polygon work; everything the clipper allocates meanwhile comes from the newest living heap
// (the current one), and destroying a heap releases all it still holds in one step.
//
// Heaps nest: destroying a heap makes the one that was current before it current again, so a
// helper that makes its own heap inside a caller's work leaves the caller's heap in place. A
// block is always returned to the heap that gave it (polygons remember their heap, see
// PolygonClipper.h), whichever heap is current at the time.
//
// With a block size, allocations of exactly that size come from a pool of fixed blocks cut from
// chunks of the heap; a freed block goes back to the pool's free list, never to the heap. Every
// allocation through the pool carries a small size header in front of the block.
//
// Failures throw gpcHeapError with the program's text: "gpcHeap::Malloc - no heap",
// "gpcHeap::Free - no heap", "gpcHeap::MallocFromHeap - no heap" when no heap is current,
// "Heap::Malloc - HeapAlloc failed" and "Heap::MallocFromHeap - HeapAlloc failed" when the heap
// is full (a heap with a maximum size), and "Heap::MallocFast - failed" when the pool cannot get a
// chunk (also for a block size smaller than a pointer or fewer than one block per chunk). An
// allocation of a positive size never returns null. One thread at a time: the heaps do no
// locking and the current heap is one process-wide pointer.

#include <cstddef>
#include <memory>
#include <stdexcept>

class gpcHeapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class gpcBlockPool;

class gpcHeap {
public:
    // A maximum size of 0 lets the heap grow; the initial size is a hint. A block size above 0 adds
    // the pool. Makes itself current. Every caller passes 1000000, 0, 40, 1000.
    gpcHeap(size_t initialSize, size_t maximumSize, int blockSize, int blocksPerChunk);
    ~gpcHeap();
    gpcHeap(const gpcHeap&) = delete;
    gpcHeap& operator=(const gpcHeap&) = delete;

    // The newest living heap, or none.
    static gpcHeap* Current();
    // Whether the heap is still alive (created and not yet destroyed).
    static bool IsAlive(const gpcHeap* heap);

    // On the current heap: null for 0 bytes; through the pool when there is one. The clipper's
    // allocator and deallocator. Free of null does nothing.
    static void* Malloc(size_t bytes);
    static void Free(void* pointer);
    // The same past the pool (the pool's own chunks and odd sizes).
    static void* MallocFromHeap(size_t bytes);
    static void FreeFromHeap(void* pointer);

    // On this heap, whichever is current; what the polygon records use to give memory back to
    // the heap that gave it.
    void* Allocate(size_t bytes);
    void Release(void* pointer);
    void* AllocateFromHeap(size_t bytes);
    void ReleaseFromHeap(void* pointer);

    // What the heap holds from the system now: its live allocations, pool chunks counted whole.
    size_t GetBytesInUse() const { return m_bytesInUse; }
    size_t GetAllocationCount() const { return m_allocationCount; }

private:
    friend class gpcBlockPool;
    struct Block; // the header of every allocation of the private heap

    // Null when the heap is full or the system has no memory.
    void* TryAllocate(size_t bytes);
    void ReleaseBlock(void* pointer);
    void ReleaseAll();

    size_t m_maximumSize;
    size_t m_bytesInUse = 0;
    size_t m_allocationCount = 0;
    Block* m_blocks = nullptr; // every live allocation, newest first
    std::unique_ptr<gpcBlockPool> m_pool;
    gpcHeap* m_previous; // the heap that was current when this one was made
};
