#include "view2d/nest/LibNest2dKit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <libnest2d/libnest2d.hpp>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace ln = libnest2d;

// Integer coordinates at a million to the job unit.
constexpr double kScale = 1e6;

ClipperLib::cInt ToInt(double value) { return static_cast<ClipperLib::cInt>(std::llround(value * kScale)); }

struct PartType {
    std::string id;
    int quantity = 0;
    double width = 0, height = 0;
    double rotationStep = 360;
    ClipperLib::Path outline; // clockwise, first point repeated
};

struct SheetType {
    std::string name;
    bool rectangle = true;
    double width = 0, height = 0;
    int corner = 0;
    double borderGap = 0;
};

struct Instance {
    double x = 0, y = 0, angle = 0;
};

struct NestedType {
    std::size_t part = 0;
    std::vector<Instance> instances;
};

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

// The convex hull, clockwise, first point repeated. libnest2d's no-fit polygons on Clipper are
// those of convex shapes only: given a concave part it places others inside the part's notches,
// over it (an L shape and a rectangle overlapped by 2,900 mm²); the hull keeps every placement clear.
ClipperLib::Path ConvexHull(ClipperLib::Path points)
{

    std::sort(points.begin(), points.end(), [](const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b) {
        return a.X < b.X || (a.X == b.X && a.Y < b.Y);
    });
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 3)
        return points;
    auto cross = [](const ClipperLib::IntPoint& o, const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b) {
        return double(a.X - o.X) * double(b.Y - o.Y) - double(a.Y - o.Y) * double(b.X - o.X);
    };
    ClipperLib::Path hull(2 * points.size());
    std::size_t k = 0;
    for (const ClipperLib::IntPoint& p : points) { // lower chain
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0)
            --k;
        hull[k++] = p;
    }
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) { // upper chain
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    hull.resize(k); // anticlockwise, first point repeated
    std::reverse(hull.begin(), hull.end());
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

} // namespace

struct LibNest2dKit::State {
    nestErrorCallback error = nullptr;
    nestProgressCallback progress = nullptr;
    nestGeometryCallback partGeometry = nullptr;
    nestGeometryCallback sheetGeometry = nullptr;
    nestSheetResultCallback sheetResult = nullptr;

    bool parallel = true;
    float accuracy = 0.0f;

    double cutterDiameter = 0, clearance = 0;
    int partInPart = 0;
    std::vector<PartType> parts;
    std::vector<SheetType> sheets;

    // The geometry being sent.
    std::vector<ClipperLib::Path> profiles;
    ClipperLib::Path profile;

    // What the inquiries answer.
    std::string nextPartType;
    std::vector<NestedType> sheet;

    void Error(int code, const std::string& text)
    {
        if (error)
            error(code, 0, 0, text.c_str());
    }
    int Run();
};

LibNest2dKit::LibNest2dKit() : m(std::make_unique<State>()) {}

LibNest2dKit::~LibNest2dKit() = default;

LibNest2dKit& LibNest2dKit::Program()
{
    static LibNest2dKit kit;
    return kit;
}

void LibNest2dKit::SetParallel(bool parallel) { m->parallel = parallel; }
void LibNest2dKit::SetAccuracy(float accuracy) { m->accuracy = std::clamp(accuracy, 0.0f, 1.0f); }
float LibNest2dKit::GetAccuracy() const { return m->accuracy; }

int LibNest2dKit::NOpenNestLib(const char*, int, nestErrorCallback error)
{
    const bool parallel = m->parallel;
    const float accuracy = m->accuracy;
    m = std::make_unique<State>();
    m->parallel = parallel;
    m->accuracy = accuracy;
    m->error = error;
    return 1;
}

int LibNest2dKit::NCloseNestLib()
{
    m->parts.clear();
    m->sheets.clear();
    m->sheet.clear();
    return 1;
}

int LibNest2dKit::NStartSettingCallBacks() { return 1; }
int LibNest2dKit::NSetProgressFunctionCB(nestProgressCallback callback)
{
    m->progress = callback;
    return 1;
}
int LibNest2dKit::NSetNewPartGeomHandleCB(nestGeometryCallback callback)
{
    m->partGeometry = callback;
    return 1;
}
int LibNest2dKit::NSetNewSheetGeomHandleCB(nestGeometryCallback callback)
{
    m->sheetGeometry = callback;
    return 1;
}
int LibNest2dKit::NSetNestedSheetResultCB(nestSheetResultCallback callback)
{
    m->sheetResult = callback;
    return 1;
}
int LibNest2dKit::NSetNestedOrderResultCB(nestOrderResultCallback) { return 1; }
int LibNest2dKit::NEndSettingCallBacks() { return 1; }

