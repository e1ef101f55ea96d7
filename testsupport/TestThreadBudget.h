#pragma once
// The thread budget of a test program, for its main: under ctest each test has a budget of threads
// (CALVORA_TEST_THREADS), which OpenMP takes unless OMP_NUM_THREADS names a count of its own.
// OpenMP read its environment when it was loaded, so the budget is set, not exported. Inline, so
// that it compiles with the OpenMP of the program that includes it.

#include <cstdlib>
#ifdef _OPENMP
#include <omp.h>
#endif

namespace testsupport {

inline void ApplyTestThreadBudget()
{
#ifdef _OPENMP
    const char* budget = std::getenv("CALVORA_TEST_THREADS");
    if (budget && !std::getenv("OMP_NUM_THREADS") && std::atoi(budget) > 0)
        omp_set_num_threads(std::atoi(budget));
#endif
}

} // namespace testsupport
