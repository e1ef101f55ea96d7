#include "view2d/nest/LibNest2dKit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <libnest2d/libnest2d.hpp>
#include <memory>
#include <string>
#include <vector>

#include "view2d/nest/NfpNester.h"

namespace {

namespace ln = libnest2d;

// Integer coordinates at a million to the job unit.
constexpr double kScale = 1e6;

ClipperLib::cInt ToInt(double value) { return static_cast<ClipperLib::cInt>(std::llround(value * kScale)); }

ln::placers::NfpPConfig<ln::PolygonImpl>::Alignment AlignmentOf(int corner)
{
    using A = ln::placers::NfpPConfig<ln::PolygonImpl>::Alignment;
    switch (corner) {
    case 1: return A::BOTTOM_LEFT;
    case 2: return A::BOTTOM_RIGHT;
    case 3: return A::TOP_RIGHT;
    case 4: return A::TOP_LEFT;
    default: return A::CENTER;
    }
}

// The angles a step allows: its multiples below 360 degrees (0 alone for 360 or no step).
std::vector<double> AnglesOf(double step)
{
    std::vector<double> angles{0.0};
    if (step <= 0 || step >= 360)
        return angles;
    for (double a = step; a < 360.0 - 1e-9; a += step)
        angles.push_back(a);
    return angles;
}

struct Bounds {
    ClipperLib::cInt left = 0, top = 0, right = 0, bottom = 0; // top the least y
};

Bounds BoundsOf(const ClipperLib::Path& path)
{
    Bounds b{path.front().X, path.front().Y, path.front().X, path.front().Y};
    for (const ClipperLib::IntPoint& p : path) {
        b.left = std::min(b.left, p.X);
        b.right = std::max(b.right, p.X);
        b.top = std::min(b.top, p.Y);
        b.bottom = std::max(b.bottom, p.Y);
    }
    return b;
}

// The convex hull, clockwise, first point repeated: the parts as libnest2d can place them. Its
// no-fit polygons on Clipper are those of convex shapes only: given a concave part it places others
// inside the part's notches, over it (an L shape and a rectangle overlapped by 2,900 mm²).
ClipperLib::Path ClockwiseHull(const ClipperLib::Path& points)
{
    ClipperLib::Path hull = nfp::ConvexHull(points);
    std::reverse(hull.begin(), hull.end());
    if (!hull.empty())
        hull.push_back(hull.front());
    return hull;
}

bool Closes(ClipperLib::Path& path)
{
    if (path.size() < 3)
        return false;
    if (path.front() != path.back())
        path.push_back(path.front());
    return path.size() >= 4;
}

ClipperLib::Path ToPath(const NestKitBase::Profile& profile)
{
    ClipperLib::Path path;
    for (const NestKitBase::Point& p : profile) {
        const ClipperLib::IntPoint q{ToInt(p.x), ToInt(p.y)};
        if (path.empty() || path.back() != q)
            path.push_back(q);
    }
    return path;
}

} // namespace

struct LibNest2dKit::State {
    bool parallel = true;
    float accuracy = 0.0f;
};

LibNest2dKit::LibNest2dKit() : m(std::make_unique<State>()) {}

LibNest2dKit::~LibNest2dKit() = default;

void LibNest2dKit::SetParallel(bool parallel) { m->parallel = parallel; }
void LibNest2dKit::SetAccuracy(float accuracy) { m->accuracy = std::clamp(accuracy, 0.0f, 1.0f); }
float LibNest2dKit::GetAccuracy() const { return m->accuracy; }

