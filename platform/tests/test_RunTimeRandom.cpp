/*
 * Checks a pseudo-random generator against fixed sequences for given seeds, its step function on a
 * state held by the caller, and that a new thread has a state of its own.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/RunTimeRandom.h"

namespace {

std::vector<int> Draw(int count)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(RunTimeRand());
    return values;
}

} // namespace

// The run-time library's published sequences for seeds 1 (its default) and 0.
TEST(RunTimeRandom, MatchesTheRunTimeLibrarySequence)
{
    RunTimeSrand(1);
    EXPECT_EQ(Draw(10), (std::vector<int>{41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}));
    RunTimeSrand(0);
    EXPECT_EQ(Draw(3), (std::vector<int>{38, 7719, 21238}));

    uint32_t state = 0;
    // From state 0 the step leaves just the increment, 2531011, and 2531011 >> 16 is 38.
    EXPECT_EQ(RunTimeRandNext(state), 38);
    EXPECT_EQ(state, 2531011u);
    // The state wraps modulo 2^32 and the value keeps 15 bits.
    state = 0xFFFFFFFFu;
    EXPECT_EQ(RunTimeRandNext(state), static_cast<int>(((0xFFFFFFFFu * 214013u + 2531011u) >> 16) & 0x7FFF));
}

TEST(RunTimeRandom, EachThreadStartsFromSeedOne)
{
    // Moves this thread off the default seed, so a state shared between threads would show.
    RunTimeSrand(12345);
    RunTimeRand();
    std::vector<int> other;
    std::thread([&] { other = Draw(2); }).join();
    EXPECT_EQ(other, (std::vector<int>{41, 18467}));
}
