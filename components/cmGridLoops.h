#pragma once
// Whole-grid loops: rows outer, columns inner, the rows of a large grid shared among the
// threads one row a chunk. Each iteration writes only its own row, so the result is that of
// the serial order, whatever the number of threads.
//
// The number of threads is the program's setting (GetWorkerThreadCount) when it names one, else
// OpenMP's own (OMP_NUM_THREADS, else every processor), so a user or a test run can cap it.

#include <atomic>
#include <cstdint>

#include "foundation/services/AppProgress.h"
#include "foundation/settings/AppDefaults.h"
#ifdef _OPENMP
#include <omp.h>
#endif

namespace cmGridLoops {

// Below this many cells a grid is done on the calling thread: starting the threads costs more.
constexpr int64_t ParallelCells = int64_t(1) << 16;

// The threads a parallel loop starts.
inline int ThreadCount()
{
#ifdef _OPENMP
    const int setting = GetWorkerThreadCount();
    return setting > 0 ? setting : omp_get_max_threads();
#else
    return 1;
#endif
}

// fn(row) for rows 0 to rows - 1.
template <class F> void ForEachRow(int rows, int64_t cells, F&& fn)
{
    const bool parallel = cells >= ParallelCells;
#pragma omp parallel for schedule(dynamic, 1) num_threads(ThreadCount()) if (parallel)
    for (int r = 0; r < rows; ++r)
        fn(r);
}

inline bool IsReportingThread()
{
#ifdef _OPENMP
    return omp_get_thread_num() == 0;
#else
    return true;
#endif
}

// fn(row) for rows 0 to rows - 1 with progress: only thread 0 reports (rows done / rows x 100
// after each of its rows), and a cancel it reads stops every thread at its next row. False when
// cancelled; rows not yet started are then left undone.
template <class F> bool ForEachRowWithProgress(int rows, int64_t cells, utProgressBar* progress, F&& fn)
{
    const bool parallel = cells >= ParallelCells;
    std::atomic<bool> cancelled{false};
    std::atomic<int> done{0};
#pragma omp parallel for schedule(dynamic, 1) num_threads(ThreadCount()) if (parallel)
    for (int r = 0; r < rows; ++r) {
        if (cancelled.load(std::memory_order_relaxed))
            continue;
        fn(r);
        const int finished = done.fetch_add(1, std::memory_order_relaxed) + 1;
        if (progress && IsReportingThread() &&
            !progress->SetPercentProgress(static_cast<int>(int64_t(finished) * 100 / rows)))
            cancelled.store(true, std::memory_order_relaxed);
    }
    return !cancelled.load();
}

} // namespace cmGridLoops
