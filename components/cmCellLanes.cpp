#include "components/cmCellLanes.h"

#include <atomic>

namespace {

bool ProcessorHasAvx2()
{
#if defined(__x86_64__) || defined(__i386__)
    // The first use may come before the constructors that would otherwise have set up the answer.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

std::atomic<bool>& WideAllowed()
{
    static std::atomic<bool> allowed{ProcessorHasAvx2()};
    return allowed;
}

} // namespace

bool cmCellLanes::Wide() { return WideAllowed().load(std::memory_order_relaxed); }

void cmCellLanes::AllowWide(bool allowed) { WideAllowed().store(allowed && ProcessorHasAvx2()); }
