/*
 * Keeps one generator state per thread, stepped by the header's RunTimeRandNext.
 */
#include "platform/RunTimeRandom.h"

namespace {

thread_local uint32_t t_state = 1;

} // namespace

void RunTimeSrand(uint32_t seed) { t_state = seed; }

int RunTimeRand() { return RunTimeRandNext(t_state); }
