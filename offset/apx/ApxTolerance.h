#pragma once
// Tolerance-band parts: the small convex pieces whose union is a curve's band outside the
// Voronoi mode. Each input vertex holds a corner part (a disc sector on the outer side of a turn
// for a band on both sides, a ring sector for a one-sided band) and the strips (trapezoids, or
// triangles where a strip folds) of the segment leaving it. Parts can be shrunk and clipped, and
// the overlap resolution shrinks parts of distant vertices until they no longer overlap, so that
// the band never folds over itself or over another curve's band.
//
// Tolerances are signed distances in the normalised frame: left positive, right negative.

#include "offset/apx/ApxPredicates.h"

#include <span>

namespace apx {

struct ApxVertex;

class TPart {
public:
    enum Kind { Disc = 1, Ring = 2, Triangle = 3, Trapezoid = 4 };

    TPart(int kind, ApxVertex* vertex) : m_kind(kind), m_vertex(vertex) {}
    TPart(const TPart&) = delete;
    TPart& operator=(const TPart&) = delete;
    virtual ~TPart() = default;

    // One shrink step; false when the part cannot shrink further.
    virtual bool shrink() = 0;
    // Pulls the part in to the point X; end 0 is the start side, 1 the end side.
    virtual void clipTo(const Point& x, int end) = 0;
    // A squared size used to pick which of two parts to shrink.
    virtual double extent2(int end, int mode) const = 0;
    virtual double sideLength2(int end) const = 0;

    // The point tested for containment in another part.
    virtual Point keyPoint() const = 0;
    // X inside the part (boundary rules per kind).
    virtual bool contains(const Point& x) const = 0;
    // Every point the part's eight-direction box must hold.
    virtual void boxPoints(Point out[8], int& count) const = 0;

    int kind() const { return m_kind; }
    ApxVertex* vertex() const { return m_vertex; }

protected:
    int m_kind;
    ApxVertex* m_vertex;
};

// Disc sector at a corner, on the outer side of the turn: radii V-A and V-B and the arc A to B.
class TDisc : public TPart {
public:
    // r is the signed tolerance (negative: the sector lies on the right).
    TDisc(ApxVertex* vertex, const Point& nIn, const Point& nOut, double r);

    bool shrink() override;
    void clipTo(const Point& x, int end) override;
    double extent2(int end, int mode) const override;
    double sideLength2(int end) const override;
    Point keyPoint() const override { return m_a; }
    bool contains(const Point& x) const override;
    void boxPoints(Point out[8], int& count) const override;

    Point centre() const;
    const Point& a() const { return m_a; }
    const Point& b() const { return m_b; }
    bool rightSide() const { return m_side != 0; }
    // The sector's arc from A to B about the vertex.
    Arc arc() const;

private:
    Point m_a, m_b;
    unsigned char m_side = 0;
};

// Ring sector of a one-sided band at a corner, between the inner and the outer tolerance.
class TRing : public TPart {
public:
    TRing(ApxVertex* vertex, const Point& nIn, const Point& nOut, double dl, double dr);

    bool shrink() override;
    void clipTo(const Point& x, int end) override;
    double extent2(int end, int mode) const override;
    double sideLength2(int end) const override;
    Point keyPoint() const override { return m_innerA; }
    bool contains(const Point& x) const override;
    void boxPoints(Point out[8], int& count) const override;

    Point centre() const;
    const Point& innerA() const { return m_innerA; }
    const Point& innerB() const { return m_innerB; }
    const Point& outerA() const { return m_outerA; }
    const Point& outerB() const { return m_outerB; }
    bool negative() const { return m_side != 0; }
    double innerRadius() const;
    double outerRadius() const;
    Arc innerArc() const;
    Arc outerArc() const;

private:
    Point m_innerA, m_innerB, m_outerA, m_outerB;
    unsigned char m_side = 0;
};

// The strip along one input segment (start vertex to end vertex): base start, base end, far
// end, far start. A strip whose sides cross is a triangle with its apex in far start.
class TTrapez : public TPart {
public:
    // One side of a band on both sides, at signed distance d.
    TTrapez(ApxVertex* start, ApxVertex* end, double d);
    // The strip of a one-sided band between dl and dr; ok is cleared when it degenerates.
    TTrapez(ApxVertex* start, ApxVertex* end, double dl, double dr, bool& ok);

