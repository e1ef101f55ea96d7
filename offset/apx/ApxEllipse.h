#pragma once
// The elliptic elements: ApxEll (kind 3, one elliptic arc, or a line when the tangents run along
// the chord) and ApxBiEll (kind 5, one or two elliptic arcs joined with a common tangent).
// Invalid elements (S-shaped or one-sided tangents, tangent lines that do not meet, a backward
// straight chord) report isValid false.

#include "offset/apx/ApxElements.h"

namespace apx {

class ApxEll : public ApxElem {
public:
    ApxEll(const ApxNode& start, const ApxNode& end, double x);

    bool isValid(bool) const override { return m_valid; }
    bool crossesBoundary(const ApxBoundaryPiece& edge) const override;
    void setOwnBand(double a, double b) override;
    bool staysInOwnBand(const Point& p, const Point& q) override;
    void pieces(std::vector<ApxPiece>& out) const override;
    bool isStraight() const override { return m_straight; }

    // Fillet between straight L and elliptic N (s: N follows L); none when N is of another kind,
    // or straight without s.
    static std::unique_ptr<ApxEll> fillet(const ApxElem& l, const ApxElem& n, double w, bool s);

    const Point& centre() const { return m_centre; }
    const Point& axis() const { return m_axis; }
    double length1() const { return m_len1; }
    double length2() const { return m_len2; }
    bool ccw() const { return m_dir; }
    EllArc ellArc() const;
    // The point of the ellipse at parameter angle phi (from the first axis) and its unit tangent
    // in the element's direction.
    Point pointAt(double phi) const;
    Point tangentAt(double phi) const;
    // The parameter angle of a point of the ellipse.
    double angleOf(const Point& p) const;

private:
    Point m_centre;
    Point m_axis{1, 0};
    double m_len1 = 0, m_len2 = 0;
    bool m_dir = false;
    bool m_straight = false;
    bool m_valid = true;
    double m_upper = 0, m_lower = 0;
    Point m_last;
    bool m_lastSet = false;
    Point m_a0, m_a1, m_b0, m_b1;
};

class ApxBiEll : public ApxElem {
public:
    ApxBiEll(const ApxNode& start, const ApxNode& end, double x);

    bool isValid(bool flag) const override;
    bool crossesBoundary(const ApxBoundaryPiece& edge) const override;
    void setOwnBand(double a, double b) override;
    bool staysInOwnBand(const Point& p, const Point& q) override;
    void pieces(std::vector<ApxPiece>& out) const override;
    void trimStart(const ApxNode& node) override;
    void trimEnd(const ApxNode& node) override;
    bool isStraight() const override { return m_straight; }

    // For a straight N a bi-ellipse; for a bi-ellipse N the ApxEll fillet against N's arc next to
    // L; none when N is of another kind.
    static std::unique_ptr<ApxElem> fillet(const ApxElem& l, const ApxElem& n, double w, bool s);

    const ApxEll* first() const { return m_first.get(); }
    const ApxEll* second() const { return m_second.get(); }

private:
    bool m_straight = false;
    std::unique_ptr<ApxEll> m_first;
    std::unique_ptr<ApxEll> m_second;
    bool m_valid = true;
    Point m_a0, m_a1, m_b0, m_b1;
};

} // namespace apx
