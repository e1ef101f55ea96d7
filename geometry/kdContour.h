#pragma once
// The basic vector: an owning chain of spans joined end to start, with an id, a working
// tolerance (for joining, closing and polygonising), an identity GUID and cached derived values
// (signed area, bounds, centroid, snap points, and the polygon at the tolerance with its
// containment index) that are computed on first query and reset together by InvalidateCaches.
// The contour deletes every span it holds.
//
// A contour of two or more spans is closed when it is not forced open and its first start lies
// strictly closer than tolerance x 0.0001 to its last end (3D); a lone point span is closed.
// Building operations report false and leave the contour as it was, apart from the midpoint
// moves and point-span removals that precede a failed step.
//
// Ownership: spans and contours given to the contour come as std::unique_ptr&& (a span's pointer
// may be of any span class), and the operation moves from the caller's pointer only when it
// accepts them; a refused span or contour stays in the caller's pointer, intact, and a refused
// temporary is deleted with it. Spans and contours handed to the caller come as unique_ptr; raw
// kdSpan pointers (FirstSpan, GetSpan, the pieces of SplitSpan, ConvertSpanToBezier) name spans
// the contour still owns.
//
// Positions are list positions that stay valid while other spans are inserted or removed;
// NoPosition() is none.
// Geometric queries are 2D and work on the contour polygonised at its tolerance, so they are
// exact only for straight spans; bounds of a four-arc circle come from the circle itself, and
// arcs give their true extremes. That polygon is made once, into one array, and kept until an
// edit moves a point (also the edits that keep the other caches: JoinEnds, Reverse, SetZ, the
// rotations) or the tolerance changes; a caller that moves a span's points through a pointer
// calls InvalidateCaches, as for the other caches.
//
// Queries fill the caches as they need them, so one contour is not queried from two threads at
// once until its caches are filled; after GetContainmentIndex, IsPointInside at the contour's
// tolerance only reads.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/ge/gePoint.h"
#include "foundation/tagged/tfObjectRecords.h"
#include "geometry/kdContourSnapData.h"
#include "geometry/kdSpan.h"
#include "geometry/kdSpanList.h"
#include "geometry/kdSpanPool.h"
#include "geometry/kdSpanWalk.h"
#include "geometry/kdVoronoiPathBuilder.h"
#include "platform/Archive.h"
#include "platform/Guid.h"

class geMatrix3;
class geMatrix4;
class kdArcSpan;
class kdBezierSpan;
class kdContourIndex;
class kdContourPolygon;
struct kdKeptPolyline;

class kdContour : public SerialObject, public kdVoronoiPathBuilder, public tfStreamObject {
    CALVORA_DECLARE_SERIAL(kdContour)

public:
    // Nodes come from the span pool, like the spans.
    using SpanList = kdSpanList;
    using Position = SpanList::const_iterator;

    // Id -1, tolerance 1.0.
    kdContour();
    // A tolerance <= 0 becomes 0.001 in a millimetre job and 0.00004 in an inch job.
    kdContour(int32_t id, double tolerance);
    explicit kdContour(double tolerance);
    ~kdContour() override;
    kdContour(const kdContour&) = delete;
    kdContour& operator=(const kdContour&) = delete;

    // A contour of clones of every span with the same fields (snap data empty); none when a span
    // cannot be cloned.
    virtual std::unique_ptr<kdContour> Clone() const;
    // Resets area, bounds, centroid, snap data, polygon and containment index together.
    virtual void InvalidateCaches();
    // Archive form: version 4 written; 1 to 4 read, any other throws
    // "kdContour::Serialize - wrong version". Spans are read as they come, without the
    // adjacency test, and the stored area answers area queries without polygonising. A stored
    // tolerance is brought within 1e-6 to 1000 (the job's default when not positive).
    void Serialize(Archive& ar) override;
    // Tagged-stream form (the payload of a tagged file's contour record): the fields, then one
    // record per span (see WriteSpanToStream); linked ids and the mark are not part of it. The
    // size is 48 bytes and 51 per straight or point span, 59 per arc, 83 per Bezier.
    uint32_t GetStreamSize() override;
    // tfOK; tfErrNoStream; tfErrWrite at the first failed write.
    int WriteToStream(tfStreamIO* stream) override;
    // Into an empty contour: tfOK; tfErrNoStream; tfErrNotEmpty; tfErrVersion for a stored
    // version above 1; tfErrRead for a failed read or a damaged span record; tfErrMemory when a
    // span cannot be made or does not join (AppendSpan). A failed read leaves the contour partly
    // filled. The stored area answers area queries once every span is in; the stored tolerance
    // is bounded as the archive form bounds it.
    int ReadFromStream(tfStreamIO* stream) override;

