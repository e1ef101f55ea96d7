/*
 * Nests part outlines on copies of one sheet with no-fit polygons in integer coordinates. Nest
 * builds a Nester, whose constructor prepares the sheet region; Run then calls Prepare, which
 * gives a part either a fault or its orientations with their positions on the empty sheet. RunPass
 * places the copies in a given order on the first sheet with room, using Position to subtract the
 * no-fit areas of the parts already there, and Run repeats it with changed orders. Shape ids link
 * m_shapes, m_sheetFit and the cache m_noFits. The work is done in a frame whose start corner is
 * the lower left; Run turns the results back.
 */
#include "view2d/nest/NfpNester.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Partition_traits_2.h>
#include <CGAL/partition_2.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <list>
#include <random>
#include <unordered_map>

namespace nfp {

namespace {

using IntPoint = ClipperLib::IntPoint;
using Wide = long double; // exact for the products of coordinate differences below 2^31

// Twice the signed area of the triangle o, a, b: positive when b lies to the left of the line from
// o to a. For (0,0), (2,0), (0,3) it gives 6.
Wide Cross(const IntPoint& o, const IntPoint& a, const IntPoint& b)
{
    return Wide(a.X - o.X) * Wide(b.Y - o.Y) - Wide(a.Y - o.Y) * Wide(b.X - o.X);
}

// An empty box is written as a maximum below the minimum, so the first Add sets both corners and
// Moved leaves it alone. Boxes that merely touch count as meeting.
struct Box {
    Int minX = 0, minY = 0, maxX = -1, maxY = -1;
    bool Empty() const { return maxX < minX || maxY < minY; }
    void Add(const IntPoint& p)
    {
        if (Empty()) {
            minX = maxX = p.X;
            minY = maxY = p.Y;
            return;
        }
        minX = std::min(minX, p.X);
        maxX = std::max(maxX, p.X);
        minY = std::min(minY, p.Y);
        maxY = std::max(maxY, p.Y);
    }
    Int Width() const { return maxX - minX; }
    Int Height() const { return maxY - minY; }
    bool Meets(const Box& o) const
    {
        return !Empty() && !o.Empty() && minX <= o.maxX && o.minX <= maxX && minY <= o.maxY && o.minY <= maxY;
    }
    Box Moved(Int dx, Int dy) const { return Empty() ? *this : Box{minX + dx, minY + dy, maxX + dx, maxY + dy}; }
};

Box BoxOf(const Paths& paths)
{
    Box box;
    for (const Path& path : paths)
        for (const IntPoint& p : path)
            box.Add(p);
    return box;
}

double AreaOf(const Paths& paths)
{
    double area = 0;
    for (const Path& path : paths)
        area += ClipperLib::Area(path);
    return area;
}

Path Moved(const Path& path, Int dx, Int dy)
{
    Path moved(path);
    for (IntPoint& p : moved) {
        p.X += dx;
        p.Y += dy;
    }
    return moved;
}

bool IsConvex(const Path& path)
{
    const std::size_t n = path.size();
    for (std::size_t i = 0; i < n; ++i)
        if (Cross(path[i], path[(i + 1) % n], path[(i + 2) % n]) < 0)
            return false;
    return true;
}

// The Minkowski sum of two convex anticlockwise polygons: their edges merged by direction from
// their lowest vertices.
Path ConvexSum(const Path& a, const Path& b)
{
    auto lowest = [](const Path& p) {
        std::size_t k = 0;
        for (std::size_t i = 1; i < p.size(); ++i)
            if (p[i].Y < p[k].Y || (p[i].Y == p[k].Y && p[i].X < p[k].X))
                k = i;
        return k;
    };
    // Starting at the lowest, then leftmost vertex puts the edges of both polygons in order of
    // direction from 0 degrees up, so a single merging walk is enough. Two squares at the origin
    // with sides 2 and 3 give (0,0), (5,0), (5,5), (0,5).
    const std::size_t n = a.size(), m = b.size(), ia = lowest(a), ib = lowest(b);
    auto at = [](const Path& p, std::size_t start, std::size_t i) { return p[(start + i) % p.size()]; };
    Path sum;
    sum.reserve(n + m);
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
        const IntPoint pa = at(a, ia, i), pb = at(b, ib, j);
        sum.push_back({pa.X + pb.X, pa.Y + pb.Y});
        const IntPoint na = at(a, ia, i + 1), nb = at(b, ib, j + 1);
        const Wide cross = Wide(na.X - pa.X) * Wide(nb.Y - pb.Y) - Wide(na.Y - pa.Y) * Wide(nb.X - pb.X);
        if (j >= m || (i < n && cross > 0))
            ++i;
        else if (i >= n || cross < 0)
            ++j;
        else {
            ++i;
            ++j;
        }
    }
    return sum;
}

// The largest outer path of an offset by delta (the path itself for no offset).
Path Grown(const Path& path, Int delta)
{
    if (delta == 0)
        return path;
    // Mitred corners keep a rectangle a rectangle: 10 by 10 grown by 1 becomes 12 by 12. The limit
    // of 2 cuts off the long tips that corners sharper than 60 degrees would otherwise get.
    ClipperLib::ClipperOffset offset(2.0);
    offset.AddPath(path, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    Paths out;
    offset.Execute(out, double(delta));
    Path best;
    double bestArea = 0;
    for (Path& p : out) {
        const double area = ClipperLib::Area(p);
        if (area > bestArea) {
            bestArea = area;
            best = std::move(p);
        }
    }
    return best;
}

// Whether outer holds inner, up to slivers of Clipper's rounding along the edges.
bool Holds(const Path& outer, const Path& inner)
{
    ClipperLib::Clipper clipper;
    clipper.AddPath(inner, ClipperLib::ptSubject, true);
    clipper.AddPath(outer, ClipperLib::ptClip, true);
    Paths left;
    clipper.Execute(ClipperLib::ctDifference, left, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    double perimeter = 0;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const IntPoint &p = inner[i], &q = inner[(i + 1) % inner.size()];
        perimeter += std::hypot(double(q.X - p.X), double(q.Y - p.Y));
    }
    // What sticks out may cover as much as a one-unit strip along the whole outline: for a square
    // of side 100 that is 400 square units.
    return std::fabs(AreaOf(left)) <= perimeter;
}

// Orientations of the frame in which the start corner is the lower left one and rows run along X.
struct Frame {
    // Apply flips first and swaps last, so Back has to swap first. With flipX and swap, (3,5)
    // becomes (-3,5) and then (5,-3); Back turns it into (-3,5) and then (3,5).
    bool flipX = false, flipY = false, swap = false;
    IntPoint Apply(double x, double y) const
    {
        if (flipX)
            x = -x;
        if (flipY)
            y = -y;
        if (swap)
            std::swap(x, y);
        return {Int(std::llround(x)), Int(std::llround(y))};
    }
    void Back(Int& x, Int& y) const
    {
        if (swap)
            std::swap(x, y);
        if (flipY)
            y = -y;
        if (flipX)
            x = -x;
    }
};

Frame FrameOf(int corner, bool alongY)
{
    Frame frame;
    frame.flipX = corner == 2 || corner == 3;
    frame.flipY = corner == 3 || corner == 4;
    frame.swap = alongY;
    return frame;
}

// One orientation of one part, in the frame, grown by half the distance.
struct Shape {
    int part = 0;
    double angle = 0;
    bool mirrored = false;
    Path outer;         // grown, anticlockwise
    Paths pieces;       // convex pieces of outer
    Paths reflected;    // the pieces turned through 180 degrees
    Box box;            // of outer
    Paths free;         // inside the holes, where other grown parts may go
    Box freeBox;        // of free
    double area = 0;    // of outer
    // Also the index into m_sheetFit and one half of the key in m_noFits.
    std::size_t id = 0; // among all shapes
};

std::vector<double> AnglesOf(double step)
{
    std::vector<double> angles{0.0};
    if (!(step > 0) || step >= 360)
        return angles;
    // A step of 100 gives 0, 100, 200 and 300. The small margin keeps out a last multiple that
    // rounding leaves just short of 360, which would repeat angle 0.
    for (int k = 1; k * step < 360.0 - 1e-9; ++k)
        angles.push_back(k * step);
    return angles;
}

// cos and sin, exact at the multiples of 90 degrees.
void Turn(double degrees, double& c, double& s)
{
    const double quarter = degrees / 90.0;
    if (std::fabs(quarter - std::round(quarter)) < 1e-12) {
        static const double cs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        const int k = ((int(std::lround(quarter)) % 4) + 4) % 4;
        c = cs[k][0];
        s = cs[k][1];
        return;
    }
    c = std::cos(degrees * M_PI / 180.0);
    s = std::sin(degrees * M_PI / 180.0);
}

// Compares areas without their sign, because the contours may run either way. The first wins a
// tie, and an empty list gives 0, so there must be at least one contour before the index is used.
std::size_t OuterIndex(const Paths& contours)
{
    std::size_t outer = 0;
    double best = -1;
    for (std::size_t i = 0; i < contours.size(); ++i) {
        const double area = std::fabs(ClipperLib::Area(contours[i]));
        if (area > best) {
            best = area;
            outer = i;
        }
    }
    return outer;
}

// The boundary of everything a part's contours enclose: its outer contour, unless another contour
// reaches out across it (then their union, or the hull of all when they fall apart); anticlockwise.
Path SolidOutline(const Paths& contours)
{
    Path outer = contours[OuterIndex(contours)];
    if (!ClipperLib::Orientation(outer))
        std::reverse(outer.begin(), outer.end());
    if (contours.size() == 1)
        return outer;
    ClipperLib::Clipper clipper;
    // With the contours all turned anticlockwise, nonzero filling makes a hole part of the solid
    // instead of cutting it out.
    for (const Path& contour : contours) {
        Path filled(contour);
        if (!ClipperLib::Orientation(filled))
            std::reverse(filled.begin(), filled.end());
        clipper.AddPath(filled, ClipperLib::ptSubject, true);
    }
    Paths all;
    clipper.Execute(ClipperLib::ctUnion, all, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    Paths outers;
    for (Path& path : all)
        if (ClipperLib::Orientation(path))
            outers.push_back(std::move(path));
    if (outers.size() == 1)
        return outers.front();
    Path points;
    for (const Path& contour : contours)
        points.insert(points.end(), contour.begin(), contour.end());
    return ConvexHull(std::move(points));
}

// A part's outline grown by half, simplified by the tolerance where that keeps it around the
// exact growth.
Path GrownOutline(const Path& outer, Int half, Int tolerance)
{
    const Path exact = Grown(outer, half);
    if (tolerance <= 0 || exact.size() < 8)
        return exact;
    // Tries the cleaned exact growth first, then a growth larger by the tolerance, which leaves
    // room to remove vertices without cutting into the exact outline. If neither holds the exact
    // one, that is used unsimplified.
    for (Int extra : {Int(0), tolerance}) {
        Path simple = extra == 0 ? exact : Grown(outer, half + extra);
        ClipperLib::CleanPolygon(simple, double(tolerance));
        if (simple.size() >= 3 && Holds(simple, exact))
            return simple;
    }
    return exact;
}

Shape MakeShape(const Paths& raw, const Frame& frame, double angle, bool mirrored, const Settings& settings)
{
    Shape shape;
    shape.angle = angle;
    shape.mirrored = mirrored;
    double c = 1, s = 0;
    Turn(angle, c, s);
    Paths turned(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i)
        for (const IntPoint& p : raw[i]) {
            // The part is mirrored across its own Y axis first, then turned, and only then brought
            // into the frame, so angle and mirrored keep their meaning outside the frame.
            // Coordinates are rounded once, at the end.
            const double x = mirrored ? -double(p.X) : double(p.X), y = double(p.Y);
            turned[i].push_back(frame.Apply(x * c - y * s, x * s + y * c));
        }
    Path outer = SolidOutline(turned);
    // Rounded up, so that two grown outlines that touch keep at least the full distance: a
    // distance of 5 gives 3 on each side, 6 together.
    const Int half = (settings.distance + 1) / 2;
    shape.outer = GrownOutline(outer, half, settings.tolerance);
    if (shape.outer.size() < 3)
        return shape;
    shape.pieces = ConvexPieces(shape.outer);
    // The sum of a piece of one shape and a reflected piece of another is the set of shifts at
    // which the two overlap. Half a turn keeps the pieces anticlockwise, as ConvexSum needs.
    for (const Path& piece : shape.pieces) {
        Path r(piece);
        for (IntPoint& p : r) {
            p.X = -p.X;
            p.Y = -p.Y;
        }
        shape.reflected.push_back(std::move(r));
    }
    shape.box = BoxOf({shape.outer});
    shape.area = ClipperLib::Area(shape.outer);

    if (settings.partInPart && turned.size() > 1) {
        // The holes: the outer contour less the material, each contour bounding it by parity.
        ClipperLib::Clipper clipper;
        clipper.AddPath(outer, ClipperLib::ptSubject, true);
        clipper.AddPaths(turned, ClipperLib::ptClip, true);
        Paths holes;
        clipper.Execute(ClipperLib::ctDifference, holes, ClipperLib::pftNonZero, ClipperLib::pftEvenOdd);
        // The hole shrinks by half the distance because the guest's grown outline brings the other
        // half. A hole 100 wide with distance 10 leaves 90 for the grown guest.
        if (half > 0 && !holes.empty()) {
            ClipperLib::ClipperOffset offset(2.0);
            offset.AddPaths(holes, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
            offset.Execute(shape.free, -double(half));
        } else {
            shape.free = holes;
        }
        shape.freeBox = BoxOf(shape.free);
    }
    return shape;
}

// Clipper's offsets round each point to the unit: a part that fits exactly may come out a few
// units larger than its room.
constexpr Int kSlack = 4;

// A quick test by size alone; passing it does not mean that the thing fits. A room 100 wide admits
// a thing 104 wide but not 105.
bool Holds(const Box& room, const Box& thing)
{
    return !room.Empty() && room.Width() + kSlack >= thing.Width() && room.Height() + kSlack >= thing.Height();
}

bool IsBox(const Paths& region)
{
    if (region.size() != 1 || region[0].size() != 4)
        return false;
    const Path& p = region[0];
    for (std::size_t i = 0; i < 4; ++i) {
        const IntPoint &a = p[i], &b = p[(i + 1) % 4];
        if (a.X != b.X && a.Y != b.Y)
            return false;
    }
    return true;
}

// The positions of the shape's origin that keep it inside the region: its first vertex inside, and
// none of the region's edges meeting it.
Paths InnerFit(const Paths& region, const Box& regionBox, const Shape& shape)
{
    if (!Holds(regionBox, shape.box) || shape.pieces.empty())
        return {};
    if (IsBox(region)) {
        // The limits come straight from the boxes. A shape larger than the room by the slack would
        // put right before left, so max folds the range to one position: a room from 0 to 100 and
        // a box from 0 to 102 give left 0 and right 0.
        const Int left = regionBox.minX - shape.box.minX, bottom = regionBox.minY - shape.box.minY;
        const Int right = std::max(left, regionBox.maxX - shape.box.maxX);
        const Int top = std::max(bottom, regionBox.maxY - shape.box.maxY);
        if (left == right || bottom == top) // a line of positions: widen it by the unit it is rounded to
            return {{{left, bottom}, {right + 1, bottom}, {right + 1, top + 1}, {left, top + 1}}};
        return {{{left, bottom}, {right, bottom}, {right, top}, {left, top}}};
    }
    // The shape hangs together, so one vertex inside and no edge crossed put the whole of it
    // inside. Moving the region by minus this vertex gives the origins that bring the vertex
    // inside.
    const IntPoint v = shape.outer.front();
    Paths inside;
    for (const Path& path : region)
        inside.push_back(Moved(path, -v.X, -v.Y));
    Paths blocked;
    for (const Path& path : region)
        for (std::size_t i = 0; i < path.size(); ++i) {
            const IntPoint &p = path[i], &q = path[(i + 1) % path.size()];
            for (const Path& piece : shape.reflected) {
                // The hull of the reflected piece at both ends of the edge is the area it sweeps
                // along it: the origins at which the piece would meet this edge. That holds
                // because the piece is convex.
                Path points;
                points.reserve(2 * piece.size());
                for (const IntPoint& r : piece) {
                    points.push_back({p.X + r.X, p.Y + r.Y});
                    points.push_back({q.X + r.X, q.Y + r.Y});
                }
                blocked.push_back(ConvexHull(std::move(points)));
            }
        }
    ClipperLib::Clipper clipper;
    clipper.AddPaths(inside, ClipperLib::ptSubject, true);
    clipper.AddPaths(blocked, ClipperLib::ptClip, true);
    Paths fit;
    clipper.Execute(ClipperLib::ctDifference, fit, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return fit;
}

struct NoFit {
    Paths paths;
    Box box;
};

// Where b's origin may not go while a stays at the origin: the sums of their pieces, less the
// positions inside a's holes.
NoFit MakeNoFit(const Shape& a, const Shape& b, bool partInPart)
{
    NoFit nofit;
    // Three pieces against four give twelve sums, left overlapping. Nonzero filling in the later
    // difference joins them, so no union is needed here.
    for (const Path& pa : a.pieces)
        for (const Path& pb : b.reflected)
            nofit.paths.push_back(ConvexSum(pa, pb));
    if (partInPart && !a.free.empty() && Holds(a.freeBox, b.box)) {
        const Paths inside = InnerFit(a.free, a.freeBox, b);
        if (!inside.empty()) {
            ClipperLib::Clipper clipper;
            clipper.AddPaths(nofit.paths, ClipperLib::ptSubject, true);
            clipper.AddPaths(inside, ClipperLib::ptClip, true);
            Paths out;
            clipper.Execute(ClipperLib::ctDifference, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
            // Clipper returns the spared positions as clockwise paths. Under nonzero filling they
            // cancel just this pair's outline, so another placed part that covers the same spot
            // still blocks it.
            nofit.paths = std::move(out);
        }
    }
    nofit.box = BoxOf(nofit.paths);
    return nofit;
}

struct PlacedShape {
    const Shape* shape = nullptr;
    Int x = 0, y = 0;
};

struct SheetState {
    std::vector<PlacedShape> placed;
    std::vector<int> full; // part types a copy of which found no room here
};

struct Layout {
    std::vector<std::pair<int, PlacedShape>> placed; // sheet, placement
    int sheets = 0;
    Int extent = 0; // of the last sheet, along the fill's second axis
    bool Better(const Layout& o) const { return sheets < o.sheets || (sheets == o.sheets && extent < o.extent); }
};

class Nester {
public:
    // The parts are kept by reference and must outlive the nester, while the settings are copied.
    Nester(const std::vector<PartInput>& parts, const SheetInput& sheet, const Settings& settings)
        : m_parts(parts), m_settings(settings), m_frame(FrameOf(sheet.corner, sheet.alongY))
    {
        Paths region;
        for (const Path& path : sheet.region) {
            Path p;
            for (const IntPoint& q : path)
                p.push_back(m_frame.Apply(double(q.X), double(q.Y)));
            region.push_back(std::move(p));
        }
        ClipperLib::Clipper clipper;
        clipper.AddPaths(region, ClipperLib::ptSubject, true);
        // Even-odd filling takes a contour inside another as a hole whichever way it runs; the
        // result has outer paths anticlockwise and holes clockwise, which suits the nonzero
        // filling in InnerFit.
        clipper.Execute(ClipperLib::ctUnion, m_region, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
        if (sheet.borderGap > 0) {
            ClipperLib::ClipperOffset offset(2.0);
            offset.AddPaths(m_region, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
            Paths shrunk;
            // A negative offset pulls the outer edge in and widens the holes. As InnerFit keeps
            // grown outlines inside this region, half the part distance adds to the gap: a gap of
            // 10 and a distance of 6 leave about 13.
            offset.Execute(shrunk, -double(sheet.borderGap));
            m_region = std::move(shrunk);
        }
        ClipperLib::CleanPolygons(m_region, 1.415);
        m_regionBox = BoxOf(m_region);
        m_faults.assign(parts.size(), Fault::None);
        m_shapes.resize(parts.size());
    }

    Result Run(const std::function<bool(double)>& progress);

private:
    void Prepare();
    const NoFit& NoFitOf(const Shape& a, const Shape& b);
    bool Position(const Shape& shape, const SheetState& sheet, IntPoint& at, double& score);
    bool RunPass(const std::vector<int>& order, Layout& layout, const std::function<bool()>& placed);

    const std::vector<PartInput>& m_parts;
    Settings m_settings;
    Frame m_frame;
    Paths m_region;
    Box m_regionBox;
    std::vector<Fault> m_faults;
    std::vector<std::vector<Shape>> m_shapes; // per part, its orientations
    std::vector<Paths> m_sheetFit;            // per shape id
    std::unordered_map<std::uint64_t, NoFit> m_noFits;
};

void Nester::Prepare()
{
    std::size_t id = 0;
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        const PartInput& part = m_parts[i];
        Paths contours;
        for (const Path& path : part.contours) {
            Path clean(path);
            ClipperLib::CleanPolygon(clean, 1.415);
            if (clean.size() >= 3)
                contours.push_back(std::move(clean));
        }
        if (std::any_of(contours.begin(), contours.end(), [](const Path& p) { return CrossesItself(p); })) {
            m_faults[i] = Fault::CrossesItself;
            continue;
        }
        // The least area scales with the sheet: with a longer side of 10,000,000 units, a part
        // whose largest contour is under 100 square units counts as having none.
        const double extent = std::max<double>(1.0, std::max(m_regionBox.Width(), m_regionBox.Height()));
        if (contours.empty() || std::fabs(ClipperLib::Area(contours[OuterIndex(contours)])) < 1e-12 * extent * extent) {
            m_faults[i] = Fault::NoArea;
            continue;
        }
        bool fits = false;
        for (int mirror = 0; mirror <= (part.mirror ? 1 : 0); ++mirror)
            for (double angle : AnglesOf(part.rotationStep)) {
                Shape shape = MakeShape(contours, m_frame, angle, mirror != 0, m_settings);
                if (shape.pieces.empty())
                    continue;
                shape.part = int(i);
                // The id is taken only after the skip above, so that it equals the index at which
                // m_sheetFit receives this shape's positions.
                shape.id = id++;
                Paths fit = InnerFit(m_region, m_regionBox, shape);
                fits = fits || !fit.empty();
                m_sheetFit.push_back(std::move(fit));
                m_shapes[i].push_back(std::move(shape));
            }
        if (!fits)
            m_faults[i] = Fault::FitsNoSheet;
    }
}

const NoFit& Nester::NoFitOf(const Shape& a, const Shape& b)
{
    // The order matters: a lies still and b moves, so the pair (a, b) has another entry than (b,
    // a). Both ids must stay below 2 to the 32nd.
    const std::uint64_t key = (std::uint64_t(a.id) << 32) | std::uint64_t(b.id);
    auto found = m_noFits.find(key);
    if (found != m_noFits.end())
        return found->second;
    // Clearing ends the references returned earlier, so a caller has to be done with one before it
    // asks for the next.
    if (m_noFits.size() > 50000) // some tens of megabytes
        m_noFits.clear();
    return m_noFits.emplace(key, MakeNoFit(a, b, m_settings.partInPart)).first->second;
}

// The position nearest the start corner: the lowest far edge, then the leftmost.
bool Nester::Position(const Shape& shape, const SheetState& sheet, IntPoint& at, double& score)
{
    const Paths& fit = m_sheetFit[shape.id];
    if (fit.empty())
        return false;
    const Box fitBox = BoxOf(fit);
    Paths blocked;
    for (const PlacedShape& placed : sheet.placed) {
        const NoFit& nofit = NoFitOf(*placed.shape, shape);
        if (!nofit.box.Moved(placed.x, placed.y).Meets(fitBox))
            continue;
        for (const Path& path : nofit.paths)
            blocked.push_back(Moved(path, placed.x, placed.y));
    }
    Paths room;
    if (blocked.empty()) {
        room = fit;
    } else {
        ClipperLib::Clipper clipper;
        clipper.AddPaths(fit, ClipperLib::ptSubject, true);
        clipper.AddPaths(blocked, ClipperLib::ptClip, true);
        clipper.Execute(ClipperLib::ctDifference, room, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    }
    bool found = false;
    for (const Path& path : room) {
        if (path.size() < 3)
            continue;
        for (const IntPoint& p : path) {
            // The score adds a tenth of the right edge to the upper edge, so a lower place may
            // lose to one much further left: upper 50 and right 200 score 70, upper 60 and right
            // 80 score 68 and win. Being linear, it is least at a vertex, so testing the vertices
            // is enough.
            const double s = double(p.Y + shape.box.maxY) + 0.1 * double(p.X + shape.box.maxX);
            if (!found || s < score) {
                found = true;
                score = s;
                at = p;
            }
        }
    }
    return found;
}

bool Nester::RunPass(const std::vector<int>& order, Layout& layout, const std::function<bool()>& placedOne)
{
    std::vector<SheetState> sheets;
    layout = {};
    for (int part : order) {
        bool done = false;
        // First fit: the sheets are tried in the order they were opened, and s reaching their
        // number opens a new one. The reference below is fetched anew in each round because
        // emplace_back may move the sheets.
        for (std::size_t s = 0; s <= sheets.size() && !done; ++s) {
            if (s == sheets.size())
                sheets.emplace_back();
            SheetState& sheet = sheets[s];
            // Adding parts never frees room on a sheet, so a part type that failed here once would
            // fail again and is passed over.
            if (std::find(sheet.full.begin(), sheet.full.end(), part) != sheet.full.end())
                continue;
            const Shape* best = nullptr;
            IntPoint bestAt{};
            double bestScore = 0;
            for (const Shape& shape : m_shapes[part]) {
                IntPoint at{};
                double score = 0;
                if (Position(shape, sheet, at, score) && (!best || score < bestScore)) {
                    best = &shape;
                    bestAt = at;
                    bestScore = score;
                }
            }
            if (!best) {
                sheet.full.push_back(part);
                if (sheet.placed.empty())
                    break; // fits no empty sheet: cannot happen for a part that passed the check
                continue;
            }
            sheet.placed.push_back({best, bestAt.X, bestAt.Y});
            layout.placed.push_back({int(s), sheet.placed.back()});
            done = true;
        }
        // A sheet opened for a copy that found no place is taken away again, so the count covers
        // sheets in use.
        if (!sheets.empty() && sheets.back().placed.empty())
            sheets.pop_back();
        if (!placedOne())
            return false;
    }
    layout.sheets = int(sheets.size());
    for (const auto& [s, placed] : layout.placed)
        if (s == layout.sheets - 1)
            layout.extent = std::max(layout.extent, placed.y + placed.shape->box.maxY);
    return true;
}

Result Nester::Run(const std::function<bool(double)>& progress)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Prepare();
    Result result;
    result.faults = m_faults;

    // Largest first.
    std::vector<int> order;
    for (std::size_t i = 0; i < m_parts.size(); ++i)
        if (m_faults[i] == Fault::None && !m_shapes[i].empty())
            for (int k = 0; k < m_parts[i].quantity; ++k)
                order.push_back(int(i));
    // Parts of equal area keep their input order. Parts without shapes were left out above, which
    // is what makes front() valid.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return m_shapes[a].front().area > m_shapes[b].front().area; });
    const double total = std::max<double>(1.0, double(order.size()));
    const int passes = order.size() > 1 ? std::max(0, m_settings.improvingPasses) : 0;
    // With improving passes ahead, the first pass fills half of the progress: the 10th of 40
    // copies reports 0.125.
    const double share = passes > 0 ? 0.5 : 1.0;
    auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };

    Layout best;
    std::size_t count = 0;
    if (!RunPass(order, best, [&] { return progress(share * double(++count) / total); })) {
        result.cancelled = true;
        return result;
    }

    // Improving passes: two parts of the best order so far change places.
    std::mt19937 random(12345);
    std::vector<int> bestOrder = order;
    // The generator starts from a fixed number, so the same order brings the same swaps; the clock
    // decides how many are tried. It started before Prepare and is read between passes, so a pass
    // under way runs on unless cancelled, and a limit of 0 allows none.
    for (int pass = 0; pass < passes && seconds() < m_settings.searchSeconds; ++pass) {
        std::vector<int> trial = bestOrder;
        const int n = int(trial.size());
        std::uniform_int_distribution<int> pick(0, n - 1);
        const int i = pick(random);
        // The second part comes from the next quarter of the order, at least two places: among 40
        // copies up to 10 further on, among 5 up to 2. From the last position i and j coincide and
        // the pass is skipped.
        const int reach = std::max(2, n / 4);
        std::uniform_int_distribution<int> step(1, reach);
        const int j = std::min(n - 1, i + step(random));
        if (i == j || trial[i] == trial[j])
            continue;
        std::swap(trial[i], trial[j]);
        Layout layout;
        auto done = [&] {
            // Progress follows whichever is further on, passes or time: pass 3 of 10 with 60
            // percent of the time gone reports 0.8.
            const double time = m_settings.searchSeconds > 0 ? seconds() / m_settings.searchSeconds : 1.0;
            return progress(std::min(1.0, 0.5 + 0.5 * std::max(double(pass) / passes, time)));
        };
        if (!RunPass(trial, layout, done)) {
            result.cancelled = true;
            return result;
        }
        if (layout.Better(best)) {
            best = std::move(layout);
            bestOrder = std::move(trial);
        }
    }

    for (const auto& [s, placed] : best.placed) {
        Placement placement;
        placement.part = placed.shape->part;
        placement.sheet = s;
        placement.angle = placed.shape->angle;
        placement.mirrored = placed.shape->mirrored;
        placement.x = placed.x;
        placement.y = placed.y;
        // The origin is turned back from the frame; angle and mirrored need no such step because
        // MakeShape applied them before the frame.
        m_frame.Back(placement.x, placement.y);
        result.placements.push_back(placement);
    }
    result.sheets = best.sheets;
    if (!progress(1.0))
        result.cancelled = true;
    return result;
}

} // namespace

Path ConvexHull(Path points)
{
    // Sorted by X, the points give the lower chain from left to right and the upper chain on the
    // way back, so the hull comes out anticlockwise.
    std::sort(points.begin(), points.end(),
              [](const IntPoint& a, const IntPoint& b) { return a.X < b.X || (a.X == b.X && a.Y < b.Y); });
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 3)
        return points;
    Path hull(2 * points.size());
    std::size_t k = 0;
    for (const IntPoint& p : points) {
        // Zero counts as a turn to drop, so points in the middle of an edge go: of (0,0), (5,0),
        // (10,0) the middle one is removed.
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], p) <= 0)
            --k;
        hull[k++] = p;
    }
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    // The first point was added again at the end and is cut off; points on one line leave just
    // their two ends.
    hull.resize(k - 1);
    return hull;
}

bool CrossesItself(const Path& polygon)
{
    const std::size_t n = polygon.size();
    if (n < 4)
        return false;
    struct Edge {
        IntPoint a, b;
        Int minX, maxX;
        std::size_t index;
    };
    std::vector<Edge> edges;
    edges.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const IntPoint &a = polygon[i], &b = polygon[(i + 1) % n];
        edges.push_back({a, b, std::min(a.X, b.X), std::max(a.X, b.X), i});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& p, const Edge& q) { return p.minX < q.minX; });
    auto sign = [](Wide v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); };
    // A test by bounding box, meaningful just for a point already known to lie on the line through
    // p and q.
    auto onSegment = [](const IntPoint& p, const IntPoint& q, const IntPoint& r) {
        return std::min(p.X, q.X) <= r.X && r.X <= std::max(p.X, q.X) && std::min(p.Y, q.Y) <= r.Y &&
               r.Y <= std::max(p.Y, q.Y);
    };
    for (std::size_t i = 0; i < edges.size(); ++i)
        for (std::size_t j = i + 1; j < edges.size() && edges[j].minX <= edges[i].maxX; ++j) {
            const Edge &e = edges[i], &f = edges[j];
            const std::size_t d = e.index > f.index ? e.index - f.index : f.index - e.index;
            const bool neighbours = d == 1 || d == n - 1;
            if (std::max(e.a.Y, e.b.Y) < std::min(f.a.Y, f.b.Y) || std::max(f.a.Y, f.b.Y) < std::min(e.a.Y, e.b.Y))
                continue;
            const int d1 = sign(Cross(e.a, e.b, f.a)), d2 = sign(Cross(e.a, e.b, f.b));
            const int d3 = sign(Cross(f.a, f.b, e.a)), d4 = sign(Cross(f.a, f.b, e.b));
            if (neighbours) {
                // Neighbours share one end: they cross only when they fold back over one another.
                if (d1 == 0 && d2 == 0) {
                    const IntPoint shared = (e.b == f.a) ? e.b : e.a;
                    const IntPoint p = (e.b == f.a) ? e.a : e.b, q = (e.b == f.a) ? f.b : f.a;
                    const Wide dot =
                        Wide(p.X - shared.X) * Wide(q.X - shared.X) + Wide(p.Y - shared.Y) * Wide(q.Y - shared.Y);
                    // Points (0,0), (10,0), (4,0) give -10 times -6, which is 60: the path turns
                    // back on itself. Going straight on gives a negative product.
                    if (dot > 0)
                        return true;
                }
                continue;
            }
            if (d1 * d2 < 0 && d3 * d4 < 0)
                return true;
            // Contact counts as crossing too, so an outline that touches itself in one point is
            // rejected.
            if ((d1 == 0 && onSegment(e.a, e.b, f.a)) || (d2 == 0 && onSegment(e.a, e.b, f.b)) ||
                (d3 == 0 && onSegment(f.a, f.b, e.a)) || (d4 == 0 && onSegment(f.a, f.b, e.b)))
                return true;
        }
    return false;
}

