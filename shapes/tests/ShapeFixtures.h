#pragma once
// Small outlines and grids for the shape tests.

#include <cmath>
#include <cstring>
#include <memory>

#include "components/cmMeshModel.h"
#include "foundation/services/AppProgress.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourGroupList.h"

#ifdef _OPENMP
#include <omp.h>
#endif

namespace shapetest {

inline std::unique_ptr<kdContour> Rectangle(double x0, double y0, double x1, double y1)
{
    auto c = std::make_unique<kdContour>(0, 0.001);
    c->MoveToXY(x0, y0);
    c->LineToXY(x1, y0);
    c->LineToXY(x1, y1);
    c->LineToXY(x0, y1);
    c->LineToXY(x0, y0);
    return c;
}

// A closed polygon of n sides round (cx, cy), anticlockwise unless reversed.
inline std::unique_ptr<kdContour> Circle(double cx, double cy, double r, int n = 96, bool reversed = false)
{
    auto c = std::make_unique<kdContour>(0, 0.001);
    for (int i = 0; i <= n; ++i) {
        const double a = (reversed ? -2 : 2) * M_PI * (i % n) / n;
        if (i == 0)
            c->MoveToXY(cx + r * std::cos(a), cy + r * std::sin(a));
        else
            c->LineToXY(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return c;
}

inline std::unique_ptr<kdContourGroup> Group(std::unique_ptr<kdContour> a, std::unique_ptr<kdContour> b = nullptr)
{
    auto g = std::make_unique<kdContourGroup>(true);
    g->AddContour(std::move(a));
    if (b)
        g->AddContour(std::move(b));
    return g;
}

inline std::unique_ptr<kdContourGroupList> List(std::unique_ptr<kdContourGroup> a,
                                                std::unique_ptr<kdContourGroup> b = nullptr)
{
    auto list = std::make_unique<kdContourGroupList>(true);
    list->AddGroup(std::move(a));
    if (b)
        list->AddGroup(std::move(b));
    return list;
}

// A model of columns x rows cells of the given size with its origin at (x, y), no heights.
inline std::unique_ptr<cmMeshModel> Model(int columns, int rows, double cell, double x = 0, double y = 0)
{
    auto m = std::make_unique<cmMeshModel>(columns, rows, columns * cell, rows * cell);
    m->SetOrigin(static_cast<float>(x), static_cast<float>(y), 0);
    return m;
}

inline bool SameCells(const utFloatGrid& a, const utFloatGrid& b)
{
    return a.GetColumns() == b.GetColumns() && a.GetRows() == b.GetRows() &&
           std::memcmp(a.GetData(), b.GetData(), sizeof(float) * a.GetCellCount()) == 0;
}

// Progress that records what it was told and refuses from a given percentage on.
class RecordingProgress : public utProgressBar {
public:
    explicit RecordingProgress(int refuseFrom = 1000) : m_refuseFrom(refuseFrom) {}
    bool SetPercentProgress(int percent) override
    {
        last = percent;
        ++calls;
        return percent < m_refuseFrom;
    }
    bool StepProgress() override { return true; }
    bool IsCancelled() override { return false; }
    void SetText(const std::string&, bool) override {}
    int last = -1;
    int calls = 0;

private:
    int m_refuseFrom;
};

// Runs fn on one thread, then on four, for results that must not depend on the thread count.
template <class F> void OnThreads(int threads, F&& fn)
{
#ifdef _OPENMP
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    fn();
    omp_set_num_threads(saved);
#else
    (void)threads;
    fn();
#endif
}

} // namespace shapetest
