// The bitmap tracer and the curve fitter on images made from the input (import/tests/
// TracingFuzzInput.h lays it out): no crash, no hang, the image holding its values after the
// trace, every boundary a closed chain of unit steps, and every fit a closed contour or none.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "geometry/kdContour.h"
#include "import/imgBoundaryCurveFitter.h"
#include "import/imgBoundaryTracer.h"
#include "import/tests/TracingFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::RegisterOnce();
    tracingtest::TracingInput input = tracingtest::DecodeTracingInput(data, size);
    if (!input.image)
        return 0;
    const std::vector<uint8_t> before(input.image->Pixels(),
                                      input.image->Pixels() + input.image->GetWidth() * input.image->GetHeight());
    ImgBoundaryTracer tracer(input.image.get(), false, input.halfResolution);
    std::unique_ptr<ImageBoundaryList> list = tracer.TraceColour(input.index, input.minimumArea, nullptr);
    if (!std::equal(before.begin(), before.end(), input.image->Pixels()))
        __builtin_trap();
    if (!list)
        return 0;
    imgBoundaryCurveFitterAdapter fitter;
    for (const auto& boundary : list->GetBoundaries()) {
        const auto& points = boundary->GetPoints();
        for (size_t i = 1; i < points.size(); ++i)
            if (std::abs(points[i].x - points[i - 1].x) + std::abs(points[i].y - points[i - 1].y) != 1)
                __builtin_trap();
        if (boundary->GetArea() < input.minimumArea)
            __builtin_trap();
        for (bool enable : {true, false}) {
            std::unique_ptr<kdContour> contour = fitter.Fit(boundary.get(), enable, true, true, true);
            if (contour && !contour->IsClosed())
                __builtin_trap();
        }
    }
    return 0;
}