// Falls back on the convex hull where the partition cannot be used. The hull covers the whole
// polygon, so parts may then lie further apart than needed, but the fallback does not make them
// overlap.
Paths ConvexPieces(Path polygon)
{
    ClipperLib::CleanPolygon(polygon, 1.415);
    if (polygon.size() < 3)
        return {};
    if (!ClipperLib::Orientation(polygon))
        std::reverse(polygon.begin(), polygon.end());
    if (IsConvex(polygon))
        return {polygon};
    if (CrossesItself(polygon))
        return {ConvexHull(polygon)};
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Traits = CGAL::Partition_traits_2<Kernel>;
    std::vector<Traits::Point_2> points;
    points.reserve(polygon.size());
    for (const IntPoint& p : polygon)
        points.emplace_back(double(p.X), double(p.Y));
    std::list<Traits::Polygon_2> parts;
    Paths pieces;
    try {
        CGAL::approx_convex_partition_2(points.begin(), points.end(), std::back_inserter(parts));
        double area = 0;
        for (const Traits::Polygon_2& part : parts) {
            Path piece;
            for (auto v = part.vertices_begin(); v != part.vertices_end(); ++v)
                piece.push_back(
                    {Int(std::llround(CGAL::to_double(v->x()))), Int(std::llround(CGAL::to_double(v->y())))});
            if (!ClipperLib::Orientation(piece))
                std::reverse(piece.begin(), piece.end());
            // ConvexSum is valid for convex anticlockwise pieces alone, so one bad piece discards
            // the whole partition.
            if (piece.size() < 3 || !IsConvex(piece))
                return {ConvexHull(polygon)};
            area += ClipperLib::Area(piece);
            pieces.push_back(std::move(piece));
        }
        const double whole = ClipperLib::Area(polygon);
        // Pieces that leave gaps or overlap change the total area. For a polygon of 10,000,000,000
        // square units the sum may be off by 11.
        if (std::fabs(area - whole) > 1e-9 * whole + 1)
            return {ConvexHull(polygon)};
    } catch (...) {
        return {ConvexHull(polygon)};
    }
    return pieces;
}

Result Nest(const std::vector<PartInput>& parts, const SheetInput& sheet, const Settings& settings,
            const std::function<bool(double)>& progress)
{
    Nester nester(parts, sheet, settings);
    // Without a callback the run cannot be cancelled.
    return nester.Run(progress ? progress : [](double) { return true; });
}

} // namespace nfp
