// krRasterPathBuilder: strips, pieces, blocks, partner links and the zig-zag walk.
#include "calc/creation/krRasterPathBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <new>
#include <type_traits>
#include <utility>

#include "calc/creation/krRasterLineData.h"
#include "calc/creation/krRasterSweep.h"
#include "foundation/text/utMessages.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdPolygonClipper.h"
#include "platform/PolygonClipper.h"
#include "platform/gpcHeap.h"

CALVORA_IMPLEMENT_SERIAL(krRasterSpan, kdLineSpan, 1)

namespace {

constexpr double kOnLine = 1e-14;      // cross products this small put the point on the line
constexpr double kOnEdge = 1e-10;      // squared distance of a span end to a strip edge
constexpr double kShortestSpan = 1e-7; // raster spans are at least this long
constexpr double kSameEnd = 1e-6;      // squared distance of partner ends
constexpr double kSamePoint = 1e-10;   // ends this close make no line of their own (kdContour::AddLine)

double DistanceSquared(const gePoint2& a, const gePoint2& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Squared distance of p to the edge segment.
double EdgeDistanceSquared(const kdLineSpan& edge, const gePoint2& p)
{
    const gePoint2 a(edge.GetStart().x, edge.GetStart().y), b(edge.GetEnd().x, edge.GetEnd().y);
    const gePoint2 ab = b - a;
    const double lengthSquared = ab.x * ab.x + ab.y * ab.y;
    double t = lengthSquared > 0.0 ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / lengthSquared : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return DistanceSquared(p, a + t * ab);
}

bool OnEdge(const kdLineSpan& edge, const gePoint3& start, const gePoint3& end)
{
    return EdgeDistanceSquared(edge, gePoint2(start.x, start.y)) < kOnEdge &&
           EdgeDistanceSquared(edge, gePoint2(end.x, end.y)) < kOnEdge;
}

// Whether a point lies clearly off the line through the edge start along the strip: farther
// than twice the distance OnEdge allows, which leaves rounding a wide margin.
bool ClearOfLine(const krRasterLineData& strip, const gePoint2& edgeStart, const gePoint3& p)
{
    constexpr double kClear = 2.0e-5; // 2 x sqrt(kOnEdge)
    return std::fabs((p.x - edgeStart.x) * strip.normal.x + (p.y - edgeStart.y) * strip.normal.y) > kClear;
}

// Whether a straight span from start to end becomes a raster span of the strip. Most spans have
// an end clearly off each edge line, which rules the edge out before its distances are measured.
bool IsRasterSpan(const krRasterLineData& strip, const gePoint3& start, const gePoint3& end)
{
    auto onEdge = [&](const kdLineSpan& edge, const gePoint2& edgeStart) {
        return !ClearOfLine(strip, edgeStart, start) && !ClearOfLine(strip, edgeStart, end) && OnEdge(edge, start, end);
    };
    return (onEdge(*strip.edgeA, strip.edgeAStart) || onEdge(*strip.edgeB, strip.edgeBStart)) &&
           (end - start).length() >= kShortestSpan;
}

// Strictly right of the edge taken in the scan direction.
bool RightOf(const kdLineSpan& edge, const gePoint2& p)
{
    const double dx = edge.GetEnd().x - edge.GetStart().x, dy = edge.GetEnd().y - edge.GetStart().y;
    const double cross = dx * (p.y - edge.GetStart().y) - dy * (p.x - edge.GetStart().x);
    return cross < 0.0 && std::fabs(cross) >= kOnLine;
}

// The strip's rectangle as the polygon of a contour of its four sides would give it: the
// corners edgeAStart, edgeAStart + length x direction, edgeBStart + length x direction and
// edgeBStart, and the first again.
void AddStripRectangle(const krRasterLineData& line, std::vector<gpcVertex>& vertices)
{
    const gePoint2 along = line.length * line.direction;
    const gePoint2 corners[5] = {line.edgeAStart, line.edgeAStart + along, line.edgeBStart + along, line.edgeBStart,
                                 line.edgeAStart};
    for (const gePoint2& corner : corners)
        vertices.push_back({corner.x, corner.y});
}

// The rectangles as one polygon, one contour each.
gpcPolygonPtr StripPolygon(const std::vector<gpcVertex>& vertices)
{
    gpcPolygonPtr polygon = gpcNewPolygon();
    std::vector<gpcVertexList> lists;
    lists.reserve(vertices.size() / 5);
    for (size_t i = 0; i < vertices.size(); i += 5)
        lists.push_back({5, const_cast<gpcVertex*>(vertices.data() + i)}); // copied, never changed
    gpcAddContours(*polygon, lists, 0);
    return polygon;
}

// The pieces of the region inside the rectangles; none when the clipper refuses or nothing results.
gpcPolygonPtr ClipStrips(const gpcPolygon& region, const std::vector<gpcVertex>& rectangles)
{
    if (rectangles.empty())
        return nullptr;
    gpcPolygonPtr subject = StripPolygon(rectangles);
    gpcPolygonPtr pieces = gpcNewPolygon();
    if (!gpcClip(gpcIntersection, *subject, region, *pieces, false) || pieces->numContours == 0)
        return nullptr;
    return pieces;
}

gePoint3 At0(const gpcVertex& v) { return gePoint3(v.x, v.y, 0.0); }

// The lines a contour makes of the piece then join end to start exactly: no end moves, no point
// span, no line refused, as no two neighbours are close enough to make one line (kSamePoint).
bool JoinsExactly(const gpcVertexList& piece)
{
    const int n = piece.numVertices;
    if (n < 3)
        return false;
    for (int i = 0; i < n; ++i)
        if (gePoint3::isNear(At0(piece.vertex[i]), At0(piece.vertex[i + 1 < n ? i + 1 : 0]), kSamePoint))
            return false;
    return true;
}

// The polygon contour as a closed contour of lines, as the clipper's results become contours;
// none when a line is refused.
std::unique_ptr<kdContour> ContourOfLines(const gpcVertexList& list, double tolerance)
{
    auto contour = std::make_unique<kdContour>(-1, tolerance);
    const int n = list.numVertices;
    for (int i = 1; i < n; ++i)
        if (!contour->AddLine(At0(list.vertex[i - 1]), At0(list.vertex[i]), kdSpan::TypeLine))
            return nullptr;
    if (n > 0 && !contour->AddLine(At0(list.vertex[n - 1]), At0(list.vertex[0]), kdSpan::TypeLine))
        return nullptr;
    return contour;
}

// The signed area (positive anticlockwise) and the area centroid of a closed contour, from the
// span ends when every span is straight (the pieces of the polygon clipper are), which spares
// the contour its polygon; else from the contour's own queries.
void AreaAndCentroid(const kdContour& contour, double& area, gePoint2& centroid)
{
    double a = 0.0, sx = 0.0, sy = 0.0;
    for (const kdSpan* span : contour.GetSpanList()) {
        if (!span->IsStraight()) {
            area = contour.GetSignedArea();
            centroid = contour.GetCentroid();
            return;
        }
        const gePoint3& p = span->GetStart();
        const gePoint3& q = span->GetEnd();
        const double c = p.x * q.y - p.y * q.x;
        a += c;
        sx += c * (p.x + q.x);
        sy += c * (p.y + q.y);
    }
    area = a / 2.0;
    centroid =
        a == 0.0 || contour.GetSpanCount() < 2 ? contour.GetCentroid() : gePoint2(sx / (3.0 * a), sy / (3.0 * a));
}

// A piece's doubled signed area and its sums towards the centroid, over its lines in order;
// with the same sums of magnitudes, which bound their rounding.
struct PieceSums {
    double a = 0.0, sx = 0.0, sy = 0.0;
    double sizeA = 0.0, sizeX = 0.0, sizeY = 0.0;
};

PieceSums SumPiece(const gpcVertexList& piece)
{
    PieceSums sums;
    const int n = piece.numVertices;
    const gpcVertex* v = piece.vertex;
    for (int i = 0; i < n; ++i) {
        const gpcVertex& p = v[i];
        const gpcVertex& q = v[i + 1 < n ? i + 1 : 0];
        const double c = p.x * q.y - p.y * q.x;
        sums.a += c;
        sums.sx += c * (p.x + q.x);
        sums.sy += c * (p.y + q.y);
        const double t = std::fabs(p.x * q.y) + std::fabs(p.y * q.x);
        sums.sizeA += t;
        sums.sizeX += t * (std::fabs(p.x) + std::fabs(q.x));
        sums.sizeY += t * (std::fabs(p.y) + std::fabs(q.y));
    }
    return sums;
}

// Copies of block spans gathered for a path and appended to it in one step, which spares the
// path resetting its caches once a span. Each copy is refused as the path would refuse it then.
class PathSpans {
public:
    PathSpans(kdContour& path, std::vector<std::unique_ptr<kdSpan>>& spans) : m_path(path), m_spans(spans)
    {
        m_spans.clear();
    }
    PathSpans(const PathSpans&) = delete;
    PathSpans& operator=(const PathSpans&) = delete;
    ~PathSpans()
    {
        // All at once; should memory for that run out, one by one as far as they go.
        if (!m_path.AppendSpans(m_spans))
            for (std::unique_ptr<kdSpan>& span : m_spans)
                if (!span || !m_path.AppendSpan(std::move(span)))
                    break;
        m_spans.clear();
    }

    // Appends a copy of the span; false when it does not join.
    bool Append(const kdSpan& span)
    {
        if (!Joins(span.GetStart(), span.GetType()))
            return false;
        std::unique_ptr<kdSpan> copy = span.Clone();
        if (!copy)
            return false;
        m_spans.push_back(std::move(copy));
        return true;
    }
    // Appends the line from a to b at z 0, a raster span (without links) or a plain line, as the
    // copy of such a span would be; false when it does not join.
    bool AppendLine(const gePoint2& a, const gePoint2& b, bool raster)
    {
        const gePoint3 start(a.x, a.y, 0.0), end(b.x, b.y, 0.0);
        if (!Joins(start, kdSpan::TypeLine))
            return false;
        kdSpan* line = raster ? static_cast<kdSpan*>(kdNewSpan<krRasterSpan>(start, end, kdSpan::TypeLine, nullptr))
                              : kdNewSpan<kdLineSpan>(start, end, kdSpan::TypeLine);
        if (!line)
            return false;
        m_spans.emplace_back(line);
        return true;
    }

private:
    // Whether a span of the start and type may follow those gathered, as the path would judge.
    bool Joins(const gePoint3& start, int type) const
    {
        const kdSpan* last = m_spans.empty() ? m_path.LastSpan() : m_spans.back().get();
        if (!last)
            return true;
        const kdSpan* first = m_spans.empty() || !m_path.IsEmpty() ? m_path.FirstSpan() : m_spans.front().get();
        return first->GetType() != kdSpan::TypePoint && type != kdSpan::TypePoint &&
               gePoint3::isNear(start, last->GetEnd(), m_path.GetTolerance());
    }

    kdContour& m_path;
    std::vector<std::unique_ptr<kdSpan>>& m_spans;
};

// Memory for the runs below, in chunks of one size. A large region's blocks take megabytes,
// which the C library hands back to the system when they are freed, so that each run would fault
// them in again page by page; the thread keeps a few chunks for the next run instead, as the span
// pool keeps its spans' memory.
class Chunks {
public:
    static constexpr size_t kBytes = size_t(256) << 10;

    Chunks() = default;
    Chunks(const Chunks&) = delete;
    Chunks& operator=(const Chunks&) = delete;
    ~Chunks() { Clear(); }

    // A new chunk of at least the size, aligned as operator new aligns.
    std::byte* Take(size_t bytes)
    {
        std::unique_ptr<std::byte[]> chunk;
        std::vector<std::unique_ptr<std::byte[]>>* spare = Spare();
        if (bytes <= kBytes && spare && !spare->empty()) {
            chunk = std::move(spare->back());
            spare->pop_back();
        } else {
            chunk.reset(new std::byte[std::max(bytes, kBytes)]);
        }
        m_chunks.push_back({std::move(chunk), bytes > kBytes});
        return m_chunks.back().bytes.get();
    }
    void Clear()
    {
        if (m_chunks.empty())
            return;
        // Take made the thread's spare list before the first chunk, so this makes nothing.
        if (std::vector<std::unique_ptr<std::byte[]>>* spare = Spare())
            for (Chunk& chunk : m_chunks)
                if (!chunk.large && spare->size() < kSpareChunks)
                    spare->push_back(std::move(chunk.bytes)); // never throws: the capacity is reserved
        m_chunks.clear();
    }

private:
    static constexpr size_t kSpareChunks = 128; // 32 MiB
    struct SpareChunks {
        SpareChunks() { chunks.reserve(kSpareChunks); }
        ~SpareChunks() { t_gone = true; }
        std::vector<std::unique_ptr<std::byte[]>> chunks;
    };
    static inline thread_local bool t_gone = false; // the thread is ending and its spares are freed
    // The thread's spare chunks; none once they are freed at the thread's end.
    static std::vector<std::unique_ptr<std::byte[]>>* Spare()
    {
        if (t_gone)
            return nullptr;
        thread_local SpareChunks spare;
        return &spare.chunks;
    }

    struct Chunk {
        std::unique_ptr<std::byte[]> bytes;
        bool large; // above the size, for one long run alone
    };
    std::vector<Chunk> m_chunks;
};

// Runs of plain values of given lengths, each in one piece, freed together.
template <class T> class Runs {
public:
    static_assert(std::is_trivially_destructible_v<T> && std::is_trivially_copyable_v<T>);
    // Uninitialised.
    T* Take(size_t count)
    {
        if (kPerChunk - m_used < count) {
            T* chunk = reinterpret_cast<T*>(m_chunks.Take(count * sizeof(T)));
            if (count > kPerChunk)
                return chunk; // alone in its chunk; the one before goes on
            m_last = chunk;
            m_used = 0;
        }
        T* run = m_last + m_used;
        m_used += count;
        return run;
    }
    void Clear()
    {
        m_chunks.Clear();
        m_last = nullptr;
        m_used = kPerChunk;
    }

private:
    static constexpr size_t kPerChunk = Chunks::kBytes / sizeof(T);
    Chunks m_chunks;
    T* m_last = nullptr;
    size_t m_used = kPerChunk; // in m_last
};

} // namespace

// -- krRasterSpan.

std::unique_ptr<kdSpan> krRasterSpan::Clone() const
{
    return std::unique_ptr<kdSpan>(kdNewSpan<krRasterSpan>(GetStart(), GetEnd(), GetTypeCode(), nullptr));
}

// -- krRasterBlock.

krRasterBlock::krRasterBlock(std::unique_ptr<kdContour> contour, krRasterLineData* strip)
    : m_strip(strip), m_contour(std::make_unique<Contour>()), m_owned(true)
{
    m_contour->contour = std::move(contour);
}

krRasterBlock::krRasterBlock(krRasterLineData* strip, Entry* entries, int count, double tolerance)
    : m_strip(strip), m_entries(entries), m_count(count), m_tolerance(tolerance)
{
    for (int i = 0; i < count; ++i)
        m_uncut += entries[i].raster != nullptr;
}

krRasterBlock::~krRasterBlock() = default;

kdContour& krRasterBlock::GetContour() const
{
    if (!m_contour) {
        auto made = std::make_unique<Contour>();
        made->contour = std::make_unique<kdContour>(-1, m_tolerance);
        std::vector<std::unique_ptr<kdSpan>> spans;
        spans.reserve(static_cast<size_t>(m_count));
        for (int i = 0; i < m_count; ++i) {
            const gePoint2& a = m_entries[i].start;
            const gePoint2& b = m_entries[i + 1 < m_count ? i + 1 : 0].start;
            const gePoint3 start(a.x, a.y, 0.0), end(b.x, b.y, 0.0);
            if (m_entries[i].raster)
                spans.push_back(
                    std::make_unique<krRasterSpan>(start, end, kdSpan::TypeLine, const_cast<krRasterBlock*>(this)));
            else
                spans.push_back(std::make_unique<kdLineSpan>(start, end, kdSpan::TypeLine));
        }
        // The lines join exactly: only memory running out refuses them.
        if (!made->contour->AppendSpans(spans))
            throw std::bad_alloc();
        made->spans.assign(made->contour->GetSpanList().begin(), made->contour->GetSpanList().end());
        m_contour = std::move(made);
    }
    return *m_contour->contour;
}

kdSpan* krRasterBlock::SpanAt(int i) const
{
    if (krRasterSpan* raster = m_entries[i].raster)
        return raster;
    GetContour();
    return m_contour->spans[static_cast<size_t>(i)];
}

void krRasterBlock::MakeRasterSpans()
{
    kdContour& contour = *m_contour->contour;
    std::vector<Entry>& entries = m_contour->entries;
    std::vector<kdSpan*>& spans = m_contour->spans;
    entries.clear();
    spans.clear();
    m_uncut = 0;
    entries.reserve(static_cast<size_t>(contour.GetSpanCount()));
    spans.reserve(static_cast<size_t>(contour.GetSpanCount()));
    for (kdContour::Position at = contour.HeadPosition(); at != contour.NoPosition(); ++at) {
        const kdSpan* span = *at;
        krRasterSpan* raster = nullptr;
        if (span->IsStraight() && IsRasterSpan(*m_strip, span->GetStart(), span->GetEnd())) {
            auto made = std::make_unique<krRasterSpan>(span->GetStart(), span->GetEnd(), span->GetTypeCode(), this);
            raster = made.get();
            std::unique_ptr<kdSpan> old = contour.ReplaceSpanAt(at, std::move(made));
            ++m_uncut;
        }
        entries.push_back({gePoint2((*at)->GetStart().x, (*at)->GetStart().y), raster, nullptr});
        spans.push_back(*at);
    }
    m_entries = entries.data();
    m_count = static_cast<int>(entries.size());
}

int krRasterBlock::IndexOf(const krRasterSpan* span) const
{
    if (!span)
        return -1;
    for (int i = 0; i < m_count; ++i)
        if (m_entries[i].raster == span)
            return i;
    return -1;
}

void krRasterBlock::MarkCut(krRasterSpan* span)
{
    for (krRasterSpan* s : {span, span->partner}) {
        if (s && !s->cut) {
            s->cut = true;
            if (s->block)
                --s->block->m_uncut;
        }
    }
}

// -- krRasterPathBuilder.

struct krRasterPathBuilder::Storage {
    // Each block with its entries and the raster spans they name, one after another: the walk
    // goes from block to block in its own order, and what it reads of one block is then together.
    Runs<std::byte> bytes;
    std::vector<krRasterBlock*> blocks; // in the order made