int LibNest2dKit::NStartSetParams() { return 1; }
int LibNest2dKit::NSetResolution(double resolution) { return resolution > 0 ? 1 : 0; }
int LibNest2dKit::NSetPartDistType(int) { return 1; }
int LibNest2dKit::NSetCutterDiameter(double diameter)
{
    if (!std::isfinite(diameter) || diameter < 0)
        return 0;
    m->cutterDiameter = diameter;
    return 1;
}
int LibNest2dKit::NSetClearance(double clearance)
{
    if (!std::isfinite(clearance) || clearance < 0)
        return 0;
    m->clearance = clearance;
    return 1;
}
int LibNest2dKit::NSetFitPartInPart(int partInPart, int)
{
    m->partInPart = partInPart;
    return 1;
}
int LibNest2dKit::NEndSetParam() { return 1; }

int LibNest2dKit::NStartNewPartList()
{
    m->parts.clear();
    return 1;
}

int LibNest2dKit::NAddPartInfo(const char* id, int quantity, int, int, double width, double height, double rotationStep,
                               char, int, int, int, int)
{
    if (!id || quantity < 1)
        return 0;
    PartType part;
    part.id = id;
    part.quantity = quantity;
    part.width = width;
    part.height = height;
    part.rotationStep = rotationStep;
    m->parts.push_back(std::move(part));
    return 1;
}

int LibNest2dKit::NEndNewPartList() { return m->parts.empty() ? 0 : 1; }

int LibNest2dKit::NStartNestOrder()
{
    m->sheets.clear();
    return 1;
}

int LibNest2dKit::NAddSheetInfo(const char* name, int, int, int rectangle, double width, double height, int, double,
                                double, double, double, int corner, char, char, int, double borderGap, int, int)
{
    if (!name || !(width > 0) || !(height > 0))
        return 0;
    SheetType sheet;
    sheet.name = name;
    sheet.rectangle = rectangle != 0;
    sheet.width = width;
    sheet.height = height;
    sheet.corner = corner;
    sheet.borderGap = std::max(0.0, borderGap);
    m->sheets.push_back(std::move(sheet));
    return 1;
}

int LibNest2dKit::NNestOrder()
{
    try {
        return m->Run();
    } catch (const std::exception& e) {
        m->Error(1, std::string("The nesting failed: ") + e.what());
    } catch (...) {
        m->Error(1, "The nesting failed.");
    }
    return 0;
}

