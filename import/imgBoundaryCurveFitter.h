#pragma once
// Fitting a traced pixel outline (imgBoundary) with a closed contour of lines and cubic Bezier
// spans: the polygon of fewest straight segments that stays within half a pixel of the outline,
// its vertices moved off the pixel grid, its corners that are not sharp rounded into curves and
// runs of rounded corners merged into single curves within the pixel tolerance (TraceSettings.h).
// When that gives nothing the outline becomes a polyline with its nearly collinear lines merged.
// Everything is in the outline's pixel-corner coordinates, z 0; fitted holes run the same way
// round as fitted outer outlines, a fall-back polyline keeps the traced sense.
//
// A fit keeps all its working state in the call and only reads the trace settings, so one fitter
// fits many boundaries at once on different threads.

#include <memory>

class imgBoundary;
class kdContour;

class imgIBoundaryCurveFitter {
public:
    virtual ~imgIBoundaryCurveFitter();
    // A new contour, or none for no boundary or when even the fall-back gives none. With enable
    // the polygon is found and fitted; adjustVertices moves its vertices off the grid,
    // smoothCorners rounds corners, mergeCurves (with smoothCorners) merges rounded runs. Without
    // enable, or when fitting gives no contour, the result is the fall-back polyline.
    virtual std::unique_ptr<kdContour> Fit(const imgBoundary* boundary, bool enable, bool adjustVertices,
                                           bool smoothCorners, bool mergeCurves) = 0;
};

class imgBoundaryCurveFitter2 : public imgIBoundaryCurveFitter {
public:
    std::unique_ptr<kdContour> Fit(const imgBoundary* boundary, bool enable, bool adjustVertices, bool smoothCorners,
                                   bool mergeCurves) override;
    // The fall-back alone: the boundary's polyline with consecutive nearly collinear line pairs
    // merged in one pass from the first span.
    static std::unique_ptr<kdContour> FitPolyline(const imgBoundary* boundary);
};

// What the users of tracing hold: one fitter of the current kind.
class imgBoundaryCurveFitterAdapter : public imgIBoundaryCurveFitter {
public:
    imgBoundaryCurveFitterAdapter();
    ~imgBoundaryCurveFitterAdapter() override;
    std::unique_ptr<kdContour> Fit(const imgBoundary* boundary, bool enable, bool adjustVertices, bool smoothCorners,
                                   bool mergeCurves) override;

private:
    std::unique_ptr<imgBoundaryCurveFitter2> m_fitter;
};