    // A block made in place before its entries and raster spans.
    template <class... Args> krRasterBlock* MakeBlock(size_t entries, size_t rasters, Args&&... args)
    {
        static_assert(sizeof(krRasterBlock) % alignof(krRasterSpan) == 0 &&
                      sizeof(krRasterBlock::Entry) % alignof(krRasterSpan) == 0);
        std::byte* at =
            bytes.Take(sizeof(krRasterBlock) + entries * sizeof(krRasterBlock::Entry) + rasters * sizeof(krRasterSpan));
        blocks.push_back(nullptr); // first, so that a block made is never lost
        blocks.back() = ::new (at) krRasterBlock(std::forward<Args>(args)...);
        return blocks.back();
    }
    static krRasterBlock::Entry* EntriesOf(krRasterBlock* block)
    {
        return reinterpret_cast<krRasterBlock::Entry*>(reinterpret_cast<std::byte*>(block) + sizeof(krRasterBlock));
    }
    static krRasterSpan* RastersOf(krRasterBlock* block, size_t entries)
    {
        return reinterpret_cast<krRasterSpan*>(EntriesOf(block) + entries);
    }

    void Clear()
    {
        for (krRasterBlock* block : blocks) {
            if (!block)
                continue;
            if (!block->m_owned) // its raster spans are the ones in place after it
                for (int i = 0; i < block->m_count; ++i)
                    if (krRasterSpan* raster = block->m_entries[i].raster)
                        raster->~krRasterSpan();
            block->~krRasterBlock();
        }
        blocks.clear();
        bytes.Clear();
    }
};

krRasterPathBuilder::krRasterPathBuilder(kdContourGroup* region, bool owning, double tolerance)
    : m_region(region), m_owning(owning), m_tolerance(tolerance), m_storage(std::make_unique<Storage>())
{
    if (m_region)
        m_region->GetBounds(m_bounds);
}

krRasterPathBuilder::~krRasterPathBuilder()
{
    ClearLines();
    if (m_owning)
        delete m_region;
}

void krRasterPathBuilder::ClearLines()
{
    m_lines.clear();
    m_storage->Clear();
}

krRasterLineData* krRasterPathBuilder::FindStrip(const gePoint2& point) const
{
    if (point.isUnset() || m_lines.empty())
        return nullptr;
    // Only the strips about the point's offset along the normal can hold it; they are tried in
    // list order, so the first that holds it wins as over the whole list.
    const krRasterLineData& first = *m_lines.front();
    const double t =
        ((point.x - first.origin.x) * first.normal.x + (point.y - first.origin.y) * first.normal.y) / first.width;
    if (!std::isfinite(t))
        return nullptr;
    const double nearest = std::floor(t + 0.5);
    const double count = static_cast<double>(m_lines.size());
    for (double k = nearest - 1.0; k <= nearest + 1.0; k += 1.0) {
        if (k < 0.0 || k >= count)
            continue;
        krRasterLineData* line = m_lines[static_cast<size_t>(k)].get();
        if (RightOf(*line->edgeA, point) != RightOf(*line->edgeB, point))
            return line;
    }
    return nullptr;
}

void krRasterPathBuilder::AddBlock(std::unique_ptr<kdContour> piece)
{
    double area = 0.0;
    gePoint2 centroid;
    AreaAndCentroid(*piece, area, centroid);
    krRasterLineData* line = FindStrip(centroid);
    if (!line)
        return;
    if ((area < 0.0) != line->reversed)
        piece->Reverse();
    const kdSpan* lowest = nullptr;
    for (const kdSpan* span : piece->GetSpanList()) {
        if (!lowest || span->GetStart().y < lowest->GetStart().y ||
            (span->GetStart().y == lowest->GetStart().y && span->GetStart().x < lowest->GetStart().x))
            lowest = span;
    }
    if (lowest)
        piece->SetStartSpan(lowest);
    krRasterBlock* block = m_storage->MakeBlock(0, 0, std::move(piece), line);
    block->MakeRasterSpans();
    InsertBlock(block, centroid);
}

bool krRasterPathBuilder::AddBlockFromVertices(const gpcVertexList& piece)
{
    // Area and centroid summed over the lines in the order of the piece's contour, as AddBlock
    // sums them.
    const PieceSums sums = SumPiece(piece);
    const double a = sums.a, sx = sums.sx, sy = sums.sy;
    if (a == 0.0)
        return false;
    const gePoint2 centroid(sx / (3.0 * a), sy / (3.0 * a));
    if (krRasterLineData* line = FindStrip(centroid))
        MakeBlockFromVertices(piece, a, centroid, line);
    // else no strip holds it, as AddBlock drops it
    return true;
}

void krRasterPathBuilder::MakeBlockFromVertices(const gpcVertexList& piece, double doubledArea,
                                                const gePoint2& centroid, krRasterLineData* line)
{
    const int n = piece.numVertices;
    const gpcVertex* v = piece.vertex;
    const double area = doubledArea / 2.0;
    // The contour's span k starts at vertex k, or once turned at vertex n - k (0 for k = 0); it
    // starts at the lowest start, the first met in that order of those equally low.
    const bool turn = (area < 0.0) != line->reversed;
    auto vertexAt = [n, turn](int k) { return turn && k > 0 ? n - k : k; };
    int first = 0;
    for (int k = 1; k < n; ++k) {
        const gpcVertex& p = v[vertexAt(k)];
        const gpcVertex& lowest = v[vertexAt(first)];
        if (p.y < lowest.y || (p.y == lowest.y && p.x < lowest.x))
            first = k;
    }
    // Which spans are raster spans first, for the room to make them in after the entries.
    m_onEdge.resize(static_cast<size_t>(n));
    size_t rasters = 0;
    for (int k = 0; k < n; ++k) {
        const int at = first + k < n ? first + k : first + k - n;
        const int next = at + 1 < n ? at + 1 : 0;
        m_onEdge[static_cast<size_t>(k)] = IsRasterSpan(*line, At0(v[vertexAt(at)]), At0(v[vertexAt(next)]));
        rasters += m_onEdge[static_cast<size_t>(k)];
    }
    krRasterBlock* block = m_storage->MakeBlock(static_cast<size_t>(n), rasters, line, nullptr, 0, m_tolerance);
    krRasterBlock::Entry* entries = Storage::EntriesOf(block);
    krRasterSpan* raster = Storage::RastersOf(block, static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const int at = first + k < n ? first + k : first + k - n;
        const int next = at + 1 < n ? at + 1 : 0;
        const gpcVertex& a = v[vertexAt(at)];
        entries[k] = {gePoint2(a.x, a.y), nullptr, nullptr};
        if (m_onEdge[static_cast<size_t>(k)]) {
            entries[k].raster = ::new (raster++) krRasterSpan(At0(a), At0(v[vertexAt(next)]), kdSpan::TypeLine, block);
            ++block->m_uncut;
        }
    }
    block->m_entries = entries;
    block->m_count = n;
    InsertBlock(block, centroid);
}

void krRasterPathBuilder::InsertBlock(krRasterBlock* block, const gePoint2& centroid)
{
    krRasterLineData* line = block->m_strip;
    // Neither turning nor restarting the contour moves its centroid.
    block->m_distance = DistanceSquared(centroid, line->origin);
    auto before = std::upper_bound(line->blocks.begin(), line->blocks.end(), block->m_distance,
                                   [](double d, const krRasterBlock* other) { return other->m_distance > d; });
    line->blocks.insert(before, block);
}

bool krRasterPathBuilder::ContoursOfPieces(const gpcPolygon& pieces,
                                           std::vector<std::unique_ptr<kdContour>>& contours) const
{
    contours.clear();
    contours.resize(static_cast<size_t>(pieces.numContours));
    for (int c = 0; c < pieces.numContours; ++c) {
        const gpcVertexList& piece = pieces.contour[c];
        // A tolerance whose square is 0 would refuse even lines that join exactly.
        if (JoinsExactly(piece) && m_tolerance * m_tolerance > 0.0)
            continue;
        contours[static_cast<size_t>(c)] = ContourOfLines(piece, m_tolerance);
        if (!contours[static_cast<size_t>(c)])
            return false;
    }
    return true;
}

void krRasterPathBuilder::AddPieces(const gpcPolygon& pieces, std::vector<std::unique_ptr<kdContour>>& contours)
{
    for (int c = 0; c < pieces.numContours; ++c) {
        std::unique_ptr<kdContour>& contour = contours[static_cast<size_t>(c)];
        if (!contour) {
            if (AddBlockFromVertices(pieces.contour[c]))
                continue;
            contour = ContourOfLines(pieces.contour[c], m_tolerance); // never refused: its lines join
        }
        if (contour && !contour->IsEmpty()) // an empty one was never a piece
            AddBlock(std::move(contour));
    }
}

void krRasterPathBuilder::LinkStrips()
{
    // Each span of a strip against the raster spans of the strip before whose start lies within
    // reach, found by their start x; the matches are then taken in the strips' own order, so that
    // a later match replaces an earlier one as in a pass over every pair. A strip's spans are
    // gathered once, with their ends, and serve again as the candidates of the next strip.
    struct Candidate {
        gePoint2 start, end;
        size_t order;
        krRasterSpan* span;
        krRasterBlock* block;
        krRasterBlock::Entry* entry;
    };
    std::vector<Candidate> previous, current, matches;
    const double reach = std::sqrt(kSameEnd);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        current.clear();
        for (krRasterBlock* block : m_lines[i]->blocks)
            for (int at = 0; at < block->SpanCount(); ++at)
                if (krRasterSpan* span = block->RasterAt(at))
                    current.push_back({gePoint2(span->GetStart().x, span->GetStart().y),
                                       gePoint2(span->GetEnd().x, span->GetEnd().y), current.size(), span, block,
                                       &block->m_entries[at]});
        for (const Candidate& span : current) {
            if (previous.empty())
                break;
            matches.clear();
            auto from = std::lower_bound(previous.begin(), previous.end(), span.start.x - reach,
                                         [](const Candidate& c, double x) { return c.start.x < x; });
            for (auto it = from; it != previous.end() && it->start.x <= span.start.x + reach; ++it)
                if (DistanceSquared(span.start, it->start) < kSameEnd && DistanceSquared(span.end, it->end) < kSameEnd)
                    matches.push_back(*it);
            std::sort(matches.begin(), matches.end(),
                      [](const Candidate& a, const Candidate& b) { return a.order < b.order; });
            for (const Candidate& match : matches) {
                span.span->partner = match.span;
                span.entry->across = match.block;
                match.span->partner = span.span;
                match.entry->across = span.block;
            }
        }
        std::sort(current.begin(), current.end(),
                  [](const Candidate& a, const Candidate& b) { return a.start.x < b.start.x; });
        std::swap(previous, current);
    }
}