    // --- Fields -------------------------------------------------------------------------------
    int32_t GetId() const { return m_id; }
    void SetId(int32_t id) { m_id = id; }
    double GetTolerance() const { return m_tolerance; }
    void SetTolerance(double tolerance)
    {
        if (tolerance != m_tolerance)
            NoteDrawChange();
        m_tolerance = tolerance;
    }
    const GUID& GetGuid() const { return m_guid; }
    void SetGuid(const GUID& guid) { m_guid = guid; }
    // Transient flag of the group sorter; never stored.
    uint8_t GetMark() const { return m_mark; }
    void SetMark(uint8_t mark) { m_mark = mark; }
    // While set, a contour of two or more spans is never closed; JoinEnds clears it.
    bool IsForcedOpen() const { return m_forcedOpen; }
    void SetForcedOpen(bool forcedOpen) { m_forcedOpen = forcedOpen; }
    // Set on a contour that is cut straight into the next contour of its group, without a
    // retract; carried by clones, never stored.
    bool ContinuesIntoNext() const { return m_continuesIntoNext; }
    void SetContinuesIntoNext(bool continues) { m_continuesIntoNext = continues; }
    int32_t GetOrderIndex() const { return m_orderIndex; }
    void SetOrderIndex(int32_t index) { m_orderIndex = index; }
    // The cached signed area as stored, for persistence: valid flag and value.
    bool IsAreaValid() const { return m_areaValid; }
    double GetCachedArea() const { return m_area; }
    void SetCachedArea(double area, bool valid)
    {
        m_area = area;
        m_areaValid = valid;
    }

    // Linked ids: absent (null) until the first AddLinkedId.
    void AddLinkedId(const GUID& id);
    void ClearLinkedIds(); // empties the list; the list stays
    const std::vector<GUID>* GetLinkedIds() const { return m_linkedIds.get(); }

    kdContourSnapData& GetSnapData() { return m_snapData; }
    const kdContourSnapData& GetSnapData() const { return m_snapData; }

    // --- Accessors ----------------------------------------------------------------------------
    // No spans (also the stream object's "nothing worth storing"; no record skips a contour for it).
    bool IsEmpty() const override { return m_spans.empty(); }
    bool IsPoint() const;
    bool IsClosed() const;
    int GetSpanCount() const { return static_cast<int>(m_spans.size()); }
    const SpanList& GetSpanList() const { return m_spans; }
    // The first start and the last end; an unset point when empty.
    const gePoint3& StartPoint() const;
    const gePoint3& EndPoint() const;
    kdSpan* FirstSpan() const { return m_spans.empty() ? nullptr : m_spans.front(); }
    kdSpan* LastSpan() const { return m_spans.empty() ? nullptr : m_spans.back(); }
    kdSpan* GetSpan(int index) const;                    // none outside [0, count); linear walk
    int GetSpanIndex(const kdSpan* span) const;          // -1 when absent
    Position FindSpanPosition(const kdSpan* span) const; // NoPosition() when absent
    Position NoPosition() const { return m_spans.end(); }
    Position HeadPosition() const { return m_spans.begin(); } // NoPosition() when empty
    Position TailPosition() const;                            // NoPosition() when empty
    // The span at the position; the position steps on, wrapping from the tail to the head (or
    // from the head to the tail). None, and the position unchanged, for NoPosition().
    kdSpan* GetNextSpanWrapped(Position& position) const;
    kdSpan* GetPrevSpanWrapped(Position& position) const;
    // The neighbours of the span at the position, wrapping on a closed contour (none at the ends
    // of an open one); true when both exist and differ.
    bool GetNeighbourSpans(Position position, kdSpan*& previous, kdSpan*& next) const;

