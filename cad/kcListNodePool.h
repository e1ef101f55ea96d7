#pragma once
// kcListNodeAllocator: the allocator of the drawing's object lists. Selecting, clearing and
// re-selecting tens of thousands of objects links and unlinks as many list nodes; each thread
// keeps the nodes it freed (up to a bound) and hands them out again, so that a box selection
// pays no trip to the heap per object. Every instance is equal to every other, so nodes move
// freely between lists (splice) and a node may be freed by any thread.

#include <cstddef>
#include <new>

namespace kc_list_nodes {
// Blocks of this size and alignment are pooled; larger requests go to the heap.
inline constexpr size_t kBlockSize = 32;
// A pooled block, or none when the thread's pool is empty.
void* Pop() noexcept;
// Keeps the block for the thread; false when the pool is full (the caller frees it).
bool Push(void* block) noexcept;
} // namespace kc_list_nodes

template <class T> struct kcListNodeAllocator {
    using value_type = T;
    kcListNodeAllocator() noexcept = default;
    template <class U> kcListNodeAllocator(const kcListNodeAllocator<U>&) noexcept {}

    static constexpr bool kPooled = sizeof(T) <= kc_list_nodes::kBlockSize && alignof(T) <= alignof(std::max_align_t);

    T* allocate(size_t n)
    {
        if constexpr (kPooled) {
            if (n == 1) {
                if (void* block = kc_list_nodes::Pop())
                    return static_cast<T*>(block);
                return static_cast<T*>(::operator new(kc_list_nodes::kBlockSize));
            }
        }
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept
    {
        if constexpr (kPooled) {
            if (n == 1) {
                if (!kc_list_nodes::Push(p))
                    ::operator delete(p);
                return;
            }
        }
        ::operator delete(p);
    }
    template <class U> bool operator==(const kcListNodeAllocator<U>&) const noexcept { return true; }
};