void krRasterPathBuilder::Walk(krRasterBlock* block, krRasterSpan* p, kdContour& path)
{
    PathSpans spans(path, m_spans);
    while (block) {
        const int count = block->SpanCount();
        // The next uncut raster span after p, wrapping; from none, from the first span on.
        const int from = p ? block->IndexOf(p) : -1;
        int qi = -1;
        // from + k runs from 0 to below 2 x count: one subtraction wraps it, no division.
        for (int k = 1; k <= count && block->UncutCount() > 0; ++k) {
            const int i = from + k < count ? from + k : from + k - count;
            if (block->RasterAt(i) && !block->RasterAt(i)->cut) {
                qi = i;
                break;
            }
        }
        if (qi < 0)
            return;
        krRasterSpan* q = block->RasterAt(qi);
        int pi = from;
        if (!p) {
            krRasterBlock::MarkCut(q);
            if (!spans.Append(*q))
                return;
            int si = -1;
            for (int i = 0; i < count && block->UncutCount() > 0; ++i) {
                if (block->RasterAt(i) && !block->RasterAt(i)->cut) {
                    si = i;
                    break;
                }
            }
            if (si < 0) {
                if (!q->partner)
                    return;
                p = q->partner;
                block = p->block;
                continue;
            }
            pi = qi;
            qi = si;
            q = block->RasterAt(qi);
        }
        // The block the walk goes on to is far off in memory: it is fetched while this one's
        // spans are appended.
        if (const krRasterBlock* next = block->m_entries[qi].across) {
            const char* at = reinterpret_cast<const char*>(next);
            for (int line = 0; line < 8; ++line)
                __builtin_prefetch(at + 64 * line); // the block, its entries and raster spans, mostly
            __builtin_prefetch(q->partner);
        }
        // Along the boundary from p to q; raster spans already cut on the way are cut again.
        const krRasterBlock::Entry* entries = block->m_entries;
        for (int i = pi + 1 < count ? pi + 1 : 0;; i = i + 1 < count ? i + 1 : 0) {
            const int next = i + 1 < count ? i + 1 : 0;
            if (!(block->m_owned ? spans.Append(*block->m_contour->spans[static_cast<size_t>(i)])
                                 : spans.AppendLine(entries[i].start, entries[next].start, entries[i].raster)))
                return;
            if (i == qi)
                break;
        }
        krRasterBlock::MarkCut(q);
        if (!q->partner)
            return;
        p = q->partner;
        block = p->block;
    }
}