    // --- Building (true on success) -----------------------------------------------------------
    bool CanAppendSpan(const kdSpan* span) const;
    bool CanAppendContour(const kdContour* other) const;
    // Takes the span when CanAppendSpan allows it; otherwise false and the span stays with the
    // caller.
    template <std::derived_from<kdSpan> Span> bool AppendSpan(std::unique_ptr<Span>&& span)
    {
        return Took(LinkAtEnd(span.get()), span);
    }
    // The spans one after another as AppendSpan would take them, all or none: false, with the
    // contour and every span left as they were, when any of them would be refused (or is none).
    // The caches are reset once, not once a span.
    bool AppendSpans(std::span<std::unique_ptr<kdSpan>> spans);
    // Only on an empty contour: starts it with a point span.
    bool MoveTo(const gePoint3& point);
    bool MoveTo2D(const gePoint2& point);
    bool MoveToXY(double x, double y);
    bool MoveToXYZ(double x, double y, double z);
    // A line; a gap to the current end is closed at the midpoint, never refused.
    bool AddLine(const gePoint3& start, const gePoint3& end, int32_t type);
    bool AddLine2D(const gePoint2& start, const gePoint2& end, int32_t type = kdSpan::TypeLine);
    // From the current end; false on an empty contour; a lone point span is replaced.
    bool LineTo(const gePoint3& end);
    bool LineToXYZ(double x, double y, double z);
    bool LineToXY(double x, double y);  // z of the current end
    bool LineTo2D(const gePoint2& end); // z 0
    bool LineToWithType(const gePoint3& end, int32_t type);
    // An arc of bulge b; arcs beyond a half circle (|b| > 1) go in as two halves. Fails after a
    // point span (ArcTo replaces it).
    bool AddArc(const gePoint3& start, const gePoint3& end, double bulge, int32_t type);
    bool AddArc2D(const gePoint2& start, const gePoint2& end, double bulge, int32_t type = kdSpan::TypeArc);
    bool ArcTo(const gePoint3& end, double bulge, int32_t type = kdSpan::TypeArc);
    bool ArcTo2D(const gePoint2& end, double bulge); // z of the current end, TypeArc
    // The arc about the centre from the current end; beyond a half circle it goes in as two halves.
    bool ArcToAroundCentre(const gePoint2& end, const gePoint2& centre, bool antiClockwise);
    bool AddBezier(const gePoint3& start, const gePoint3& end, const gePoint2& c1, const gePoint2& c2);
    bool AddBezier2D(const gePoint2& start, const gePoint2& end, const gePoint2& c1, const gePoint2& c2);
    bool BezierTo(const gePoint3& end, const gePoint2& c1, const gePoint2& c2);
    bool BezierTo2D(const gePoint2& end, const gePoint2& c1, const gePoint2& c2);
    // Moves the other's spans onto this contour (meeting at the midpoint) and deletes the other;
    // this contour keeps the smaller id. False, and the other left with the caller untouched, when
    // it is null, empty or this contour itself.
    bool Append(std::unique_ptr<kdContour>&& other);
    // Closes the contour when its ends lie within the tolerance (<= 0: the contour's own) by
    // moving both to their midpoint; clears the forced-open flag. Caches kept.
    bool JoinEnds(double tolerance = 0.0);
    // Appends a copy of the span: straight kinds whole, others as plain lines of their polygon
    // at the tolerance (<= 0: the contour's own).
    bool AppendSpanPolygonized(const kdSpan* span, double tolerance);

    // --- Path builder -------------------------------------------------------------------------
    bool AddLine(const gePoint3& start, const gePoint3& end) override;              // TypeLine
    bool AddArc(const gePoint3& start, const gePoint3& end, double bulge) override; // TypeArc
    bool IsContinuation(const gePoint3& point) const override;
    bool BeginAt(const gePoint3& point) override;

