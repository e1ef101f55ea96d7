#pragma once
// Private to calc/creation/ and calc/tests/: the raster path builder's sweep, reached through
// krRasterPathBuilder.
// krRasterSweep: the pieces of a region inside strips whose edges are level once the polygon
// clipper has turned them to its integers, found by one sweep over the region's edges instead of
// by the clipper. It reproduces the clipper's answer point for point: the same scale, the same
// rounding of the region's vertices and of the crossings with the strip edges, the same vertices
// dropped from the region. A strip where it cannot be sure of that (a vertex on a strip edge, two
// crossings within the clipper's rounding of each other, a contour wholly inside the strip, three
// corners of a piece in a line, the region crossing, touching or overlapping itself there) is left
// to the clipper.
//
// The pieces it gives hold the clipper's vertices but neither its start vertex, its direction nor
// its order of pieces; callers that depend on those beyond rounding must leave the strip too.

#include <cstdint>
#include <vector>

#include "platform/PolygonClipper.h"

class krRasterSweep {
public:
    // The pieces of the region inside each strip, the strips given as the clipper would get them:
    // four corners and the first again each. False when the sweep cannot stand in for the clipper
    // for any of them: strip edges that are not level, strips that overlap or do not reach past the
    // region, or coordinates the clipper refuses. Runs after the first must be over the same
    // region: where it meets itself is found once for each scale.
    bool Run(const gpcPolygon& region, const std::vector<gpcVertex>& rectangles);

    // After a successful Run: whether the strip (in the order given) was left to the clipper, and
    // otherwise its pieces.
    bool IsLeft(size_t strip) const { return m_left[strip] != 0; }
    size_t PieceCount(size_t strip) const { return m_stripPieces[strip].second - m_stripPieces[strip].first; }
    gpcVertexList Piece(size_t strip, size_t k) const;
    // Whether only the region's contours with edges near others are given to the clipper's union
    // that finds where the region meets itself (the default), the heights where they are near
    // left too; otherwise the whole region. The pieces are the clipper's either way.
    void UseQuickCheck(bool use) { m_quickCheck = use; }
    // The largest coordinate the clipper was given; a clipping of fewer strips rounds as this one
    // only when given it too.
    double Extent() const { return m_extent; }

private:
    struct Point {
        int64_t x, y;
        bool operator<(const Point& o) const { return y < o.y || (y == o.y && x < o.x); }
        bool operator==(const Point& o) const { return x == o.x && y == o.y; }
    };
    struct Crossing {
        int64_t x;
        int edge; // the edge's first vertex
    };
    struct Chain {
        int from, to;             // crossings, in the strip's numbering
        int innerBegin, innerEnd; // its vertices between them, in m_inner
    };

    // Run's steps, in order. The clipper's scale for the region and the strips; false for a
    // coordinate it refuses.
    bool ChooseScale(const gpcPolygon& region, const std::vector<gpcVertex>& rectangles);
    bool ConvertRegion(const gpcPolygon& region);
    // The strips' edges as lines from below (m_lines) and the strips in that order (m_order);
    // false for strips that are not level, overlap or do not reach past the region.
    bool OrderStrips(const std::vector<gpcVertex>& rectangles);
    bool FindUnsureHeights(const gpcPolygon& region);
    // The region's edges that meet or come near others, and the pairs of edges from one corner
    // that run so nearly together that the clipper's rounding could cross them: their heights
    // go to m_unsureRanges and their contours are marked involved (by m_contours). False when
    // it cannot tell.
    bool FindNearEdges(std::vector<char>& involved);
    // The edges' crossings with the lines, by line (m_crossings from m_lineStart); a strip with a
    // vertex on one of its edges is left (left, by rank from below).
    void FindCrossings(std::vector<char>& left);
    // Leaves the strips where the region may meet itself and those holding a contour wholly.
    void LeaveUnsureStrips(std::vector<char>& left) const;
    // The pieces of every strip not left, and m_left by the strips' given order.
    void SweepStrips(const std::vector<char>& left);
    void SweepStrip(size_t strip, int64_t low, int64_t high, const Crossing* lowCrossings, int lowCount,
                    const Crossing* highCrossings, int highCount);
    int NextVertex(int v) const
    {
        return v + 1 < m_contourEnd[static_cast<size_t>(v)] ? v + 1 : m_contourBegin[static_cast<size_t>(v)];
    }
    int64_t CrossingX(int edge, int64_t y) const;

    double m_extent = 0.0;
    double m_scale = 1.0;
    // The region as the clipper keeps it: each contour's vertices, duplicates and vertices in line
    // with their neighbours dropped.
    std::vector<Point> m_points;
    std::vector<int> m_contourBegin, m_contourEnd; // per vertex: its contour's range
    std::vector<std::pair<int, int>> m_contours;
    std::vector<int> m_contourSource; // each one's contour in the region
    bool m_quickCheck = true;
    double m_checkedScale = 0.0;   // the scale at which m_unsure was found
    std::vector<int64_t> m_unsure; // heights where the region crosses or touches itself, sorted
    std::vector<std::pair<int64_t, int64_t>> m_unsureRanges; // and ranges of heights where it may

    // Per strip in the given order.
    std::vector<char> m_left;
    std::vector<std::pair<size_t, size_t>> m_stripPieces; // the strip's range of pieces
    std::vector<size_t> m_pieceStart; // each piece's first vertex in m_vertices, and one past the last
    std::vector<gpcVertex> m_vertices;

    // Scratch, kept between strips and runs.
    std::vector<Chain> m_chains;
    std::vector<int> m_inner;
    std::vector<int> m_chainOf; // per crossing: its chain, negated minus one when it is the chain's end
    std::vector<char> m_done;
    std::vector<Point> m_piece;
    std::vector<Crossing> m_crossings;
    std::vector<size_t> m_lineStart, m_fill;
    // Per vertex: the first line at or above it and the first line above it.
    std::vector<std::pair<uint32_t, uint32_t>> m_rank;
    std::vector<int64_t> m_lines;
    std::vector<int> m_order;
};