struct krRasterPathBuilder::StripPieces {
    // A piece of a strip the sweep is sure of, with its doubled area, its centroid and its strip
    // as AddBlockFromVertices would find them.
    struct Swept {
        gpcVertexList piece;
        double doubledArea;
        gePoint2 centroid;
        krRasterLineData* line;
    };
    krRasterSweep sweep; // reused from one set of strips to the next: the region is the same
    std::vector<Swept> swept;
    gpcPolygonPtr clipped; // the clipper's pieces of the others
    std::vector<std::unique_ptr<kdContour>> clippedContours;
};

bool krRasterPathBuilder::SweptStripIsSure(const krRasterSweep& sweep, size_t strip, const krRasterLineData& line)
{
    // The sums of AddBlockFromVertices, with bounds on their rounding that hold whatever vertex
    // they start from and whichever way round they go.
    constexpr double kUnit = 2.3e-16; // a little over the unit roundoff
    m_placed.clear();
    m_sums.clear();
    for (size_t k = 0; k < sweep.PieceCount(strip); ++k) {
        const gpcVertexList piece = sweep.Piece(strip, k);
        if (!JoinsExactly(piece))
            return false;
        const int n = piece.numVertices;
        const PieceSums sums = SumPiece(piece);
        const double a = sums.a, sx = sums.sx, sy = sums.sy;
        const double sizeA = sums.sizeA, sizeX = sums.sizeX, sizeY = sums.sizeY;
        const double errA = (n + 3) * kUnit * sizeA;
        if (!(std::fabs(a) > 4.0 * errA))
            return false;
        const gePoint2 centroid(sx / (3.0 * a), sy / (3.0 * a));
        const double below = 3.0 * (std::fabs(a) - errA);
        const double errX = ((n + 5) * kUnit * sizeX + std::fabs(centroid.x) * 3.0 * errA) / below +
                            2.0 * kUnit * std::fabs(centroid.x);
        const double errY = ((n + 5) * kUnit * sizeY + std::fabs(centroid.y) * 3.0 * errA) / below +
                            2.0 * kUnit * std::fabs(centroid.y);
        // The length of (errX, errY), doubled; neither is near overflow, and the square root's
        // rounding is far inside the margin.
        const double err =
            2.0 * std::sqrt(errX * errX + errY * errY) + 1e-12 * (std::fabs(centroid.x) + std::fabs(centroid.y));
        if (FindStrip(centroid) != &line)
            return false;
        for (const gePoint2& edgeStart : {line.edgeAStart, line.edgeBStart}) {
            const double across =
                (centroid.x - edgeStart.x) * line.normal.x + (centroid.y - edgeStart.y) * line.normal.y;
            if (!(std::fabs(across) > 2.0 * err + 1e-9))
                return false;
        }
        m_placed.emplace_back(std::sqrt(DistanceSquared(centroid, line.origin)), err);
        m_sums.emplace_back(a, centroid);
    }
    std::sort(m_placed.begin(), m_placed.end());
    for (size_t i = 1; i < m_placed.size(); ++i)
        if (!(m_placed[i].first - m_placed[i - 1].first >
              2.0 * (m_placed[i].second + m_placed[i - 1].second) + 1e-12 * m_placed[i].first))
            return false;
    return true;
}