    // --- Polygonising and queries -------------------------------------------------------------
    // Each span's polygon in order through the callback (every span reports its own first point,
    // position 0). False for a tolerance <= 0, an empty or point contour, or a refusal.
    bool Polygonize(kdPolygonizeCallback callback, void* userData, bool endsOnly, double tolerance) const;
    // Polygonize with any callable visit(point, position, span, pieceType) -> bool, lines and
    // arcs walked inline (see kdSpanWalk.h).
    template <class Visit> bool PolygonizeWith(Visit visit, bool endsOnly, double tolerance) const
    {
        if (tolerance <= 0.0 || m_spans.empty() || IsPoint())
            return false;
        try {
            for (const kdSpan* span : m_spans) {
                auto onSpan = [&visit, span](const gePoint3& point, int position, int pieceType) {
                    return static_cast<bool>(visit(point, position, span, pieceType));
                };
                if (!span_walk::Polygonize(*span, onSpan, endsOnly, tolerance))
                    return false;
            }
        } catch (...) {
            return false;
        }
        return true;
    }
    // Writes the polygon (first point, then every point that is not a span's first) from index 0,
    // growing the array when needed but never shrinking it; returns the count written, 0 on
    // failure.
    virtual int GetPolyline(std::vector<gePoint2>& points, double tolerance) const;
    // GetPolyline for drawing, where the tolerance follows the view's scale: the polyline is kept
    // and given again at another tolerance that makes the same points (straight spans at any,
    // arcs while their chord counts stay; a Bezier at the same tolerance alone), and at a
    // coarser one up to a bound, whose chords the finer points keep to (zooming out walks no
    // arcs). Kept until the polygon is dropped or the span count changes; it fills a cache, so a
    // contour is drawn from one thread at a time. Answers the array whose first count points are
    // the polyline: the kept one, or points, written as GetPolyline writes it at the tolerance or
    // at the finer kept one; count is that polyline's.
    const std::vector<gePoint2>& GetPolylineKept(std::vector<gePoint2>& points, double tolerance, int& count) const;
    // Right after GetPolylineKept at the tolerance: the tolerances lo..hi (both included) at
    // which it answers the same points again without a walk, the contour unchanged. Never the
    // contour's own tolerance unless lo and hi are that one. False when nothing was kept.
    bool GetKeptBand(double tolerance, double& lo, double& hi) const;
    // A value of its own for each contour, taken anew whenever the polygon and the kept polyline
    // are dropped (every edit of the points), the kept polyline is walked again or the own
    // tolerance changes: the kept points read stay where they are, as they are, while the
    // revision and the span count stay.
    uint64_t GetDrawRevision() const { return m_drawRevision; }
    // Moves whenever any contour takes a new draw revision after its first (an edit, a walk
    // again, the own tolerance changed, the contour deleted): while it stands, every revision
    // read before stands too.
    static uint64_t GetDrawChangeCount();
    double GetPolylineLength() const; // 2D, at the contour's tolerance

    // Positive for anticlockwise; an open contour counts its closing edge. Cached; 0 (not cached)
    // for an empty or point contour.
    double GetSignedArea() const;
    double ComputeSignedArea() const; // not cached (the polygon is)
    bool IsClockwise() const { return GetSignedArea() < 0.0; }
    bool IsAntiClockwise() const { return GetSignedArea() >= 0.0; }
    double GetArea() const;
    // Cached; unset for an empty contour.
    geBox2 GetBounds() const;
    // Not cached: from the polygon when it is at hand and holds no arcs, else from the spans
    // (which does not make the polygon); the same box either way.
    geBox2 ComputeBounds() const;
    geBox3 GetBounds3D() const;
    bool GetZRange(double& lowest, double& highest) const; // false when empty
    // The area centroid (an open contour counts its closing edge); unset for zero area. The
    // midpoint of the ends for a single span.
    gePoint2 ComputeCentroid() const;
    gePoint2 GetCentroid() const; // cached
    // Even-odd test against the polygon at the tolerance (<= 0: the contour's own) after a strict
    // test against the bounds; meant for closed contours (no closing edge is added).
    bool IsPointInside(const gePoint2& point, double tolerance = 0.0) const;
    // The index for repeated containment questions at the contour's tolerance (see
    // kdContourIndex.h), built on the first call; IsPointInside uses it from then on. Good until
    // the contour changes; none when memory runs out.
    const kdContourIndex* GetContainmentIndex() const;
    // The bytes the polygon and the index hold.
    std::size_t GetCacheMemoryUsed() const;
    // The nearest point of the spans (ties keep the earlier span); unset, outputs untouched, for an
    // unset point or an empty contour. Index -1 and parameter 0 when no span answered.
    gePoint2 FindClosestPoint(const gePoint2& point, int* spanIndex, double* parameter, double tolerance = 0.0) const;
    // The first span, walking from the start or from the end, that comes within the distance.
    gePoint2 FindFirstPointWithin(const gePoint2& point, double distance, bool fromStart, int* spanIndex,
                                  double* parameter, double tolerance = 0.0) const;
    gePoint2 GetLowerLeftPoint() const;

