// The span pool: distinct blocks, reuse, and spans that are built and freed on different threads.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "geometry/kdContour.h"
#include "geometry/kdSpanPool.h"

namespace {

// A closed ring whose every vertex is known from its index, so a corrupted span shows.
std::unique_ptr<kdContour> Ring(int spans, double radius)
{
    auto ring = std::make_unique<kdContour>(0.001);
    ring->MoveTo2D({radius, 0.0});
    for (int i = 1; i <= spans; ++i) {
        const double a = 2.0 * gePi * (i % spans) / spans;
        ring->LineTo2D({radius * std::cos(a), radius * std::sin(a)});
    }
    return ring;
}

bool RingIntact(const kdContour& ring, int spans, double radius)
{
    if (ring.GetSpanCount() != spans)
        return false;
    int i = 0;
    for (const kdSpan* span : ring.GetSpanList()) {
        const double a = 2.0 * gePi * i / spans;
        if (span->GetType() != kdSpan::TypeLine || std::fabs(span->GetStart().x - radius * std::cos(a)) > 1e-9 ||
            std::fabs(span->GetStart().y - radius * std::sin(a)) > 1e-9)
            return false;
        ++i;
    }
    return true;
}

TEST(kdSpanPool, BlocksAreDistinctWritableAndOfEverySize)
{
    for (size_t size : {1, 8, 24, 64, 72, 96, 128, 129, 400}) {
        std::vector<void*> blocks;
        std::set<void*> seen;
        for (int i = 0; i < 3000; ++i) {
            void* block = span_pool::Allocate(size);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
            std::memset(block, i & 0xFF, size);
            blocks.push_back(block);
            seen.insert(block);
        }
        EXPECT_EQ(seen.size(), blocks.size()) << "size " << size;
        for (size_t i = 0; i < blocks.size(); ++i)
            EXPECT_EQ(static_cast<unsigned char*>(blocks[i])[size - 1], i & 0xFF) << "size " << size;
        for (void* block : blocks)
            span_pool::Free(block, size);
    }
    span_pool::Free(nullptr, 64);
}

// Threads build rings, trade them through a shared list and free the rings others built; every
// ring must come out as it went in, and the threads' ends hand their blocks back to be reused.
TEST(kdSpanPool, SpansMoveBetweenThreads)
{
    constexpr int kThreads = 6, kRounds = 40, kSpans = 700;
    std::mutex mutex;
    std::vector<std::unique_ptr<kdContour>> traded;
    std::vector<int> broken(kThreads, 0);
    auto work = [&](int id) {
        for (int round = 0; round < kRounds; ++round) {
            auto ring = Ring(kSpans + id, 10.0 + id);
            std::unique_ptr<kdContour> other;
            {
                std::lock_guard<std::mutex> lock(mutex);
                traded.push_back(std::move(ring));
                if (traded.size() > 3) {
                    other = std::move(traded.front());
                    traded.erase(traded.begin());
                }
            }
            if (other) {
                const int spans = other->GetSpanCount();
                const int builder = spans - kSpans;
                if (builder < 0 || builder >= kThreads || !RingIntact(*other, spans, 10.0 + builder))
                    ++broken[id];
            }
        }
    };
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::thread> threads;
        for (int id = 0; id < kThreads; ++id)
            threads.emplace_back(work, id);
        for (std::thread& thread : threads)
            thread.join();
    }
    for (int id = 0; id < kThreads; ++id)
        EXPECT_EQ(broken[id], 0) << "thread " << id;
    for (const auto& ring : traded) {
        const int builder = ring->GetSpanCount() - kSpans;
        EXPECT_TRUE(RingIntact(*ring, ring->GetSpanCount(), 10.0 + builder));
    }
    traded.clear();
    // What the ended threads handed back serves a new ring here.
    EXPECT_TRUE(RingIntact(*Ring(5000, 3.0), 5000, 3.0));
}

} // namespace
