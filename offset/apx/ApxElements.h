#pragma once
// Approximation elements: the pieces the approximator chains between nodes. Every kind is built
// from a start node, an end node and a free shape value x in [-1, 1], and answers four questions:
// is it valid, does it cross a band-boundary piece, and, after its own band (two parallel copies
// at signed distances) is set, does an input segment stay inside that band. An element that
// cannot be built reports isValid false; nothing here throws or reports errors.
//
// Kinds: 1 ApxSeg (line), 2 ApxBiarc, 3 ApxEll, 4 ApxSpline, 5 ApxBiEll (ApxEllipse.h, ApxSpline.h).

#include "offset/apx/ApxNode.h"

#include <memory>
#include <vector>

namespace apx {

enum ElementKind { KindSeg = 1, KindBiarc = 2, KindEll = 3, KindSpline = 4, KindBiEll = 5 };

// The working tolerances of the element fits for one run (kept by the run, not process-wide).
struct ApxElemContext {
    double flatness = 1e-3;
    double flatness2 = 1e-6;
    // Sets the spline flattening tolerance and its square.
    void setFlatness(double value)
    {
        flatness = value;
        flatness2 = value * value;
    }
};

// One reported piece of an element, in the normalised frame.
struct ApxPiece {
    enum Kind { Line = 1, CircularArc = 2, EllipticArc = 3, Cubic = 4 };
    int kind = Line;
    Point start;
    Point end;
    Point centre; // arcs
    bool ccw = false;
    Point axis;                      // elliptic arcs: unit direction of the first axis
    double length1 = 0, length2 = 0; // elliptic arcs: full axis lengths
    Point c1, c2;                    // cubics: inner control points
};

class ApxElem {
public:
    ApxElem(const ApxNode& start, const ApxNode& end, int kind) : m_start(start), m_end(end), m_kind(kind) {}
    ApxElem(const ApxElem&) = delete;
    ApxElem& operator=(const ApxElem&) = delete;
    virtual ~ApxElem() = default;

    virtual bool isValid(bool flag) const = 0;
    virtual bool crossesBoundary(const ApxBoundaryPiece& edge) const = 0;
    // Builds the element's own band: a on the element's left, b on its right (signed distances).
    virtual void setOwnBand(double a, double b);
    // The input segment p-q stays inside the own band. Called for consecutive input segments.
    virtual bool staysInOwnBand(const Point& p, const Point& q);

    // What the output stage reports for the element, in order.
    virtual void pieces(std::vector<ApxPiece>& out) const = 0;
    // Moves the start or the end onto a point of the element (join smoothing trims neighbours of
    // an inserted fillet); the element's shape is kept.
    virtual void trimStart(const ApxNode& node) { m_start = node; }
    virtual void trimEnd(const ApxNode& node) { m_end = node; }
    // A line, whatever the kind (a biarc in state 0, an elliptic kind in its straight case).
    virtual bool isStraight() const { return false; }

    const ApxNode& startNode() const { return m_start; }
    const ApxNode& endNode() const { return m_end; }
    int kind() const { return m_kind; }

protected:
    ApxNode m_start;
    ApxNode m_end;
    int m_kind;
};

// The straight element; the shape value is ignored.
class ApxSeg : public ApxElem {
public:
    ApxSeg(const ApxNode& start, const ApxNode& end, double x = 0);

    // With flag set true; else the end lies in the wedge at the start between the rays to the
    // start points of the start node's left and right boundary pieces (true when a link is null).
    bool isValid(bool flag) const override;
    bool crossesBoundary(const ApxBoundaryPiece& edge) const override;
    void setOwnBand(double a, double b) override;
    bool staysInOwnBand(const Point& p, const Point& q) override;
    void pieces(std::vector<ApxPiece>& out) const override;
    bool isStraight() const override { return true; }

