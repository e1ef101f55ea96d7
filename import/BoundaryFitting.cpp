/*
 * Fits a contour to each image boundary, in parallel when OpenMP is on, and gathers them in one
 * group in the order of the boundaries. Threads share the result list and the stop flag.
 */
#include "import/BoundaryFitting.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <utility>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "foundation/ge/geMatrix3.h"
#include "foundation/services/AppProgress.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "import/imgBoundaryCurveFitter.h"
#include "import/imgBoundaryTracer.h"

std::unique_ptr<kdContourGroup> FitBoundaries(const ImageBoundaryList& boundaries, imgIBoundaryCurveFitter& fitter,
                                              const geMatrix3* toJob, utProgressBar* progress, int threads)
{
    const int count = boundaries.GetCount();
    std::vector<std::pair<int, std::unique_ptr<kdContour>>> fitted;
    // Room for one entry per boundary, so emplace_back in the loop never reallocates and cannot
    // throw bad_alloc there.
    fitted.reserve(size_t(count));
    std::atomic<bool> stopped{false};
#ifdef _OPENMP
    const int team = threads > 0 ? threads : omp_get_max_threads();
#else
    (void)threads;
#endif
#pragma omp parallel for schedule(dynamic) num_threads(team)
    for (int i = 0; i < count; ++i) {
        // A parallel loop cannot be left with break, so after a stop the remaining rounds pass
        // through empty.
        if (stopped.load(std::memory_order_relaxed))
            continue;
        std::unique_ptr<kdContour> contour;
        try { // nothing may leave the loop's body
            contour = fitter.Fit(boundaries.GetAt(i), true, true, true, true);
            if (contour && toJob)
                contour->Transform2D(*toJob);
        } catch (const std::bad_alloc&) {
            contour.reset(); // this boundary is left out
        }
#pragma omp critical(calvora_fit_boundaries)
        {
            if (contour)
                fitted.emplace_back(i, std::move(contour));
            // Inside the critical section, so one thread at a time steps the bar.
            if (progress && !stopped.load() && !progress->StepProgress())
                stopped.store(true);
        }
    }
    if (stopped.load())
        return nullptr;
    // Threads finish in any order; the stored index restores the boundaries' order.
    std::sort(fitted.begin(), fitted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto group = std::make_unique<kdContourGroup>();
    for (auto& [index, contour] : fitted)
        group->AddContour(std::move(contour));
    return group;
}