    // Four quarter arcs forming a circle (sides and diagonals equal within twice the tolerance).
    bool IsCircle(double& diameter, gePoint2& centre) const;
    bool IsDegenerate() const;
    bool HasArcSpans() const;
    bool HasBezierSpans() const;
    bool IsAllConnectors() const; // true for an empty contour
    // The next span after the position (none: from the first) that turns by more than the angle
    // (degrees) from its predecessor; spans shorter than a positive minimum length do not count.
    Position FindNextCorner(Position position, double angle, double minLength) const;
    bool HasCorner(double angle, double minLength) const;
    // Whether a straight span of this contour runs along one of the other's within ten
    // tolerances.
    bool HasCollinearOverlap(const kdContour& other) const;
    double GetLeadInLength(double tolerance) const;

    // --- Editing ------------------------------------------------------------------------------
    // None of the list operations checks that the spans still join.
    void RemoveAllSpans(); // also clears the mark
    bool DeleteFirstSpan();
    bool DeleteLastSpan();
    std::unique_ptr<kdSpan> RemoveFirstSpan();
    std::unique_ptr<kdSpan> RemoveLastSpan();
    std::unique_ptr<kdSpan> RemoveSpanAt(Position position);
    // From first through last in list order (to the end of the list when last is not met).
    void DeleteSpans(const kdSpan* first, const kdSpan* last);
    // Take the span on success; false, and the span left with the caller, when the position or
    // the span is missing.
    template <std::derived_from<kdSpan> Span> bool InsertSpanBefore(Position position, std::unique_ptr<Span>&& span)
    {
        return Took(LinkAt(position, false, span.get()), span);
    }
    template <std::derived_from<kdSpan> Span> bool InsertSpanAfter(Position position, std::unique_ptr<Span>&& span)
    {
        return Took(LinkAt(position, true, span.get()), span);
    }
    // Puts the span into the node and hands the span that was there to the caller (the contour
    // does not delete it). None, and the new span left with the caller, when there is no such
    // position (or old span) or no new span.
    template <std::derived_from<kdSpan> Span>
    std::unique_ptr<kdSpan> ReplaceSpanAt(Position position, std::unique_ptr<Span>&& span)
    {
        std::unique_ptr<kdSpan> old(SwapNode(position, span.get()));
        Took(old != nullptr, span);
        return old;
    }
    template <std::derived_from<kdSpan> Span>
    std::unique_ptr<kdSpan> ReplaceSpan(const kdSpan* oldSpan, std::unique_ptr<Span>&& newSpan)
    {
        return ReplaceSpanAt(FindSpanPosition(oldSpan), std::move(newSpan));
    }

    // Closed contours only: rotate the list to begin with the span. Caches kept.
    bool SetStartSpan(const kdSpan* span);
    bool SetStartNearest(const gePoint2& point);
    bool SetStartNearestContour(const kdContour& other);
    bool SetStartLowestZ();
    bool StartAtLongestSpan();
    // Reverses every span and the list; the cached area is negated, bounds and centroid kept.
    bool Reverse();

    // Splits the span at t into two spans in its place; the pieces go to the outputs when given
    // (they stay in the contour, which owns them).
    bool SplitSpan(kdSpan* span, double t, bool restart, kdSpan** firstPiece = nullptr, kdSpan** secondPiece = nullptr);
    bool SplitSpanAt(int index, double t);
    bool SplitLineAt(Position position, double t);
    // The spans from the given one to the end leave this contour for a new one (the given span
    // is deleted instead when asked); none when nothing is left for it.
    std::unique_ptr<kdContour> SplitOff(kdSpan* span, bool deleteSpan);
    // A copy of the first length of the contour (wrapping on a closed contour when asked).
    std::unique_ptr<kdContour> CreateStartPiece(double length, double tolerance, bool wrap) const;

    // Replaces a and the span after it (b) by one span from a's start to b's end.
    bool MergeSpans(kdSpan* a, kdSpan* b);
    // Each replaces the span in place and deletes it; the new span (owned by the contour) is
    // returned or true.
    kdSpan* ConvertSpanToBezier(kdSpan* span);
    bool ConvertSpanToLine(kdSpan* span);
    bool ConvertSpanToArc(kdSpan* span);
    // Caches kept: the caller invalidates them.
    bool ConvertArcsToBeziers();
    void FlipArcDirections();

