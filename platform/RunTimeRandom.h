#pragma once
// The run-time library's pseudo-random generator, reproduced so that sequences match the stored
// work of the program it replaces: a linear congruential step next = next * 214013 + 2531011
// (modulo 2^32) whose value is (next >> 16) & 0x7FFF. Each thread has its own sequence, seeded
// with 1 until RunTimeSrand is called, as the run-time library's rand and srand do. Code that
// needs a repeatable sequence of its own keeps a state and steps it with RunTimeRandNext.

#include <cstdint>

inline constexpr int RunTimeRandMax = 0x7FFF;

// Advances the state by one step and returns the next value, 0 to RunTimeRandMax.
inline int RunTimeRandNext(uint32_t& state)
{
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
}

// Seeds the calling thread's sequence.
void RunTimeSrand(uint32_t seed);
// The next value, 0 to RunTimeRandMax, of the calling thread's sequence.
int RunTimeRand();
