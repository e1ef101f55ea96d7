#include "components/cmGridLoops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "components/cmMeshModel.h"
#include "components/tests/GridFixtures.h"
#include "foundation/settings/AppDefaults.h"
#include "testsupport/AppScopes.h"
#ifdef _OPENMP
#include <omp.h>
#endif

namespace {

#ifdef _OPENMP
// OpenMP's own count for the scope (what OMP_NUM_THREADS sets at start).
class ScopedOpenMPThreads {
public:
    explicit ScopedOpenMPThreads(int count) : m_saved(omp_get_max_threads()) { omp_set_num_threads(count); }
    ~ScopedOpenMPThreads() { omp_set_num_threads(m_saved); }
    ScopedOpenMPThreads(const ScopedOpenMPThreads&) = delete;
    ScopedOpenMPThreads& operator=(const ScopedOpenMPThreads&) = delete;

private:
    int m_saved;
};

// The size of the team a whole-grid loop over that many cells ran in.
int TeamSize(int64_t cells)
{
    std::atomic<int> most{0};
    cmGridLoops::ForEachRow(64, cells, [&](int) {
        const int team = omp_get_num_threads();
        int seen = most.load();
        while (team > seen && !most.compare_exchange_weak(seen, team)) {}
    });
    return most.load();
}
#endif

} // namespace

TEST(GridLoops, TheProgramSettingElseOpenMPsOwnCountDecidesTheThreads)
{
#ifndef _OPENMP
    GTEST_SKIP() << "built without OpenMP";
#else
    testsupport::ScopedSettings settings;
    struct Case {
        int setting;
        int openmp;
        int threads;
    };
    const Case cases[] = {{0, 1, 1}, {0, 3, 3}, {2, 1, 2}, {5, 3, 5}, {1, 4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "setting " << c.setting << ", OpenMP " << c.openmp);
        ScopedOpenMPThreads openmp(c.openmp);
        SetWorkerThreadCount(c.setting);
        EXPECT_EQ(cmGridLoops::ThreadCount(), c.threads);
        EXPECT_EQ(TeamSize(cmGridLoops::ParallelCells), c.threads);
        EXPECT_EQ(TeamSize(cmGridLoops::ParallelCells - 1), 1) << "a small grid stays on the calling thread";
    }
#endif
}

TEST(GridLoops, ThreadedResultsEqualTheSerialOnes)
{
    testsupport::ScopedSettings settings;
    // Just past the size that shares rows out, holes included.
    const auto grid = gridtest::MakeRandomGrid(260, 260, 7);
    SetWorkerThreadCount(1);
    const auto serial = grid->CreateBallOffset(2.5, nullptr);
    SetWorkerThreadCount(4);
    const auto threaded = grid->CreateBallOffset(2.5, nullptr);
    ASSERT_TRUE(serial && threaded);
    EXPECT_EQ(gridtest::Cells(*threaded), gridtest::Cells(*serial));

    auto flipped = gridtest::MakeRandomGrid(260, 260, 7);
    flipped->FlipY();
    ASSERT_TRUE(flipped->TransposeXY());
    SetWorkerThreadCount(1);
    auto flippedSerially = gridtest::MakeRandomGrid(260, 260, 7);
    flippedSerially->FlipY();
    ASSERT_TRUE(flippedSerially->TransposeXY());
    EXPECT_EQ(gridtest::Cells(*flipped), gridtest::Cells(*flippedSerially));
}
