#include "cad/kcListNodePool.h"

namespace kc_list_nodes {
namespace {

// Enough for a selection of a large drawing; beyond it freed nodes go back to the heap.
constexpr size_t kMaxKept = size_t(1) << 17;

struct FreeBlock {
    FreeBlock* next;
};

// The thread's free blocks. Plain data, never destroyed, so that lists torn down after the
// thread's own objects (statics at exit) still find it: the drain below closes it first, and a
// closed pool keeps nothing.
struct Pool {
    FreeBlock* head;
    size_t count;
    bool closed;
};
thread_local Pool t_pool{nullptr, 0, false};

// Gives the kept blocks back to the heap when the thread ends.
struct Drain {
    ~Drain()
    {
        t_pool.closed = true;
        while (FreeBlock* block = t_pool.head) {
            t_pool.head = block->next;
            ::operator delete(block);
        }
        t_pool.count = 0;
    }
};

} // namespace

void* Pop() noexcept
{
    Pool& pool = t_pool;
    FreeBlock* block = pool.head;
    if (!block)
        return nullptr;
    pool.head = block->next;
    --pool.count;
    return block;
}

bool Push(void* block) noexcept
{
    Pool& pool = t_pool;
    if (pool.closed || pool.count >= kMaxKept)
        return false;
    // Made on the thread's first kept block, so that the thread's end drains the pool.
    thread_local Drain drain;
    (void)drain;
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = pool.head;
    pool.head = freed;
    ++pool.count;
    return true;
}

} // namespace kc_list_nodes