    double length() const;

private:
    Point m_a0, m_a1, m_b0, m_b1; // own-band corners
};

// A biarc: two tangent circular arcs, one arc, or a line, chosen by the shape of the problem.
class ApxBiarc : public ApxElem {
public:
    enum State {
        Invalid = -1,
        Straight = 0,
        ParallelTangents = 1,
        SingleArc = 5,
    }; // 2, 3, 4 and 6: two arcs with the joint chosen by the chord's angle

    ApxBiarc(const ApxNode& start, const ApxNode& end, double x);
    // One arc about centre in the given direction (state 5).
    ApxBiarc(const ApxNode& start, const ApxNode& end, const Point& centre, bool ccw);

    bool isValid(bool flag) const override;
    bool crossesBoundary(const ApxBoundaryPiece& edge) const override;
    void setOwnBand(double a, double b) override;
    bool staysInOwnBand(const Point& p, const Point& q) override;
    void pieces(std::vector<ApxPiece>& out) const override;
    bool isStraight() const override { return m_state == Straight; }

    // Corner fillet between a straight element L and its neighbour N (s: N follows L), w the
    // fraction of the shorter length used; none when the geometry fails or N is another kind.
    static std::unique_ptr<ApxBiarc> fillet(const ApxElem& l, const ApxElem& n, double w, bool s);

    int state() const { return m_state; }
    const Point& centre1() const { return m_c1; }
    const Point& centre2() const { return m_c2; }
    const Point& joint() const { return m_joint; }
    bool ccw1() const { return m_dir1; }
    bool ccw2() const { return m_dir2; }
    double radius1() const { return m_r1; }
    double radius2() const { return m_r2; }
    // The two arcs (the second meaningless for states 0 and 5).
    Arc arc1() const;
    Arc arc2() const;

private:
    void build(double x);
    bool crossesAsLine(const ApxBoundaryPiece& edge) const;

    Point m_c1, m_c2, m_joint;
    bool m_dir1 = false, m_dir2 = false;
    int m_state = Invalid;
    double m_r1 = 0, m_r2 = 0;
    // own band: start, end, joint at a; then at b
    Point m_sa, m_ea, m_ja, m_sb, m_eb, m_jb;
    bool m_exists1a = false, m_exists1b = false, m_exists2a = false, m_exists2b = false;
};

// The straight fillet shared by every kind: anodes at distance w min(|L|, |N|) from the corner
// on L and on N, keeping the links of L's start and N's end node. False unless s is set and N is
// straight.
bool straightFilletNodes(const ApxElem& l, const ApxElem& n, double w, bool s, ApxNode& a, ApxNode& b);

// The fillet of kind Elem against a straight N: the element of no bulge between the straight
// fillet's nodes (Elem's constructor takes the extra arguments after them); none unless s is set.
template <class Elem, class... Extra>
std::unique_ptr<Elem> straightFillet(const ApxElem& l, const ApxElem& n, double w, bool s, const Extra&... extra)
{
    ApxNode a, b;
    if (!straightFilletNodes(l, n, w, s, a, b))
        return nullptr;
    return std::make_unique<Elem>(a, b, 0.0, extra...);
}

// The fractions of L and N a curved fillet takes so that both give up the same length: the
// longer element's fraction shrinks by the ratio of the lengths.
inline void filletFractions(double lenL, double lenN, double w, double& wL, double& wN)
{
    wL = w;
    wN = w;
    if (lenL > lenN)
        wL = w * lenN / lenL;
    else
        wN = w * lenL / lenN;
}

// A new element of the given kind; the spline takes the run's flattening tolerance from ctx.
std::unique_ptr<ApxElem> makeElement(int kind, const ApxNode& start, const ApxNode& end, double x,
                                     const ApxElemContext& ctx);

// The corner fillet of the given kind (2 to 5); none for kind 1 or when it fails. For a spline
// neighbour the control points of N's remaining part come back in nC1, nC2 (when not null).
std::unique_ptr<ApxElem> makeFillet(int kind, const ApxElem& l, const ApxElem& n, double w, bool s,
                                    const ApxElemContext& ctx, Point* nC1 = nullptr, Point* nC2 = nullptr);

} // namespace apx
