#pragma once
// krRasterPathBuilder: fills a region (a group of closed contours) with parallel scan lines at a
// spacing and an angle, linked into zig-zag paths that follow the region's boundary from one scan
// line to the next, so that the tool stays in the material between them.
//
// The strips of krRasterLineData.h are intersected with the region; each piece becomes a block of
// its strip, whose boundary spans along the strip's two edges are raster spans. A raster span is
// paired with the span of the neighbouring strip's block that covers the same stretch of the shared
// edge (pieces of alternate strips run in opposite senses, so the two have the same start and
// end). A path runs along one raster span, follows its piece's boundary to the next uncut raster
// span, crosses to its partner's block and goes on there, until it reaches a span with no partner
// or its block has nothing left to cut. Separate islands therefore give separate paths.

#include <memory>
#include <vector>

#include "foundation/ge/geBox.h"
#include "geometry/kdLineSpan.h"

class kdContour;
class kdContourGroup;
class krRasterBlock;
class krRasterLineData;
class krRasterSweep;
struct gpcPolygon;
struct gpcVertex;
struct gpcVertexList;

// A boundary span of a block lying on one of its strip's edges. The links live only while the
// builder holds its strips and are not stored: a stored raster span is a line span's record.
class krRasterSpan : public kdLineSpan {
    CALVORA_DECLARE_SERIAL(krRasterSpan)
public:
    krRasterSpan() = default; // unset, as the default line span
    krRasterSpan(const gePoint3& start, const gePoint3& end, int32_t type, krRasterBlock* owner)
        : kdLineSpan(start, end, type), block(owner)
    {
    }
    // A raster span of the same ends and type, with no links.
    std::unique_ptr<kdSpan> Clone() const override;

    krRasterSpan* partner = nullptr; // the neighbouring strip's span over the same stretch
    krRasterBlock* block = nullptr;  // the block whose contour holds the span
    bool cut = false;                // set on the span and its partner together
};

// One piece of the region inside one strip.
//
// Most blocks are made straight from the vertices of a piece whose lines join exactly: they keep
// the span starts in order and only their raster spans as span objects, and make the contour of
// their lines only when a caller asks for it (the builder itself never does). A region gives tens
// of thousands of blocks, and a contour of span objects and list nodes each was most of the time
// spent making and freeing them. The other blocks keep the contour they were made of.
class krRasterBlock {
public:
    // A span start, the span's raster span or none, and the block of the raster span's partner.
    struct Entry {
        gePoint2 start;
        krRasterSpan* raster;
        krRasterBlock* across;
    };

    krRasterBlock(std::unique_ptr<kdContour> contour, krRasterLineData* strip);
    // A block of count straight spans from entries[i].start to the next entry's start (the last
    // to the first), z 0; entries and the raster spans they name live as long as the block, and
    // the block destroys none of them.
    krRasterBlock(krRasterLineData* strip, Entry* entries, int count, double tolerance);
    ~krRasterBlock();
    krRasterBlock(const krRasterBlock&) = delete;
    krRasterBlock& operator=(const krRasterBlock&) = delete;

    // The piece's contour. For a block made of vertices it is made on the first call, its raster
    // spans copies without links: RasterAt gives the block's own.
    kdContour& GetContour() const;
    krRasterLineData* GetStrip() const { return m_strip; }
    // Replaces the spans that lie on the strip's edges by raster spans and indexes the contour;
    // the caller has oriented it and chosen its start.
    void MakeRasterSpans();

    // The contour's spans in order, each with its raster span or none; a raster span is its own
    // span.
    int SpanCount() const { return m_count; }
    kdSpan* SpanAt(int i) const;
    krRasterSpan* RasterAt(int i) const { return m_entries[i].raster; }
    // Where span's place is among them; -1 when it is not one of the block's raster spans.
    int IndexOf(const krRasterSpan* span) const;
    int UncutCount() const { return m_uncut; }
    // Marks the span (and its partner) cut, keeping both blocks' counts.
    static void MarkCut(krRasterSpan* span);

private:
    friend class krRasterPathBuilder;

    // The contour of a block's own or the one made when asked for, with its spans in order, and
    // the entries of a contour of its own.
    struct Contour {
        std::unique_ptr<kdContour> contour;
        std::vector<kdSpan*> spans;
        std::vector<Entry> entries;
    };

    krRasterLineData* m_strip;
    Entry* m_entries = nullptr;
    int m_count = 0;
    int m_uncut = 0;
    double m_distance = 0.0; // squared, of the centroid from the strip's origin
    double m_tolerance = 0.0;
    mutable std::unique_ptr<Contour> m_contour;
    bool m_owned = false; // the spans are m_contour's own
};

