#include "platform/gpcHeap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

gpcHeap* g_current = nullptr;

// The size header in front of every allocation served through a pool. Eight bytes rather than
// four keep the blocks aligned for the doubles the clipper stores in them.
constexpr size_t kPoolHeader = 8;

constexpr size_t RoundUp(size_t bytes, size_t to) { return (bytes + to - 1) / to * to; }

uint32_t& HeaderOf(void* pointer) { return *reinterpret_cast<uint32_t*>(static_cast<char*>(pointer) - kPoolHeader); }

[[noreturn]] void Fail(const char* text) { throw gpcHeapError(text); }

} // namespace

// Stands in for the system's private heap: every allocation is linked into its heap's list, so
// destroying the heap frees what is left in one walk.
struct gpcHeap::Block {
    Block* previous;
    Block* next;
    size_t bytes;
    const gpcHeap* owner;
};

class gpcBlockPool {
public:
    gpcBlockPool(gpcHeap& heap, size_t blockSize, int blocksPerChunk)
        : m_heap(heap), m_blockSize(blockSize), m_blocksPerChunk(blocksPerChunk),
          m_stride(kPoolHeader + RoundUp(blockSize, kPoolHeader))
    {
    }
    ~gpcBlockPool()
    {
        while (m_chunks) {
            Chunk* next = m_chunks->next;
            m_heap.ReleaseBlock(m_chunks);
            m_chunks = next;
        }
    }

    void* MallocFast(size_t bytes)
    {
        if (bytes != m_blockSize) {
            void* raw = m_heap.TryAllocate(bytes + kPoolHeader);
            if (!raw)
                Fail("Heap::MallocFromHeap - HeapAlloc failed");
            void* pointer = static_cast<char*>(raw) + kPoolHeader;
            HeaderOf(pointer) = static_cast<uint32_t>(bytes);
            return pointer;
        }
        if (!m_free)
            NewChunk();
        void* block = m_free;
        m_free = *static_cast<void**>(block);
        return block;
    }

    void FreeFast(void* pointer)
    {
        if (HeaderOf(pointer) == m_blockSize) {
            *static_cast<void**>(pointer) = m_free;
            m_free = pointer;
            return;
        }
        m_heap.ReleaseBlock(static_cast<char*>(pointer) - kPoolHeader);
    }

private:
    struct Chunk {
        Chunk* next;
        size_t pad; // keeps the blocks after it aligned
    };

    void NewChunk()
    {
        // A free block holds the next free block's address, so it must hold a pointer.
        if (m_blockSize < sizeof(void*) || m_blocksPerChunk < 1)
            Fail("Heap::MallocFast - failed");
        auto* chunk = static_cast<Chunk*>(m_heap.TryAllocate(sizeof(Chunk) + m_stride * m_blocksPerChunk));
        if (!chunk)
            Fail("Heap::MallocFast - failed");
        chunk->next = m_chunks;
        m_chunks = chunk;
        char* first = reinterpret_cast<char*>(chunk + 1) + kPoolHeader;
        void* next = nullptr;
        for (int i = m_blocksPerChunk - 1; i >= 0; --i) {
            void* block = first + m_stride * static_cast<size_t>(i);
            HeaderOf(block) = static_cast<uint32_t>(m_blockSize);
            *static_cast<void**>(block) = next;
            next = block;
        }
        m_free = next;
    }

    gpcHeap& m_heap;
    size_t m_blockSize;
    int m_blocksPerChunk;
    size_t m_stride;
    void* m_free = nullptr;
    Chunk* m_chunks = nullptr; // newest first
};

gpcHeap::gpcHeap(size_t /*initialSize*/, size_t maximumSize, int blockSize, int blocksPerChunk)
    : m_maximumSize(maximumSize), m_previous(g_current)
{
    if (blockSize > 0)
        m_pool = std::make_unique<gpcBlockPool>(*this, static_cast<size_t>(blockSize), blocksPerChunk);
    g_current = this;
}

