#include "calc/creation/ToolWidthPreview.h"

#include <cmath>

#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdSpan.h"
#include "tools/mcTool.h"

namespace {

// The preview's width code of a path end: the tool's radius at the end's depth, or -1
// for an end above the surface.
double WidthAt(double z, const mcTool& tool, bool metric)
{
    return z <= 1e-6 ? tool.GetProfileRadius(static_cast<float>(std::fabs(z)), metric) : -1.0;
}

// Appends the span with its ends' Z replaced by their widths, halving it (at most five times in a
// row) while the width at its middle depth strays more than 1% from the mean of its ends'.
void AppendWidthSpan(kdContour& into, const kdSpan& span, const mcTool& tool, bool metric, int halvings)
{
    const gePoint3 a = span.GetStart(), b = span.GetEnd();
    const double ra = WidthAt(a.z, tool, metric), rb = WidthAt(b.z, tool, metric);
    if (ra >= 0 && rb >= 0 && halvings < 5) {
        const double mean = (ra + rb) / 2;
        const double middle = tool.GetProfileRadius(static_cast<float>((std::fabs(a.z) + std::fabs(b.z)) / 2), metric);
        std::unique_ptr<kdSpan> first, second;
        if (std::fabs(middle - mean) > 0.01 * mean && span.Split(0.5, first, second) && first && second) {
            AppendWidthSpan(into, *first, tool, metric, halvings + 1);
            AppendWidthSpan(into, *second, tool, metric, halvings + 1);
            return;
        }
    }
    std::unique_ptr<kdSpan> copy = span.Clone();
    copy->SetStart(gePoint3(a.x, a.y, ra));
    copy->SetEnd(gePoint3(b.x, b.y, rb));
    // The first span starts the contour itself: a contour begun with a point takes no span after it.
    into.AppendSpan(std::move(copy));
}

} // namespace

std::unique_ptr<kdContourGroup> ApplyToolWidthsToPreview(const kdContourGroup& paths, const mcTool& tool, bool metric)
{
    auto preview = std::make_unique<kdContourGroup>(true);
    for (const kdContour* contour : paths.GetContourList()) {
        auto widths = std::make_unique<kdContour>(contour->GetTolerance());
        for (const kdSpan* span : contour->GetSpanList()) {
            if (span->GetType() == kdSpan::TypePoint) { // only ever a lone point
                const gePoint3 p = span->GetStart();
                if (widths->IsEmpty())
                    widths->MoveTo(gePoint3(p.x, p.y, WidthAt(p.z, tool, metric)));
                continue;
            }
            AppendWidthSpan(*widths, *span, tool, metric, 0);
        }
        if (!widths->IsEmpty())
            preview->AddContour(std::move(widths));
    }
    return preview;
}
