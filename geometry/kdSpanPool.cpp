// The size-class pool of spans and list nodes: the slow paths, where a thread meets the depot.

#include "geometry/kdSpanPool.h"

#if !defined(__SANITIZE_ADDRESS__)

#include <mutex>
#include <utility>
#include <vector>

namespace span_pool::detail {

constinit thread_local ThreadCache t_cache{};

namespace {

constexpr std::size_t kChunk = 64 * 1024;
// Chunks start on a cache line, so that a 64-byte span sits on one line.
constexpr std::align_val_t kChunkAlignment{64};

// Full magazines of each class and empty ones that any thread may take, and every chunk ever
// carved (kept reachable: the blocks in them outlive any one thread).
struct Depot {
    std::mutex mutex;
    std::vector<Magazine*> full[Classes];
    std::vector<Magazine*> empty;
    std::vector<void*> chunks;
};

// Never destroyed: threads may free spans after static destruction has begun.
Depot& TheDepot()
{
    static Depot* depot = new Depot;
    return *depot;
}

Magazine* NewMagazine() noexcept
{
    auto* magazine = new (std::nothrow) Magazine;
    if (magazine)
        magazine->count = 0;
    return magazine;
}

// Under the depot's lock. A magazine that cannot be listed is kept out of use (its blocks stay
// in their chunks) rather than lost mid-operation.
void Deposit(Depot& depot, std::size_t c, Magazine* magazine) noexcept
{
    if (!magazine)
        return;
    try {
        if (magazine->count != 0)
            depot.full[c].push_back(magazine);
        else
            depot.empty.push_back(magazine);
    } catch (...) {
    }
}

// Hands the thread's blocks to the depot when the thread ends.
struct ThreadEnd {
    bool armed = false;
    ~ThreadEnd();
};

thread_local ThreadEnd t_end;

ThreadEnd::~ThreadEnd()
{
    ThreadCache& t = t_cache;
    t.ended = true;
    Depot& depot = TheDepot();
    std::lock_guard<std::mutex> lock(depot.mutex);
    for (std::size_t c = 0; c < Classes; ++c) {
        // The rest of the chunk being carved goes back as blocks too.
        while (t.bump[c] != t.bumpEnd[c]) {
            Magazine* magazine = NewMagazine();
            if (!magazine)
                break;
            for (; t.bump[c] != t.bumpEnd[c] && magazine->count != Batch; t.bump[c] += (c + 1) * Granule)
                magazine->blocks[magazine->count++] = t.bump[c];
            Deposit(depot, c, magazine);
        }
        Deposit(depot, c, std::exchange(t.loaded[c], nullptr));
        Deposit(depot, c, std::exchange(t.previous[c], nullptr));
    }
}

void Hook(ThreadCache& t)
{
    if (!t.hooked && !t.ended) {
        t_end.armed = true; // the first use registers the hand-over at thread end
        t.hooked = true;
    }
}

} // namespace

void* Refill(std::size_t c)
{
    ThreadCache& t = t_cache;
    Hook(t);
    if (t.previous[c] && t.previous[c]->count != 0) {
        std::swap(t.loaded[c], t.previous[c]);
        Magazine* m = t.loaded[c];
        return m->blocks[--m->count];
    }
    Depot& depot = TheDepot();
    std::lock_guard<std::mutex> lock(depot.mutex);
    if (!depot.full[c].empty()) {
        Magazine* m = depot.full[c].back();
        depot.full[c].pop_back();
        Deposit(depot, c, std::exchange(t.loaded[c], m));
        return m->blocks[--m->count];
    }
    void* chunk = ::operator new(kChunk, kChunkAlignment);
    try {
        depot.chunks.push_back(chunk);
    } catch (...) {
        ::operator delete(chunk, kChunkAlignment);
        throw;
    }
    char* base = static_cast<char*>(chunk);
    const std::size_t size = (c + 1) * Granule;
    t.bump[c] = base + size;
    t.bumpEnd[c] = base + (kChunk / size) * size;
    return base;
}

void Spill(std::size_t c, void* block) noexcept
{
    ThreadCache& t = t_cache;
    if (t.ended)
        return; // a thread past its hand-over leaves what it frees in its chunk
    Hook(t);
    if (t.previous[c] && t.previous[c]->count == 0) {
        std::swap(t.loaded[c], t.previous[c]);
    } else {
        // The magazine in use is full (or missing): the older full one goes to the depot and an
        // empty one takes its place.
        Depot& depot = TheDepot();
        std::lock_guard<std::mutex> lock(depot.mutex);
        Magazine* fresh = nullptr;
        if (!depot.empty.empty()) {
            fresh = depot.empty.back();
            depot.empty.pop_back();
        } else if (!(fresh = NewMagazine())) {
            return; // out of memory: the block stays unused in its chunk
        }
        Deposit(depot, c, t.previous[c]);
        t.previous[c] = t.loaded[c];
        t.loaded[c] = fresh;
    }
    Magazine* m = t.loaded[c];
    m->blocks[m->count++] = block;
}

} // namespace span_pool::detail

#endif
