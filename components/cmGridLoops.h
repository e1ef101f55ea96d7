#pragma once
// Whole-grid loops: rows outer, columns inner, the rows of a large grid shared among the
// processors one row a chunk. Each iteration writes only its own row, so the result is that of
// the serial order.

#include <cstdint>
#ifdef _OPENMP
#include <omp.h>
#endif

namespace cmGridLoops {

// Below this many cells a grid is done on the calling thread: starting the threads costs more.
constexpr int64_t ParallelCells = int64_t(1) << 16;

inline int ThreadCount()
{
#ifdef _OPENMP
    return omp_get_num_procs();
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

} // namespace cmGridLoops
