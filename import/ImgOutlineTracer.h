#pragma once
// The outline tracer the program installs for the component outlines and the relief machining's
// islands (components/cmOutlineTracer.h): boundaries traced along the pixel edges by
// ImgBoundaryTracer and fitted with lines and Bezier curves by the boundary curve fitter. The
// corner limit it is given is the process-wide trace setting.

#include "components/cmOutlineTracer.h"
#include "import/imgBoundaryCurveFitter.h"

class imgBoundary;

class ImgOutlineTracer : public cmOutlineTracer {
public:
    void SetTraceCornerLimit(double limit) override;
    // Traces a copy of the image (the caller's pixels are never marked), at full resolution.
    // Each boundary's points run one unit apart; a hole runs clockwise (negative signed area).
    bool TraceColour(const imgIndexedImage& image, int index, double minimumArea, utProgressBar* progress,
                     std::vector<cmTracedBoundary>& boundaries) override;
    // Fits with every step of the fitter on; a boundary with a negative signed area is fitted
    // as a hole. A chain that is not a unit-step pixel outline (its points off the integers, or
    // a step along neither axis) is joined as a polyline instead.
    std::unique_ptr<kdContour> FitBoundary(const cmTracedBoundary& boundary) override;

    // The boundary as the tracer made it: unit steps, the hole flag from the sense; none when the
    // points do not make one.
    static std::unique_ptr<imgBoundary> ToPixelBoundary(const cmTracedBoundary& boundary);

private:
    imgBoundaryCurveFitterAdapter m_fitter;
};