    // A uniform map keeps arcs (a mirror negates their bulges); any other turns them into Beziers.
    bool Transform2D(const geMatrix3& matrix);
    // Refused for contours holding arcs or Bezier spans.
    bool Transform3D(const geMatrix4& matrix);
    // Every joint becomes exact; a closed contour is joined again. Caches kept.
    void SetZ(double z);
    void OffsetZ(double dz);
    void ScaleZ(double factor);

    // Replaces the run first..last (wrapping on a closed contour) by the replacement's spans and
    // deletes the replacement; its ends must lie within the tolerance of the run's ends. A refused
    // replacement stays with the caller.
    bool ReplaceSpanRun(kdSpan* first, kdSpan* last, std::unique_ptr<kdContour>&& replacement);
    // Splices a closed hole in before the span whose start is nearest to the hole's (a hole link
    // out, the hole, a hole link back) and deletes the hole. Without searchAll only the first
    // span is tried; a pair nearer than the distance ends the search. A refused hole stays with
    // the caller.
    bool LinkHole(std::unique_ptr<kdContour>&& hole, double distance, bool searchAll);

    // --- Reduction ----------------------------------------------------------------------------
    // Runs of straight spans that stay within the tolerance of their chord become single lines;
    // arcs are kept. None for a tolerance <= 0 or an empty contour.
    std::unique_ptr<kdContour> CreateReduced(double tolerance) const;
    // Appends the run first..last to the target as one span (see CreateReduced).
    static bool AppendReducedRun(kdContour& target, const kdSpan* first, const kdSpan* last, bool endReached);

private:
    void Init(int32_t id, double tolerance);
    // A tolerance read from either stored form: one within 1e-6 to 1000 as stored, one beyond
    // at the nearer bound, one not positive the job's default (Init).
    void TakeStoredTolerance(double tolerance);
    void DeleteAll();
    SpanList::iterator Mutable(Position position) { return m_spans.Mutable(position); }
    // Moves the last end and the given start to their 3D midpoint; returns it.
    gePoint3 MeetAtEnd(const gePoint3& start);
    void RemovePointSpan();
    // The current end, for the to-operations; a lone point span gives way. False when empty.
    bool TakeCurrentEnd(gePoint3& end);
    // The links behind the owning forms above: each puts the span into the list and answers
    // whether it did; the caller's pointer still holds the span until Took releases it.
    template <class T> static bool Took(bool taken, std::unique_ptr<T>& owner)
    {
        if (taken)
            owner.release();
        return taken;
    }
    bool LinkAtEnd(kdSpan* span);                                                 // when CanAppendSpan allows it
    bool AddLineInline(const gePoint3& start, const gePoint3& end, int32_t type); // AddLine's body
    bool LinkAt(Position position, bool after, kdSpan* span);                     // false for NoPosition() or none
    kdSpan* SwapNode(Position position, kdSpan* span);                            // the old span; none when refused
    // Puts a new span in place of the one at the position and deletes the old; returns the new.
    kdSpan* SwapIn(Position position, std::unique_ptr<kdSpan> replacement);
    bool RotateTo(Position position);
    void SetZWith(double (*map)(double z, double value), double value);
    // The polygon at the contour's tolerance, made when missing or stale; the one already made,
    // or none.
    const kdContourPolygon& Polygon() const;
    const kdContourPolygon* FilledPolygon() const;
    // For the edits that move points but keep the other caches (the kept polyline goes too).
    void DropPolygon() const;
    // GetPolyline's walk over the spans.
    int WalkPolyline(std::vector<gePoint2>& points, double tolerance) const;