    bool shrink() override;
    void clipTo(const Point& x, int end) override;
    double extent2(int end, int mode) const override;
    double sideLength2(int end) const override;
    Point keyPoint() const override { return m_farStart; }
    bool contains(const Point& x) const override;
    void boxPoints(Point out[8], int& count) const override;

    bool isTriangle() const { return m_kind == Triangle; }
    const Point& baseStart() const { return m_baseStart; }
    const Point& baseEnd() const { return m_baseEnd; }
    const Point& farStart() const { return m_farStart; }
    const Point& farEnd() const { return m_farEnd; }
    const Point& apex() const { return m_farStart; }
    bool clipped() const { return m_clipped != 0; }
    // The far corner beside the start vertex (0) or the end vertex (1): the gate of a corner.
    const Point& farCorner(int end) const { return end == 0 ? m_farStart : m_farEnd; }

private:
    // The far corner at vertex v along the segment normal m at distance d; false when v is of a
    // kind that gets no corner (the corner stays at zero).
    static bool corner(const ApxVertex* v, const Point& m, double d, Point& out);
    bool foldCheck(double d);

    ApxVertex* m_endVertex;
    Point m_baseStart, m_baseEnd, m_farStart, m_farEnd;
    unsigned char m_clipped = 0;
};

// One part during overlap resolution, with its eight-direction box: the minima of x, -x, y, -y,
// x + y, -(x + y), x - y and -(x - y) over the part.
struct TPartBox {
    TPart* part = nullptr;
    int side = 0; // +1 a part on the left, -1 on the right
    bool dirty = false;
    double bounds[8];

    TPartBox();
    TPartBox(TPart* p, int s);
    void recompute();
    bool overlaps(const TPartBox& other) const;
};

// The boundaries of the two parts intersect, or one holds the other's key point. A disc and a
// ring never overlap.
bool partsOverlap(const TPart& p, const TPart& r);
// Boundaries intersect (without the containment test).
bool partBoundariesIntersect(const TPart& p, const TPart& r);

// Shrinks the parts of two boxes until they no longer conflict; marks each shrunk box dirty.
// False when a part cannot shrink further or after 150 shrinks.
bool resolvePartPair(TPartBox& p, TPartBox& r);

// One curve as the part builder sees it: its vertex ring behind the sentinel and its band.
struct TPartCurve {
    ApxVertex* sentinel = nullptr;
    bool closed = false;
    double left = 0;  // left tolerance
    double right = 0; // right tolerance, below left
    double meanSegmentLength = 0;
};

// Builds the corner part and the strips of every vertex (an open curve's last vertex gets none),
// replacing any the vertices held. False when a one-sided strip cannot be formed; the parts
// built so far stay with the vertices.
bool buildTParts(const TPartCurve& curve);
// Clips the neighbours of each strip that folded into a triangle at the triangle's apex.
void repairCollapsedStrips(const TPartCurve& curve);
// Frees every part of the curve's vertices.
void freeTParts(const TPartCurve& curve);

// The grid the overlap resolution sorts boxes into.
struct TPartGridSize {
    int columns = 1;
    int rows = 1;
};
// n: vertices of all curves; avgSegment, avgWidth: vertex-weighted mean segment length and band
// width; w, h: the width and height of the union of all boxes.
double tpartDensityFactor(long long n);
TPartGridSize tpartGridSize(long long n, double avgSegment, double avgWidth, double w, double h);

// Removes the overlaps between parts of different places of all the curves. False when two
// parts cannot be separated.
bool resolveTPartOverlaps(std::span<const TPartCurve> curves);

} // namespace apx
