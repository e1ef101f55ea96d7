#pragma once
// Turns a computed kdVoronoiDiagram into offset contours. As the diagram's visitor it cuts every
// edge traversal at the offset distance: where the clearance rises through the distance a piece
// starts, where it falls back the piece ends, and the piece runs parallel to the site on that side
// (a line beside a segment, an arc around a point or concentric with an input arc). Pieces go to
// contours through the contour's path-builder interface, and a rejoiner joins them into the new
// group handed to the caller. With keepDepth the stretches narrower than the distance add the
// diagram's own centre line at the depth of its clearance (V-carving with a flat depth limit).
//
// Mode 1 builds offsets (CreateOffset, CreateOffsets), mode 2 medial-axis paths inside a window
// of clearances (CreateMedialAxisPaths). Distances are world units; the fields hold kernel units.
// The creator never owns the diagram; an operation leaves it reusable. A failed walk (a cancel
// through the progress hook among them) gives none and sets HasFailed.

#include <memory>

#include "foundation/ge/gePoint.h"
#include "offset/kdVoronoiDiagram.h"

class kdContour;
class kdContourGroup;
class kdContourRejoiner;
class kdVoronoiPathBuilder;
class mcToolProfile;

class kdOffsetCreator : public kdVisitor {
public:
    // Tolerance (world): of the new contours, of rejoining and of the chords of curved pieces.
    kdOffsetCreator(bool metric, double tolerance);
    ~kdOffsetCreator() override;
    kdOffsetCreator(const kdOffsetCreator&) = delete;
    kdOffsetCreator& operator=(const kdOffsetCreator&) = delete;

    // One offset at the distance; with a tool every contour becomes the tool's depth path. None
    // when the walk fails or nothing results.
    std::unique_ptr<kdContourGroup> CreateOffset(double distance, bool keepDepth, kdVoronoiDiagram& diagram,
                                                 const mcToolProfile* tool);
    // Offsets at first, first + stepover, ... at z = -depth, count passes (0: until a pass gives no
    // closed contour). lastPass moves the lower bound of the cut of the first (lastPassFirst) or
    // following passes so that the last pass takes only that much. None for a stepover <= 0 with a
    // count other than 1, a failed walk or an empty result.
    std::unique_ptr<kdContourGroup> CreateOffsets(double first, double stepover, double depth, int count,
                                                  double lastPass, bool lastPassFirst, bool lastPassFollowing,
                                                  kdVoronoiDiagram& diagram);
    // The lines at the offset from the boundary beside every centre-line edge whose clearances
    // meet the window, joined to the centre line by connectors (type codes 3 out, 4 back), at
    // z = -depth. An empty group when nothing meets the window; none when the walk fails.
    std::unique_ptr<kdContourGroup> CreateMedialAxisPaths(double offset, double minClearance, double maxClearance,
                                                          double depth, kdVoronoiDiagram& diagram);
    // Whether an edge belongs to the medial-axis paths: not an edge between a segment and a point
    // one of whose nodes lies on the boundary.
    bool IsMedialAxisEdge(int edge, const kdVoronoiDiagram& diagram) const;

    bool HasFailed() const { return m_failed; }

    // The bulge of the arc from start to end about the centre (direction 1 anticlockwise, -1
    // clockwise; any other gives 0, as does a chord not longer than 1e-11). Beyond a half circle
    // the bulge is the reciprocal of the minor arc's; a near-full circle answers +-2147483647/8.
    static double ArcToBulge(const gePoint2& start, const gePoint2& end, const gePoint2& centre, double radius,
                             int direction);

    bool BeginWalk(bool pruned, kdVoronoiDiagram& diagram) override;
    bool BeginPath(kdVoronoiDiagram& diagram) override;
    bool Edge(int edge, int direction, bool walkedBefore, kdVoronoiDiagram& diagram) override;
    bool EndPath(kdVoronoiDiagram& diagram) override;
    bool EndWalk(kdVoronoiDiagram& diagram) override;

private:
    // Kinds of the site beside a piece.
    enum PieceKind { PieceSegment = 0, PiecePoint = 2, PieceInsideArc = 6, PieceOutsideArc = 7 };

    bool OffsetEdge(int edge, int direction, kdVoronoiDiagram& diagram);
    bool MedialAxisEdge(int edge, int direction, kdVoronoiDiagram& diagram);
    // The portion of the edge between two clearances (at its node1 and node2 ends), in the walk's
    // direction: ends a pending piece, then adds the edge's own curve when asked.
    bool EmitPortion(int edge, double clearance1, double clearance2, int direction, bool ownCurve,
                     kdVoronoiDiagram& diagram);
    // From one clearance to the other in the walk's direction.
    bool EmitOwnCurve(int edge, double from, double to, int direction, bool useZ, kdVoronoiDiagram& diagram);
    bool AddChord(int edge, double from, double to, bool useZ, int level, kdVoronoiDiagram& diagram);
    // The edge's point at a clearance (kernel frame); which end answers for a flat straight edge.
    gePoint2 PointAt(int edge, double clearance, int end, const kdVoronoiDiagram& diagram) const;
    // The point at clearance r with the site on the right of the traversal.
    bool PointAtDistance(int edge, int direction, double r, int& site, int& kind, gePoint2& point,
                         kdVoronoiDiagram& diagram) const;
    bool AddPiece(int site, int kind, const gePoint2& start, const gePoint2& end, double z, bool useZ,
                  kdVoronoiDiagram& diagram);
    // Mode 2: a connector out to the next piece's start v from the edge point q.
    bool ConnectTo(const gePoint2& v, const gePoint2& q, kdVoronoiDiagram& diagram);
    bool AddConnector(const gePoint2& from, const gePoint2& to, int type, kdVoronoiDiagram& diagram);
    bool NewContour();
    // Hands the contour under construction on (rejoiner, or the tool-depth path first) and leaves
    // none; false when the walk must stop (a cancel, a refused contour).
    bool Submit();
    // Submits a non-empty contour and starts a new one.
    bool Restart();
    void ResetPathMaximum();
    // After a failed walk: drops the contour and the rejoiner with what it holds.
    void Abandon();
    std::unique_ptr<kdContourGroup> TakeRejoined(double tolerance, bool withSpare);

    bool m_failed = false;
    bool m_metric;
    double m_distance = 0;
    double m_effectiveDistance = 0;
    bool m_keepDepth = false;
    int m_nextId = 0;
    double m_tolerance;
    int m_pathCount = 0;
    double m_pathMaxClearance = 0;
    gePoint3 m_deepestPoint;
    int m_mode = 0;
    std::unique_ptr<kdContour> m_contour;
    std::unique_ptr<kdContourRejoiner> m_rejoiner;
    double m_depth = 0;
    const mcToolProfile* m_tool = nullptr;
    bool m_pending = false;
    int m_pendingSite = -1;
    int m_pendingKind = 0;
    gePoint2 m_pendingPoint;
    // Mode 2.
    double m_minClearance = 0;
    double m_maxClearance = 0;
    gePoint2 m_lastOffsetPoint;
    gePoint2 m_lastEdgePoint;
};