    SpanList m_spans;
    int32_t m_id = -1;
    double m_tolerance = 1.0;
    mutable bool m_areaValid = false;
    mutable double m_area = 0.0;
    mutable geBox2 m_bounds;
    mutable gePoint2 m_centroid;
    uint8_t m_mark = 0;
    bool m_forcedOpen = false;
    bool m_continuesIntoNext = false;
    GUID m_guid{};
    std::unique_ptr<std::vector<GUID>> m_linkedIds;
    int32_t m_orderIndex = -1;
    kdContourSnapData m_snapData{this};
    mutable std::unique_ptr<kdContourPolygon> m_polygon;
    mutable std::unique_ptr<kdKeptPolyline> m_keptPolyline;
    mutable uint64_t m_drawRevision = NextDrawRevision();
    static uint64_t NextDrawRevision();
    // A new draw revision, the change counted.
    void NoteDrawChange() const;

    // === Offset clean-ups, simplification and fitting, tabs and tool-depth paths ==============
    // (bodies in kdContourCleanup.cpp, kdContourSimplify.cpp, kdContourTabs.cpp and
    // kdContourDepth.cpp; class names this block alone uses are declared where they are met)
public:
    // Bit of the type word that marks a corner arc made by TidyConnectors; not stored.
    static constexpr int32_t CornerArcMark = 0x100;

    // Offset clean-ups. At each joint the offsetter puts a back connector (from the offset to the
    // source edge) followed by an out connector (from the edge to the next piece).
    // TidyConnectors removes spikes and the spans a short connector leaves inside its circle, and
    // replaces connector pairs by corner arcs (split in two at their middle); false when nothing
    // but connectors (or nothing) is left, and the caller then discards the contour. The walks
    // wrap from the last span to the first on closed contours.
    bool TidyConnectors(double distance);
    // Removes connector pairs that go out and come back to the same point; false (the contour
    // emptied) when only spans within the distance of the spike are left.
    bool RemoveConnectorSpikes(double distance);
    // Each returns the number of short connectors (chord below 0.999 x the distance) found.
    int TrimAfterShortConnectors(double distance);
    int TrimBeforeShortConnectors(double distance);
    // Each returns the position the walk goes on from; NoPosition() when none is left.
    Position RemoveConnectorPair(kdSpan* back, kdSpan* out);
    Position ReplaceConnectorPairByArc(kdSpan* back, kdSpan* out);
    // The arc from back's start to out's end bulging past their corner; none when those ends
    // meet within the tolerance.
    std::unique_ptr<kdArcSpan> CreateCornerArc(const kdSpan& back, const kdSpan& out) const;
    void RebalanceCornerArcs();      // closed contours only
    void CutOverlappingCornerArcs(); // closed contours only
    // Inserts after the arc's position the arc up to x, a line to y and the arc from y; false when
    // x and y meet or either lies outside the arc's sweep. The caller removes the arc.
    bool CutArcWithChord(const kdArcSpan& arc, Position position, const gePoint2& centre, gePoint3 x, gePoint3 y);
    void SplitCornerArcs();
    // False when the span's start (exit) or end (entry) lies farther than the distance from the
    // centre, or the span never crosses the circle. True with no piece when the span lies
    // inside; otherwise the piece is the part outside the circle.
    bool ClipSpanToCircleExit(const kdSpan& span, const gePoint3& centre, double distance,
                              std::unique_ptr<kdSpan>& piece) const;
    bool ClipSpanToCircleEntry(const kdSpan& span, const gePoint3& centre, double distance,
                               std::unique_ptr<kdSpan>& piece) const;
    // Flat spans have both ends within 1e-13 of height 0. RemoveFlatLoops deletes closed loops of
    // flat spans (all of the contour when it starts flat after starting at its lowest z);
    // false for an empty or open contour.
    bool RemoveFlatLoops();
    // Raises runs of flat spans to the height with vertical lines up and down; false for an
    // empty contour or a height <= 0.
    bool LiftFlatSpans(double height);