class krRasterPathBuilder {
public:
    // Takes the region's bounds now. The builder deletes the region at the end when owning is
    // set. tolerance is the contours' and the polygon operations' tolerance (callers pass their
    // own tolerance x 10).
    krRasterPathBuilder(kdContourGroup* region, bool owning, double tolerance);
    ~krRasterPathBuilder();
    krRasterPathBuilder(const krRasterPathBuilder&) = delete;
    krRasterPathBuilder& operator=(const krRasterPathBuilder&) = delete;

    // A new owning group of paths for the spacing and the angle (degrees), or none: for a missing
    // or empty region, unset bounds, a spacing of 0 or less, nothing of the region inside the
    // strips, or when the paths cannot be made. A failure while the pieces are built and walked
    // shows "Internal Error occured while creating raster paths".
    std::unique_ptr<kdContourGroup> CreateRasterPaths(double spacing, double angle);

    // The strips of the last call, for callers that look at the pieces.
    const std::vector<std::unique_ptr<krRasterLineData>>& GetLines() const { return m_lines; }
    // The first of those strips, in list order, that holds the point: strictly right of exactly
    // one of its edge lines taken in the scan direction, so that the edgeA line belongs to the
    // strip and the edgeB line to the next; none.
    krRasterLineData* FindStrip(const gePoint2& point) const;
    // Whether the pieces of level strips may come from the sweep of krRasterSweep.h (the default)
    // or from the polygon clipper alone. Both give the same blocks to the last bit.
    void UseSweep(bool use) { m_useSweep = use; }

private:
    struct StripPieces;
    // The region's pieces in one set of strips (rectangles as the clipper takes them), in place of
    // those of the set before.
    void FindPieces(const gpcPolygon& region, const std::vector<gpcVertex>& rectangles,
                    const std::vector<krRasterLineData*>& lines, StripPieces& pieces);
    // Whether the blocks made of the sweep's pieces of a strip are sure to be those the clipper's
    // pieces make: every centroid clearly inside the strip and clearly nearer or farther than
    // the others, whichever vertex the sums start from. The pieces' doubled areas and centroids
    // are left in m_sums.
    bool SweptStripIsSure(const krRasterSweep& sweep, size_t strip, const krRasterLineData& line);

    // The region's pieces in the strips as blocks; false when the clipping gives none.
    bool MakeBlocks();
    // The contours of the pieces of one clipping whose lines do not join exactly, at their
    // places (none for the others); false when one of them cannot be made.
    bool ContoursOfPieces(const gpcPolygon& pieces, std::vector<std::unique_ptr<kdContour>>& contours) const;
    // The pieces of one clipping as blocks, in the clipper's order.
    void AddPieces(const gpcPolygon& pieces, std::vector<std::unique_ptr<kdContour>>& contours);
    // A piece as a contour of its lines.
    void AddBlock(std::unique_ptr<kdContour> piece);
    // The strips' blocks and what they hold, freed.
    void ClearLines();
    // The same block straight from the vertices of a piece whose lines join exactly, which spares
    // building the contour only to turn and restart it and to swap its edge spans; false, with
    // nothing added, for a piece of no area, which AddBlock measures otherwise.
    bool AddBlockFromVertices(const gpcVertexList& piece);
    // That block, of the piece's doubled signed area (not 0) and centroid, in the strip holding it.
    void MakeBlockFromVertices(const gpcVertexList& piece, double doubledArea, const gePoint2& centroid,
                               krRasterLineData* line);
    void InsertBlock(krRasterBlock* block, const gePoint2& centroid);
    void LinkStrips();
    // Appends the walk from p (none: from the block's first uncut raster span) to the path.
    void Walk(krRasterBlock* block, krRasterSpan* p, kdContour& path);

    kdContourGroup* m_region;
    bool m_owning;
    double m_tolerance;
    geBox2 m_bounds;
    std::vector<std::unique_ptr<krRasterLineData>> m_lines;
    std::vector<std::unique_ptr<kdSpan>> m_spans; // reused for the spans of a path
    bool m_useSweep = true;
    std::vector<std::pair<double, double>> m_placed; // reused: a strip's centroid distances, with their errors
    std::vector<std::pair<double, gePoint2>> m_sums; // reused: its pieces' doubled areas and centroids
    std::vector<char> m_onEdge;                      // reused: which spans of a block are raster spans
    // The blocks of the strips, their entries and raster spans, made in chunks and freed together.
    struct Storage;
    std::unique_ptr<Storage> m_storage;
};
