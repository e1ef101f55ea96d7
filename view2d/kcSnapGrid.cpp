#include "view2d/kcSnapGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "foundation/services/AppJobUnits.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "foundation/settings/utSettingsWalk.h"

CALVORA_IMPLEMENT_SERIAL(kcSnapGrid, SerialObject, 1)

namespace {

constexpr const char* kSection = "kcSnapGrid";
constexpr int32_t kVersion = 1;
constexpr uint32_t kGridColour = 0x00C8C8C8; // grey 200
constexpr double kMaxCrosses = 1.0e6;

// The values every grid shares, for the life of the program.
struct GridValues {
    bool visible = false;
    bool snap = false;
    double spacing = 0.0;
};

GridValues& Values()
{
    static GridValues values;
    return values;
}

const char* SpacingKey() { return IsMetric() ? "kcSnapGridSpacingMM" : "kcSnapGridSpacingInches"; }

// |value| rounded to a multiple of the step (half a step or more rounds up), keeping its sign;
// value itself for a zero step.
double RoundToStep(double value, double step)
{
    if (step == 0.0)
        return value;
    const double magnitude = std::fabs(value);
    double whole = std::floor(magnitude / step);
    if (magnitude - whole * step >= step / 2.0)
        whole += 1.0;
    return std::copysign(whole * step, value);
}

// The grid's remembered settings, led by their version (one so far, written for other programs and
// not read back); the spacing is kept per unit.
template <class Grid, class Walk> void WalkGridSettings(Grid& values, Walk& walk)
{
    int version = 1;
    walk.Int("kcSnapGridVersion", version, {.use = utKeyUse::WriteOnly});
    walk.Bool("kcSnapGridVisible", values.visible);
    walk.Bool("kcSnapGridDoSnap", values.snap);
    walk.Double(SpacingKey(), values.spacing);
}
} // namespace

kcSnapGrid::kcSnapGrid()
{
    if (Values().spacing == 0.0)
        Values().spacing = IsMetric() ? 5.0 : 0.25;
    LoadSettings();
}

bool kcSnapGrid::IsVisible() { return Values().visible; }
void kcSnapGrid::SetVisible(bool visible) { Values().visible = visible; }
bool kcSnapGrid::IsSnapping() { return Values().snap; }
void kcSnapGrid::SetSnapping(bool snap) { Values().snap = snap; }
double kcSnapGrid::GetSpacing() { return Values().spacing; }
void kcSnapGrid::SetSpacing(double spacing) { Values().spacing = spacing; }

void kcSnapGrid::LoadSettings()
{
    utSettingsLoad walk(kSection);
    WalkGridSettings(Values(), walk);
}

void kcSnapGrid::SaveSettings()
{
    utSettingsSave walk(kSection);
    WalkGridSettings(std::as_const(Values()), walk);
}

double kcSnapGrid::RoundToGrid(double value, int n) const
{
    return RoundToStep(value, Values().spacing * (n < 1 ? 1 : n));
}

bool kcSnapGrid::SnapPoint(const gePoint2& point, double tolerance, gePoint2& out) const
{
    if (!Values().snap || !(Values().spacing > 0.0))
        return false;
    const gePoint2 grid(RoundToGrid(point.x, 1), RoundToGrid(point.y, 1));
    if (!gePoint2::isNear(grid, point, tolerance))
        return false;
    out = grid;
    return true;
}

void kcSnapGrid::Draw(IKorvaneGraphicsView* view)
{
    const GridValues& values = Values();
    if (!view || !values.visible || !(values.spacing > 0.0))
        return;
    const geBox2 box = view->GetVisibleBox();
    if (box.isUnset())
        return;
    // Counted in doubles and 64-bit integers: a tiny spacing makes counts and the thinning
    // factor far larger than an int holds. Beyond a million crosses nothing is drawn.
    const double spacing = values.spacing;
    const double rowCount = std::floor((box.max.y - box.min.y) / spacing) + 1.0;
    const double columnCount = std::floor((box.max.x - box.min.x) / spacing) + 1.0;
    double thinning = 1.0;
    const double apart = view->PixelsToWorld(25);
    if (apart > spacing)
        thinning = std::max(1.0, std::floor(apart / spacing + 0.5));
    const double drawn = std::ceil(rowCount / thinning) * std::ceil(columnCount / thinning);
    if (!(drawn <= kMaxCrosses) || !(thinning < 9.0e15) || !(rowCount < 9.0e18) || !(columnCount < 9.0e18))
        return;
    const int64_t rows = static_cast<int64_t>(rowCount), columns = static_cast<int64_t>(columnCount);
    const int64_t factor = static_cast<int64_t>(thinning);
    const double gx = RoundToStep(box.min.x, spacing * thinning);
    const double gy = RoundToStep(box.min.y, spacing * thinning);
    const double d = view->PixelsToWorld(1);
    view->SetPen(kGridColour, false, false);
    for (int64_t r = 0; r < rows; r += factor) {
        const double y = gy + static_cast<double>(r) * spacing;
        for (int64_t c = 0; c < columns; c += factor) {
            const double x = gx + static_cast<double>(c) * spacing;
            const gePoint2 cross[5] = {{x - d, y}, {x + d, y}, {x, y}, {x, y + d}, {x, y - d}};
            view->DrawPolyline(cross, 5, false);
        }
    }
}

void kcSnapGrid::Serialize(Archive& ar)
{
    GridValues& values = Values();
    if (ar.IsStoring()) {
        ar << kVersion << values.visible << values.snap << values.spacing;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, kVersion, "kcSnapGrid");
    // Read into locals first, so that a record cut short leaves the program's grid as it was.
    uint8_t visible = 0, snap = 0;
    double spacing = 0.0;
    ar >> visible >> snap >> spacing;
    values.visible = visible != 0;
    values.snap = snap != 0;
    values.spacing = spacing;
}