void krRasterPathBuilder::FindPieces(const gpcPolygon& region, const std::vector<gpcVertex>& rectangles,
                                     const std::vector<krRasterLineData*>& lines, StripPieces& pieces)
{
    pieces.swept.clear();
    pieces.clipped = nullptr;
    // Pieces that do not join exactly become contours of their own, which the sweep leaves alone.
    if (!m_useSweep || rectangles.empty() || !(m_tolerance * m_tolerance > 0.0)) {
        pieces.clipped = ClipStrips(region, rectangles);
        return;
    }
    if (!pieces.sweep.Run(region, rectangles)) {
        pieces.clipped = ClipStrips(region, rectangles);
        return;
    }
    size_t count = 0;
    for (size_t s = 0; s < lines.size(); ++s)
        count += pieces.sweep.IsLeft(s) ? 0 : pieces.sweep.PieceCount(s);
    pieces.swept.reserve(count);
    std::vector<gpcVertex> left;
    for (size_t s = 0; s < lines.size(); ++s) {
        if (!pieces.sweep.IsLeft(s) && SweptStripIsSure(pieces.sweep, s, *lines[s])) {
            for (size_t k = 0; k < pieces.sweep.PieceCount(s); ++k)
                pieces.swept.push_back({pieces.sweep.Piece(s, k), m_sums[k].first, m_sums[k].second, lines[s]});
        } else {
            left.insert(left.end(), rectangles.begin() + static_cast<std::ptrdiff_t>(5 * s),
                        rectangles.begin() + static_cast<std::ptrdiff_t>(5 * s + 5));
        }
    }
    if (left.empty())
        return;
    // Only the region's contours that reach these strips bear on their pieces: a contour wholly
    // above or below a strip encloses nothing of it. A contour of one point at the full extent,
    // which the clipper drops, keeps its scale and so its rounding.
    const double extent = pieces.sweep.Extent();
    const double margin = 1e-9 * extent;
    std::vector<gpcVertexList> reaching;
    for (int c = 0; c < region.numContours; ++c) {
        const gpcVertexList& contour = region.contour[c];
        double low = HUGE_VAL, high = -HUGE_VAL;
        for (int v = 0; v < contour.numVertices; ++v) {
            low = std::min(low, contour.vertex[v].y);
            high = std::max(high, contour.vertex[v].y);
        }
        for (size_t i = 0; i < left.size(); i += 5) {
            const double stripLow = std::min(left[i].y, left[i + 2].y), stripHigh = std::max(left[i].y, left[i + 2].y);
            if (high >= stripLow - margin && low <= stripHigh + margin) {
                reaching.push_back(contour);
                break;
            }
        }
    }
    left.insert(left.end(), 5, gpcVertex{extent, extent});
    if (reaching.empty())
        return;
    std::vector<int> holes(reaching.size(), 0);
    gpcPolygon reached;
    reached.numContours = static_cast<int>(reaching.size());
    reached.contour = reaching.data();
    reached.hole = holes.data(); // read only, as the region's own arrays
    pieces.clipped = ClipStrips(reached, left);
}