int LibNest2dKit::RunNesting()
{
    const std::vector<PartType>& parts = Parts();
    if (parts.empty() || Sheets().empty())
        return 0;
    // Each part's outline: the convex hull of the largest of the profiles it sends, clockwise.
    std::vector<ClipperLib::Path> outlines(parts.size());
    std::vector<Profile> profiles;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!ReadPartGeometry(i, profiles))
            return 0;
        ClipperLib::Path largest;
        double largestArea = 0;
        for (const Profile& profile : profiles) {
            ClipperLib::Path path = ToPath(profile);
            const double area = path.size() >= 3 ? std::fabs(ClipperLib::Area(path)) : 0;
            if (area > largestArea) {
                largestArea = area;
                largest = std::move(path);
            }
        }
        if (largest.empty()) {
            Error(1, "A part to nest has no closed outline.");
            return 0;
        }
        outlines[i] = ClockwiseHull(largest);
    }

    // One sheet, used for as many bins as the parts need.
    const SheetType& sheet = Sheets().front();
    const ClipperLib::cInt distance = ToInt(2 * CutterDiameter() + Clearance());
    ln::NestConfig<ln::NfpPlacer, ln::FirstFitSelection> boxConfig;
    ln::NestConfig<ln::_NfpPlacer<ln::PolygonImpl>, ln::FirstFitSelection> outlineConfig;
    // The coarsest step of the parts: every angle it allows, each part allows too when the steps
    // divide one another (the forms give every part the same step).
    double step = 0;
    for (const PartType& part : parts)
        step = std::max(step, part.rotationStep);
    std::vector<ln::Radians> rotations;
    for (double angle : AnglesOf(step))
        rotations.emplace_back(angle * ln::Pi / 180.0);
    boxConfig.placer_config.rotations = rotations;
    boxConfig.placer_config.alignment = AlignmentOf(sheet.corner);
    boxConfig.placer_config.starting_point = AlignmentOf(sheet.corner);
    boxConfig.placer_config.accuracy = m->accuracy;
    boxConfig.placer_config.parallel = m->parallel;
    outlineConfig.placer_config.rotations = rotations;
    outlineConfig.placer_config.alignment = AlignmentOf(sheet.corner);
    outlineConfig.placer_config.starting_point = AlignmentOf(sheet.corner);
    outlineConfig.placer_config.accuracy = m->accuracy;
    outlineConfig.placer_config.parallel = m->parallel;

    // The bin: the sheet less its border gap, a box centred on the origin, or the outline moved to
    // put its box's lower-left corner at the origin and shrunk by the gap.
    double shiftX = sheet.width / 2, shiftY = sheet.height / 2;
    double binWidth = sheet.width - 2 * sheet.borderGap, binHeight = sheet.height - 2 * sheet.borderGap;
    ln::PolygonImpl outlineBin;
    if (!sheet.rectangle) {
        if (!ReadSheetGeometry(sheet, profiles)) {
            Error(1, "The sheet's outline could not be read.");
            return 0;
        }
        std::vector<ClipperLib::Path> paths;
        for (const Profile& profile : profiles)
            paths.push_back(ToPath(profile));
        ClipperLib::Path outer = *std::max_element(paths.begin(), paths.end(), [](const auto& a, const auto& b) {
            return std::fabs(ClipperLib::Area(a)) < std::fabs(ClipperLib::Area(b));
        });
        Bounds bounds = BoundsOf(outer);
        for (ClipperLib::IntPoint& p : outer) {
            p.X -= bounds.left;
            p.Y -= bounds.top;
        }
        ClipperLib::ClipperOffset inset;
        inset.AddPath(outer, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
        ClipperLib::Paths shrunk;
        inset.Execute(shrunk, -double(ToInt(sheet.borderGap)));
        if (shrunk.empty()) {
            Error(1, "The sheet's outline leaves no room inside its border gap.");
            return 0;
        }
        ClipperLib::Path bin = shrunk.front();
        if (ClipperLib::Orientation(bin))
            std::reverse(bin.begin(), bin.end());
        Closes(bin);
        bounds = BoundsOf(bin);
        // The placer starts from a point of the outline's box: on an outline that does not hold
        // that point it places nothing, which would read as parts that do not fit.
        using A = ln::placers::NfpPConfig<ln::PolygonImpl>::Alignment;
        const A start = AlignmentOf(sheet.corner);
        ClipperLib::IntPoint from{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
        if (start == A::BOTTOM_LEFT || start == A::TOP_LEFT)
            from.X = bounds.left;
        if (start == A::BOTTOM_RIGHT || start == A::TOP_RIGHT)
            from.X = bounds.right;
        if (start == A::BOTTOM_LEFT || start == A::BOTTOM_RIGHT)
            from.Y = bounds.top;
        if (start == A::TOP_LEFT || start == A::TOP_RIGHT)
            from.Y = bounds.bottom;
        if (ClipperLib::PointInPolygon(from, bin) != 1) { // -1: on the outline
            Error(1, "Parts can be nested on this sheet outline only from a point inside it: its centre, or the "
                     "corner chosen, lies outside the outline.");
            return 0;
        }
        outlineBin.Contour = bin;
        shiftX = shiftY = 0;
        binWidth = double(bounds.right - bounds.left) / kScale;
        binHeight = double(bounds.bottom - bounds.top) / kScale;
    }

    std::vector<ln::Item> items;
    std::vector<std::size_t> partOf;
    for (std::size_t i = 0; i < parts.size(); ++i)
        for (int copy = 0; copy < parts[i].quantity; ++copy) {
            items.emplace_back(outlines[i]);
            partOf.push_back(i);
        }

    bool cancelled = false;
    auto progressed = [this, &cancelled](unsigned) {
        if (!Placed())
            cancelled = true;
    };
    auto stop = [&cancelled] { return cancelled; };
    if (sheet.rectangle) {
        if (binWidth <= 0 || binHeight <= 0) {
            Error(1, "The sheet leaves no room inside its border gap.");
            return 0;
        }
        const ln::Box bin(ToInt(binWidth), ToInt(binHeight), {0, 0});
        ln::nest(items, bin, distance, boxConfig, ln::NestControl(progressed, stop));
    } else {
        ln::nest<ln::_NfpPlacer<ln::PolygonImpl>, ln::FirstFitSelection>(items, outlineBin, distance, outlineConfig,
                                                                         ln::NestControl(progressed, stop));
    }
    if (cancelled)
        return 0;

    // Copies left out: each part once, as not fitting any sheet in any allowed rotation or as not
    // placed for want of room.
    const double room = double(distance) / kScale;
    std::vector<bool> reported(parts.size(), false);
    for (std::size_t k = 0; k < items.size(); ++k) {
        const std::size_t i = partOf[k];
        if (items[k].binId() != ln::BIN_ID_UNSET || reported[i])
            continue;
        reported[i] = true;
        bool fits = false;
        for (double angle : AnglesOf(step)) {
            const double c = std::fabs(std::cos(angle * ln::Pi / 180)), s = std::fabs(std::sin(angle * ln::Pi / 180));
            const double w = parts[i].width * c + parts[i].height * s, h = parts[i].width * s + parts[i].height * c;
            fits = fits || (w + room <= binWidth + 1e-9 && h + room <= binHeight + 1e-9);
        }
        PartError(i, fits ? 650 : 651,
                  fits ? "Not every copy of the part found room on the sheets." : "The part fits on no sheet.");
    }

    // The bins in order, each reported as one sheet.
    int bins = 0;
    for (const ln::Item& item : items)
        bins = std::max(bins, item.binId() + 1);
    for (int b = 0; b < bins; ++b) {
        std::vector<NestedType> layout;
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (items[k].binId() != b)
                continue;
            auto found =
                std::find_if(layout.begin(), layout.end(), [&](const NestedType& t) { return t.part == partOf[k]; });
            if (found == layout.end()) {
                layout.push_back({partOf[k], {}});
                found = layout.end() - 1;
            }
            const ln::Point t = items[k].translation();
            double angle = static_cast<double>(items[k].rotation()) * 180.0 / ln::Pi;
            angle = std::fmod(angle, 360.0);
            if (angle < 0)
                angle += 360.0;
            found->instances.push_back({double(t.X) / kScale + shiftX, double(t.Y) / kScale + shiftY, angle});
        }
        if (!ReportSheet(std::move(layout)))
            return 0;
    }
    return 1;
}