    // Simplification. Lengths are 3D chords unless said otherwise.
    int RemoveShortSpans(double length);
    void RemoveZeroLengthSpans();
    // Turns arcs of the radius that round off corners of an anticlockwise contour back into
    // sharp corners; true without change for a clockwise contour, false when nothing changed.
    bool SharpenArcCorners(double radius, bool convex, double maxDistance);
    // Beziers (and arcs unless kept) become plain lines of their polygon at the tolerance
    // (<= 0: the contour's own), at the z of their start.
    bool FlattenBeziers(double tolerance, bool keepArcs);
    bool ReplaceSpanByLines(Position position, double tolerance);
    // The polygon at the tolerance as plain lines at z 0, segments longer than a positive
    // maximum divided into equal parts; none when the contour does not polygonise.
    std::unique_ptr<kdContour> CreateSubdividedPolyline(double tolerance, double maxLength) const;
    void SmoothBezierJoints();
    bool SmoothBezierJoint(kdBezierSpan* a, kdBezierSpan* b);
    // Replaces runs of three or more lines of a closed contour that lie on one circle (their
    // sagittas within the ratio of the radius) by arcs; true when any run was replaced. A run
    // sweeping more than a half circle becomes several arcs of at most a half circle each.
    bool FitArcsToLineRuns(double ratio);
    // The last position of the run of lines on one circle that starts at the position, with
    // the circle; NoPosition() when there is none.
    Position FindArcRun(Position position, double ratio, double tolerance, gePoint2& centre, double& radius) const;
    // The centre of the circle through the points; unset (radius 0) when two of them meet or,
    // with a ratio > 0, when a chord's sagitta exceeds ratio x radius.
    static gePoint2 CircleCentreFromThreePoints(const gePoint2& p1, const gePoint2& p2, const gePoint2& p3,
                                                double ratio, double tolerance, double& radius);
    static bool IsChordOnCircle(const gePoint2& centre, const gePoint2& p1, const gePoint2& p2, double radius,
                                double ratio, double tolerance);

    // Tabs: tab line spans (TypeTabLine) of a height whose ends rise by ratios of it.
    // Puts a tab of the length centred at the contour's point nearest to the given one; false
    // when that lies farther than the maximum distance.
    bool InsertTab(const gePoint2& point, double tabLength, double height, double maxDistance);
    bool ConvertSpanToTab(kdSpan* span, double height);
    bool ConvertSpanPartToTab(kdSpan* span, double t0, double t1, double height);
    // Raises every run of tab lines: square with vertical ends, or ramped to a peak at the
    // run's middle. Runs at the ends of an open contour count too; a closed contour of tab lines
    // only is refused (false, unchanged).
    bool UpdateTabRuns(bool ramped);
    bool ProfileTabRun(Position first, Position last, double runLength, bool ramped);
    bool AddTabEndRamps(Position first, Position last, class kdTabLineSpan* firstSpan, class kdTabLineSpan* lastSpan,
                        double height);
    bool SplitTabAtMiddle(class kdTabLineSpan* span, Position position, double startFraction, double endFraction);

    // Tool-depth paths: this contour's z holds signed clearances; the path has the tool's depth
    // there instead, lines subdivided (at most 5 levels) where the depth is not linear. Lines,
    // arcs and point spans only; none without a tool, for an empty contour or on failure.
    std::unique_ptr<kdContour> CreateToolDepthPath(const class mcToolProfile* tool, bool metric) const;
    bool AddToolDepthLine(const gePoint3& p, const gePoint3& q, double clearanceP, double clearanceQ, int32_t type,
                          const class mcToolProfile& tool, bool metric, double squaredTolerance, int maxLevel,
                          int& level);
    // The tool's depth at radius |clearance|, negated for a negative clearance.
    static double SignedToolDepth(double clearance, const class mcToolProfile& tool, bool metric);
    // A copy with every z below the floor raised to it; with a tolerance > 0 the spans left
    // lying on the floor are merged where they run straight.
    std::unique_ptr<kdContour> CreateClampedZCopy(double floorZ, double tolerance) const;
    bool MergeCollinearSpansAtZ(double z, double tolerance);
    bool AreSpanEndsNearChord(Position first, Position stop, double distance) const;
    bool CollapseSpansBetween(Position first, Position stop);

private:
    int TrimAtShortConnectors(double distance, bool forwards);
    bool ClipSpanToCircle(const kdSpan& span, const gePoint3& centre, double distance, bool exit,
                          std::unique_ptr<kdSpan>& piece) const;
};

// A closed circle of four quarter arcs at height z, starting and ending at the top point:
// anticlockwise for a positive radius, clockwise for a negative one. None when |radius| < 1e-11
// or > 99999999.
std::unique_ptr<kdContour> CreateCircleContour(double cx, double cy, double radius, double tolerance, double z);

// The Bezier of an arc: the handles along the end tangents, sized so that the curve passes
// through the arc's mid point.
std::unique_ptr<kdBezierSpan> ArcToBezier(const kdArcSpan& arc);