bool krRasterPathBuilder::MakeBlocks()
{
    // The clipper's polygons live on a heap of their own, released in one step once the pieces
    // are blocks.
    gpcHeap heap(1000000, 0, 40, 1000);
    gpcPolygonPtr region = m_tolerance > 0.0 ? GroupToPolygon(m_region, m_tolerance) : nullptr;
    if (!region || region->numContours == 0)
        return false;
    std::vector<gpcVertex> strips[2]; // the reversed strips, then the others
    std::vector<krRasterLineData*> lines[2];
    {
        strips[0].reserve(m_lines.size() / 2 * 5 + 5);
        strips[1].reserve(m_lines.size() / 2 * 5 + 5);
        // A strip wholly beside the region's bounds meets nothing of it; the clipper is spared it.
        const gePoint2& normal = m_lines.front()->normal;
        double low = 0.0, high = 0.0;
        const gePoint2 corners[4] = {m_bounds.min, m_bounds.max, gePoint2(m_bounds.min.x, m_bounds.max.y),
                                     gePoint2(m_bounds.max.x, m_bounds.min.y)};
        for (int i = 0; i < 4; ++i) {
            const double t = corners[i].x * normal.x + corners[i].y * normal.y;
            low = i == 0 ? t : std::min(low, t);
            high = i == 0 ? t : std::max(high, t);
        }
        for (const auto& line : m_lines) {
            const double a = line->edgeAStart.x * normal.x + line->edgeAStart.y * normal.y;
            const double b = line->edgeBStart.x * normal.x + line->edgeBStart.y * normal.y;
            if (b < low - line->width || a > high + line->width)
                continue;
            AddStripRectangle(*line, strips[line->reversed ? 0 : 1]);
            lines[line->reversed ? 0 : 1].push_back(line.get());
        }
    }
    // Each set's pieces become blocks before the next set is clipped, so that the sweep's arrays
    // serve both. A clipping with a piece that cannot be a contour gives none, as when it gave
    // nothing.
    StripPieces pieces;
    bool any = false;
    for (int set = 0; set < 2; ++set) {
        FindPieces(*region, strips[set], lines[set], pieces);
        const bool found = (!pieces.swept.empty() || (pieces.clipped && pieces.clipped->numContours > 0)) &&
                           (!pieces.clipped || ContoursOfPieces(*pieces.clipped, pieces.clippedContours));
        if (!found)
            continue;
        any = true;
        // The sweep's pieces join exactly and have an area: each is made a block straight away.
        for (const StripPieces::Swept& swept : pieces.swept)
            MakeBlockFromVertices(swept.piece, swept.doubledArea, swept.centroid, swept.line);
        if (pieces.clipped)
            AddPieces(*pieces.clipped, pieces.clippedContours);
    }
    return any;
}