gpcHeap::~gpcHeap()
{
    m_pool.reset();
    ReleaseAll();
    // Hand the current heap back to the one before; a heap destroyed out of order just leaves
    // the chain.
    if (g_current == this) {
        g_current = m_previous;
        return;
    }
    for (gpcHeap* heap = g_current; heap; heap = heap->m_previous) {
        if (heap->m_previous == this) {
            heap->m_previous = m_previous;
            break;
        }
    }
}

gpcHeap* gpcHeap::Current() { return g_current; }

bool gpcHeap::IsAlive(const gpcHeap* heap)
{
    if (!heap)
        return false;
    for (const gpcHeap* h = g_current; h; h = h->m_previous) {
        if (h == heap)
            return true;
    }
    return false;
}

void* gpcHeap::Malloc(size_t bytes)
{
    if (!g_current)
        Fail("gpcHeap::Malloc - no heap");
    return g_current->Allocate(bytes);
}

void gpcHeap::Free(void* pointer)
{
    if (!pointer)
        return;
    if (!g_current)
        Fail("gpcHeap::Free - no heap");
    g_current->Release(pointer);
}

void* gpcHeap::MallocFromHeap(size_t bytes)
{
    if (!g_current)
        Fail("gpcHeap::MallocFromHeap - no heap");
    return g_current->AllocateFromHeap(bytes);
}

void gpcHeap::FreeFromHeap(void* pointer)
{
    if (!pointer)
        return;
    if (!g_current)
        Fail("gpcHeap::Free - no heap");
    g_current->ReleaseFromHeap(pointer);
}

void* gpcHeap::Allocate(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    if (m_pool)
        return m_pool->MallocFast(bytes);
    void* pointer = TryAllocate(bytes);
    if (!pointer)
        Fail("Heap::Malloc - HeapAlloc failed");
    return pointer;
}

void gpcHeap::Release(void* pointer)
{
    if (!pointer)
        return;
    if (m_pool)
        m_pool->FreeFast(pointer);
    else
        ReleaseBlock(pointer);
}

void* gpcHeap::AllocateFromHeap(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    void* pointer = TryAllocate(bytes);
    if (!pointer)
        Fail("Heap::MallocFromHeap - HeapAlloc failed");
    return pointer;
}

void gpcHeap::ReleaseFromHeap(void* pointer)
{
    if (pointer)
        ReleaseBlock(pointer);
}

void* gpcHeap::TryAllocate(size_t bytes)
{
    static_assert(sizeof(Block) % alignof(std::max_align_t) == 0, "the header keeps the payload aligned");
    if (m_maximumSize > 0 && (bytes > m_maximumSize || m_bytesInUse > m_maximumSize - bytes))
        return nullptr;
    auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + bytes));
    if (!block)
        return nullptr;
    block->previous = nullptr;
    block->next = m_blocks;
    block->bytes = bytes;
    block->owner = this;
    if (m_blocks)
        m_blocks->previous = block;
    m_blocks = block;
    m_bytesInUse += bytes;
    ++m_allocationCount;
    return block + 1;
}

void gpcHeap::ReleaseBlock(void* pointer)
{
    Block* block = static_cast<Block*>(pointer) - 1;
    // A block of another heap would unlink from the wrong list; the polygon records route every
    // free to the heap that gave the block, so this is a caller's fault.
    if (block->owner != this)
        Fail("gpcHeap::Free - wrong heap");
    if (block->previous)
        block->previous->next = block->next;
    else
        m_blocks = block->next;
    if (block->next)
        block->next->previous = block->previous;
    m_bytesInUse -= block->bytes;
    --m_allocationCount;
    std::free(block);
}

void gpcHeap::ReleaseAll()
{
    while (m_blocks) {
        Block* next = m_blocks->next;
        std::free(m_blocks);
        m_blocks = next;
    }
    m_bytesInUse = 0;
    m_allocationCount = 0;
}