int LibNest2dKit::State::Run()
{
    if (parts.empty() || sheets.empty() || !partGeometry)
        return 0;
    // Each part's outline: the largest of the profiles it sends, clockwise.
    for (PartType& part : parts) {
        profiles.clear();
        if (partGeometry(part.id.c_str()) == 0)
            return 0;
        ClipperLib::Path* largest = nullptr;
        double largestArea = 0;
        for (ClipperLib::Path& path : profiles) {
            const double area = std::fabs(ClipperLib::Area(path));
            if (area > largestArea) {
                largestArea = area;
                largest = &path;
            }
        }
        if (!largest) {
            Error(1, "A part to nest has no closed outline.");
            return 0;
        }
        part.outline = ConvexHull(*largest);
    }

    // One sheet, used for as many bins as the parts need.
    const SheetType& sheet = sheets.front();
    const ClipperLib::cInt distance = ToInt(2 * cutterDiameter + clearance);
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
    boxConfig.placer_config.accuracy = accuracy;
    boxConfig.placer_config.parallel = parallel;
    outlineConfig.placer_config.rotations = rotations;
    outlineConfig.placer_config.alignment = AlignmentOf(sheet.corner);
    outlineConfig.placer_config.starting_point = AlignmentOf(sheet.corner);
    outlineConfig.placer_config.accuracy = accuracy;
    outlineConfig.placer_config.parallel = parallel;

    // The bin: the sheet less its border gap, a box centred on the origin, or the outline moved to
    // put its box's lower-left corner at the origin and shrunk by the gap.
    double shiftX = sheet.width / 2, shiftY = sheet.height / 2;
    double binWidth = sheet.width - 2 * sheet.borderGap, binHeight = sheet.height - 2 * sheet.borderGap;
    ln::PolygonImpl outlineBin;
    if (!sheet.rectangle) {
        profiles.clear();
        if (!sheetGeometry || sheetGeometry(sheet.name.c_str()) == 0 || profiles.empty()) {
            Error(1, "The sheet's outline could not be read.");
            return 0;
        }
        ClipperLib::Path outer = *std::max_element(profiles.begin(), profiles.end(), [](const auto& a, const auto& b) {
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
            items.emplace_back(parts[i].outline);
            partOf.push_back(i);
        }

    bool cancelled = false;
    auto progressed = [this, &cancelled](unsigned) {
        if (progress && progress(1, "") == 0)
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
        nextPartType = parts[i].id;
        if (progress)
            progress(19, "");
        Error(fits ? 650 : 651,
              fits ? "Not every copy of the part found room on the sheets." : "The part fits on no sheet.");
    }

    // The bins in order, each reported as one sheet.
    int bins = 0;
    for (const ln::Item& item : items)
        bins = std::max(bins, item.binId() + 1);
    for (int b = 0; b < bins; ++b) {
        this->sheet.clear();
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (items[k].binId() != b)
                continue;
            auto found = std::find_if(this->sheet.begin(), this->sheet.end(),
                                      [&](const NestedType& t) { return t.part == partOf[k]; });
            if (found == this->sheet.end()) {
                this->sheet.push_back({partOf[k], {}});
                found = this->sheet.end() - 1;
            }
            const ln::Point t = items[k].translation();
            double angle = static_cast<double>(items[k].rotation()) * 180.0 / ln::Pi;
            angle = std::fmod(angle, 360.0);
            if (angle < 0)
                angle += 360.0;
            found->instances.push_back({double(t.X) / kScale + shiftX, double(t.Y) / kScale + shiftY, angle});
        }
        std::sort(this->sheet.begin(), this->sheet.end(),
                  [](const NestedType& a, const NestedType& b) { return a.part < b.part; });
        if (!sheetResult || sheetResult(1) == 0)
            return 0;
    }
    return 1;
}

int LibNest2dKit::NInqFitPartInPart(int* value)
{
    // libnest2d has no placement inside holes: only a part's outer contour is wanted.
    *value = 0;
    return 1;
}

int LibNest2dKit::NDwgGeomStart()
{
    m->profiles.clear();
    return 1;
}
int LibNest2dKit::NDwgProfsStart(int) { return 1; }
int LibNest2dKit::NDwgClosedProfStart(int)
{
    m->profile.clear();
    return 1;
}
int LibNest2dKit::NDwgAddLine(double x1, double y1, double x2, double y2)
{
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return 0;
    if (m->profile.empty())
        m->profile.push_back({ToInt(x1), ToInt(y1)});
    const ClipperLib::IntPoint next{ToInt(x2), ToInt(y2)};
    if (m->profile.back() != next)
        m->profile.push_back(next);
    return 1;
}
int LibNest2dKit::NDwgClosedProfEnd()
{
    if (Closes(m->profile))
        m->profiles.push_back(std::move(m->profile));
    m->profile.clear();
    return 1;
}
int LibNest2dKit::NDwgProfsEnd() { return 1; }
int LibNest2dKit::NDwgGeomEnd() { return 1; }

int LibNest2dKit::NInqNextPartType(char* buffer, int size)
{
    if (!buffer || int(m->nextPartType.size()) >= size)
        return 0;
    std::memcpy(buffer, m->nextPartType.c_str(), m->nextPartType.size() + 1);
    return 1;
}

int LibNest2dKit::NInqNestedParameters() { return 1; }

int LibNest2dKit::NInqNestedSheet(int* partTypes)
{
    *partTypes = static_cast<int>(m->sheet.size());
    return 1;
}

int LibNest2dKit::NInqNestedPartType(int type, char* name, int size, int* count)
{
    if (type < 1 || type > int(m->sheet.size()) || !name)
        return 0;
    const std::string& id = m->parts[m->sheet[type - 1].part].id;
    if (int(id.size()) >= size)
        return 0;
    std::memcpy(name, id.c_str(), id.size() + 1);
    *count = static_cast<int>(m->sheet[type - 1].instances.size());
    return 1;
}

int LibNest2dKit::NInqNestedInstance(int type, int instance, double values[9])
{
    if (type < 1 || type > int(m->sheet.size()) || instance < 1 || instance > int(m->sheet[type - 1].instances.size()))
        return 0;
    const Instance& placed = m->sheet[type - 1].instances[instance - 1];
    const double out[9] = {0, 0, placed.x, placed.y, 0, 0, placed.angle, 0, 0};
    std::copy(out, out + 9, values);
    return 1;
}