std::unique_ptr<kdContourGroup> krRasterPathBuilder::CreateRasterPaths(double spacing, double angle)
{
    ClearLines();
    if (!m_region || m_region->IsEmpty() || m_bounds.isUnset())
        return nullptr;
    if (!krRasterLineData::BuildLines(m_bounds, spacing, angle, m_lines))
        return nullptr;
    try {
        if (!MakeBlocks())
            return nullptr;
        LinkStrips();

        auto paths = std::make_unique<kdContourGroup>(true);
        size_t firstLive = 0;
        for (;;) {
            krRasterBlock* start = nullptr;
            for (size_t i = firstLive; i < m_lines.size() && !start; ++i) {
                krRasterLineData& line = *m_lines[i];
                if (line.exhausted)
                    continue;
                for (krRasterBlock* block : line.blocks)
                    if (block->UncutCount() > 0) {
                        start = block;
                        break;
                    }
                if (!start)
                    line.exhausted = true;
            }
            while (firstLive < m_lines.size() && m_lines[firstLive]->exhausted)
                ++firstLive;
            if (!start)
                break;
            auto path = std::make_unique<kdContour>(m_tolerance);
            Walk(start, nullptr, *path);
            if (path->IsEmpty())
                break;
            paths->AddContour(std::move(path));
        }
        if (paths->IsEmpty())
            return nullptr;
        return paths;
    } catch (const std::exception&) {
        ShowMessage("Internal Error occured while creating raster paths", 128);
        return nullptr;
    }
}
