#pragma once
// The cubic Bezier element (kind 4): handles along the end tangents, their lengths shaped by the
// free value. The curve is flattened once, within the run's flatness tolerance, and every test
// runs on that polyline. Coinciding ends make it invalid.

#include "offset/apx/ApxElements.h"

namespace apx {

class ApxSpline : public ApxElem {
public:
    ApxSpline(const ApxNode& start, const ApxNode& end, double x, const ApxElemContext& ctx);
    // A cubic with given inner control points (the fillet's pieces).
    ApxSpline(const ApxNode& start, const ApxNode& end, const Point& c1, const Point& c2, const ApxElemContext& ctx);

    bool isValid(bool) const override { return m_valid; }
    bool crossesBoundary(const ApxBoundaryPiece& edge) const override;
    void setOwnBand(double a, double b) override;
    bool staysInOwnBand(const Point& p, const Point& q) override;
    void pieces(std::vector<ApxPiece>& out) const override;
    void trimStart(const ApxNode& node) override;
    void trimEnd(const ApxNode& node) override;

    // Fillet between straight L and cubic N (s: N follows L). On success nC1, nC2 are the control
    // points of N's remaining part, which replace N's.
    static std::unique_ptr<ApxSpline> fillet(const ApxElem& l, const ApxElem& n, double w, bool s,
                                             const ApxElemContext& ctx, Point& nC1, Point& nC2);

    const Point& c1() const { return m_c1; }
    const Point& c2() const { return m_c2; }
    void setControlPoints(const Point& c1, const Point& c2);
    const std::vector<Point>& polyline() const { return m_poly; }
    // Signed distance of p from the flattened curve (+ on the left).
    double signedDistance(const Point& p) const;

private:
    void flatten();
    bool passes(const Point& p);

    Point m_c1, m_c2;
    std::vector<Point> m_poly;
    bool m_valid = true;
    double m_a = 0, m_b = 0;
    Point m_last;
    bool m_lastSet = false;
    double m_flat2;
};

// Flattens the Bezier b0..b3 within the squared tolerance flat2 into out (b0 not appended).
void flattenBezier(const Point& b0, const Point& b1, const Point& b2, const Point& b3, double flat2,
                   std::vector<Point>& out);

} // namespace apx
