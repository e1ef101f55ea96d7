/*
 * Holds the number rules of the tool edit pane as free functions that work on the values passed in
 * and touch no window. A table keyed by kind drives which extra sizes are remembered in the
 * settings between uses, and one pair of functions reads and writes them under the same keys. To
 * make a tool, PaneProblems has to run first, because it also adjusts the rates in the values it
 * is given; BuildPaneTool then turns those values into a tool, and StepdownProblem examines the
 * finished tool. The stepping and percentage functions are pure arithmetic, and FormToolProfile
 * normalises a contour on a copy.
 */
#include "forms/toolpath/mcToolEditPaneRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/geUnits.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContour.h"
#include "geometry/kdSpan.h"
#include "tools/mcTool.h"
#include "tools/mcToolKinds.h"

namespace {

constexpr const char* kDialogSection = "ToolDbDialog";
// The diamond drag tool's line width, beside the angle and second-size keys of the kinds below.
constexpr const char* kLineWidthKey = "DiamondDragLineWidth";
constexpr unsigned kMillimetres = 125;
constexpr unsigned kInches = 126;
constexpr unsigned kInvalidTool = 230;
constexpr unsigned kBadAngle = 232;
constexpr unsigned kFlatTooWide = 252;
constexpr unsigned kStepdownTooDeep = 269; // stepdown, units, depth, units
constexpr unsigned kTipTooLarge = 413;

// Three decimals match the 0.001 margin in StepdownProblem, so two lengths reported as different
// also read differently in the message.
std::string FormatNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// A null key means the value is not remembered for that kind. The angle is then used as it stands;
// with a key it is only the fallback.
struct KindKeys {
    int kind;
    const char* section;
    const char* angleKey;
    double angle;
    const char* secondKey;
};

// The two engraving kinds share a section and an angle key, so an angle kept for one comes up for
// the other, while their second sizes stay apart. Their 15 degrees is a half angle, which
// BuildPaneTool doubles.
constexpr KindKeys kKinds[] = {
    {BallNose, "ToolDbBallNose", nullptr, 45.0, nullptr},
    {EndMill, "ToolDbEndMill", nullptr, 45.0, nullptr},
    {RadiusedEndMill, "ToolDbRadiusedEndMill", nullptr, 45.0, "RadiusedEndMillToolTipRad"},
    {VBit, "ToolDbVbit", "VBitToolAngle", 90.0, nullptr},
    {Engraving, "ToolDbEngraving", "EngravingToolAngle", 15.0, "EngravingToolFlatDia"},
    {RadiusedEngraving, "ToolDbEngraving", "EngravingToolAngle", 15.0, "EngravingToolTipRad"},
    {Drill, "ToolDbThroughDrill", "DrillBitToolAngle", 119.0, nullptr},
    {FormTool, "ToolDbFormTool", nullptr, 45.0, nullptr},
    {DiamondDrag, "ToolDbDiamondDrag", "DiamondDragToolAngle", 120.0, nullptr},
};

const KindKeys* FindKind(int kind)
{
    for (const KindKeys& keys : kKinds)
        if (keys.kind == kind)
            return &keys;
    return nullptr;
}

bool IsEngravingKind(int kind) { return kind == Engraving || kind == RadiusedEngraving; }
// A drill bank template follows the drill rules for rates and validation although it has no row in
// kKinds.
bool IsDrillKind(int kind) { return kind == Drill || kind == DrillBankTemplate; }

} // namespace

// The metric and inch defaults are separate round numbers, not conversions of each other: 12 mm
// against 0.5 inch.
mcToolData InitialPaneToolData(bool metric)
{
    mcToolData data;
    data.m_inMM = metric;
    data.m_diameter = metric ? 12.0 : 0.5;
    data.m_stepdown = metric ? 6.0 : 0.25;
    data.m_stepover = metric ? 4.0 : 0.2;
    data.m_clearStepover = data.m_stepover;
    data.m_feedRate = metric ? 50.0 : 2.0;
    data.m_plungeRate = metric ? 25.0 : 1.0;
    data.m_rateUnits = metric ? 0 : 3;
    data.m_spindleSpeed = 12000;
    data.m_toolNumber = 1;
    return data;
}

const char* PaneKindSection(int kind)
{
    const KindKeys* keys = FindKind(kind);
    return keys ? keys->section : "";
}

// A kind without a table row gets the default extras. The metric flag affects nothing but the
// fallback line width.
mcPaneKindExtras ReadPaneKindExtras(int kind, double diameter, bool metric)
{
    mcPaneKindExtras extras;
    const KindKeys* keys = FindKind(kind);
    if (!keys)
        return extras;
    extras.angle = keys->angleKey ? ProfileGetDouble(kDialogSection, keys->angleKey, keys->angle) : keys->angle;
    // With nothing stored, the second size starts at a twentieth of the diameter, for example 0.6
    // for 12.
    if (keys->secondKey)
        extras.secondSize = ProfileGetDouble(kDialogSection, keys->secondKey, diameter * 0.05);
    if (kind == DiamondDrag)
        extras.lineWidth = ProfileGetDouble(kDialogSection, kLineWidthKey, metric ? 0.1 : 0.004);
    return extras;
}

void WritePaneKindExtras(int kind, const mcPaneKindExtras& extras)
{
    const KindKeys* keys = FindKind(kind);
    if (!keys)
        return;
    if (keys->angleKey)
        ProfileSetDouble(kDialogSection, keys->angleKey, extras.angle);
    if (keys->secondKey)
        ProfileSetDouble(kDialogSection, keys->secondKey, extras.secondSize);
    if (kind == DiamondDrag)
        ProfileSetDouble(kDialogSection, kLineWidthKey, extras.lineWidth);
}

// Steps by 2 above 10 and by 1 from 10 down, so 12 goes to 10 and then to 9.
double StepPercentage(double percent, bool up, bool stepover)
{
    const double step = percent > 10.0 ? 2.0 : 1.0;
    double result = up ? percent + step : percent - step;
    // Truncation drops a typed fraction: 33.3 stepped up gives 35.3 and then 35. The cap below
    // holds for the stepover alone, where 98 stepped up stops at 99.
    result = result < 0.0 ? 1.0 : std::trunc(result);
    if (stepover)
        result = std::min(result, 99.0);
    return result;
}

// The step grows with the angle. Stepping up uses >= and stepping down uses >, so a boundary takes
// the step of the range being entered: 45 goes up to 50 but down to 44.
double StepAngle(double angle, bool up, int kind)
{
    const bool wide = kind == VBit || kind == Drill || kind == DiamondDrag;
    const double base = wide ? 1.0 : 0.5;
    const double maximum = wide ? 179.0 : 89.0;
    double result = angle;
    if (up)
        result += angle >= 90.0 ? 10.0 : angle >= 45.0 ? 5.0 : angle >= 15.0 ? 1.0 : base;
    else
        result -= angle > 90.0 ? 10.0 : angle > 45.0 ? 5.0 : angle > 15.0 ? 1.0 : base;
    // Coarse steps land on round values by cutting downwards: 47 stepped up gives 52 and then 50,
    // and 95 gives 105 and then 100. The clamp comes last, so 170 stepped up ends at 179.
    const double whole = std::trunc(result);
    if (result > 90.0 && std::fmod(whole, 10.0) != 0.0)
        result = whole - std::fmod(whole, 10.0);
    else if (result <= 90.0 && whole > 45.0 && std::fmod(whole, 5.0) != 0.0)
        result = whole - std::fmod(whole, 5.0);
    return std::clamp(result, 1.0, maximum);
}

// Takes an angle too large for a half angle as the full one and halves it: 120 becomes 60. If half
// is still too large, as with 200, the result is 45.
double CorrectEngravingAngle(double angle)
{
    if (angle > 89.99)
        angle /= 2.0;
    return angle > 89.99 ? 45.0 : angle;
}

// An engraving tip is given as a radius and a flat as a diameter, hence the doubling: a tip radius
// of 0.5 gives a base of 1. Without a second size the diameter is the base.
double PercentageBase(int kind, double diameter, double secondSize)
{
    if (IsEngravingKind(kind) && secondSize > 0.0)
        return kind == RadiusedEngraving ? secondSize * 2.0 : secondSize;
    return diameter;
}

// Changes the data in place. A drill's feed is replaced by its plunge rate and its stepover by a
// tenth of the diameter, so whatever was entered there is lost.
void ApplyKindRates(int kind, mcToolData& data)
{
    if (IsDrillKind(kind)) {
        data.m_feedRate = data.m_plungeRate;
        data.m_stepover = data.m_diameter / 10.0;
    }
    // Must follow the drill branch, since the new stepover may exceed the clear stepover.
    data.m_clearStepover = std::max(data.m_clearStepover, data.m_stepover);
}

// Returns the joined problem texts, empty when the values pass. An empty allowed list permits
// every kind.
std::string PaneProblems(mcPaneValues& values, bool selecting, const std::vector<int>& allowed,
                         const std::string& wrongKindText)
{
    const int kind = values.kind;
    const bool listed = allowed.empty() || std::find(allowed.begin(), allowed.end(), kind) != allowed.end();
    // A group has no cutting data to check, so it returns before the rates are touched.
    if (kind == ToolGroupBegin)
        return !selecting || listed ? std::string() : LoadStringId(kInvalidTool);
    ApplyKindRates(kind, values.data);
    std::string texts;
    values.data.Validate(false, !IsDrillKind(kind), false, &texts, kind == DrillBankTemplate);
    if ((kind == VBit || kind == DiamondDrag) && !(values.angle > 0.0 && values.angle < 180.0))
        texts += LoadStringId(kBadAngle);
    if (kind == Engraving) {
        if (!(values.angle > 0.0 && values.angle < 90.0))
            texts += LoadStringId(kBadAngle);
        // The negated comparisons here also reject a value that is not a number, and equality
        // fails: a flat of 6 on a diameter of 6 is refused.
        if (!(values.data.m_diameter > values.secondSize))
            texts += LoadStringId(kFlatTooWide) + "\n";
    }
    if ((kind == RadiusedEndMill || kind == RadiusedEngraving) && !(values.data.m_diameter / 2.0 > values.secondSize))
        texts += LoadStringId(kTipTooLarge) + "\n";
    if (selecting && !allowed.empty() && !listed)
        texts += wrongKindText;
    return texts;
}

// Gives null for a kind it cannot build, and for a form tool without a profile, so callers must
// test the result.
std::unique_ptr<mcTool> BuildPaneTool(const mcPaneValues& values, const kdBulgePolyline* profile)
{
    mcToolData data = values.data;
    data.SetName(values.name);
    switch (values.kind) {
    case BallNose: return std::make_unique<mcBallNoseTool>(data);
    case EndMill: return std::make_unique<mcEndMillTool>(data);
    case RadiusedEndMill: return std::make_unique<mcRadiusedEndMillTool>(values.secondSize, data);
    case VBit: return std::make_unique<mcVBitTool>(values.angle, data);
    // The pane holds the half angle for engraving kinds and the tool takes the full one: 15
    // becomes 30.
    case Engraving: return std::make_unique<mcEngravingTool>(values.angle * 2.0, values.secondSize, data);
    case RadiusedEngraving:
        return std::make_unique<mcRadiusedEngravingTool>(values.angle * 2.0, values.secondSize, data);
    case Drill: return std::make_unique<mcDrillTool>(data, values.angle);
    case FormTool: return profile ? std::make_unique<mcFormTool>(profile, data) : nullptr;
    case DiamondDrag: return std::make_unique<mcDiamondDragTool>(values.lineWidth, values.angle, data);
    case ToolGroupBegin:
    case ToolGroupEnd: {
        auto marker = std::make_unique<mcToolGroupMarker>(values.kind, data);
        marker->SetName(values.name);
        return marker;
    }
    default: return nullptr;
    }
}

std::string StepdownProblem(const mcTool& tool)
{
    const bool metric = tool.IsMetric();
    const double depth = tool.GetFullWidthDepth(metric);
    const double stepdown = tool.GetStepdown(metric);
    // A depth of zero or less means there is no limit to compare with. With a depth of 5, a
    // stepdown of 5.0005 passes and 6 is reported.
    if (!(depth > 0.0) || !(stepdown - depth > 0.001))
        return {};
    const std::string units = LoadStringId(metric ? kMillimetres : kInches);
    return mcFormatText(LoadStringId(kStepdownTooDeep), {FormatNumber(stepdown), units, FormatNumber(depth), units});
}

// Accepts an open contour that runs between the lower left and upper right corners of its bounds,
// and returns null for others. The caller's contour stays unchanged.
std::unique_ptr<kdContour> FormToolProfile(const kdContour* contour, bool metric)
{
    if (!contour || contour->IsEmpty() || contour->IsClosed())
        return nullptr;
    // The smallest extent is about ten times the corner tolerance, so one end point cannot match
    // both corners.
    const double minimum = metric ? 0.5 : 0.02;
    const double tolerance = metric ? 0.05 : 0.05 / kMillimetresPerInch;
    const geBox2 box = contour->GetBounds();
    if (box.isUnset() || box.max.x - box.min.x < minimum || box.max.y - box.min.y < minimum)
        return nullptr;
    const auto near = [tolerance](const gePoint3& p, const gePoint2& corner) {
        const double dx = p.x - corner.x, dy = p.y - corner.y;
        return dx * dx + dy * dy < tolerance * tolerance;
    };
    const gePoint2 lowerLeft = box.min, upperRight = box.max;
    const bool forward = near(contour->StartPoint(), lowerLeft) && near(contour->EndPoint(), upperRight);
    const bool backward = near(contour->StartPoint(), upperRight) && near(contour->EndPoint(), lowerLeft);
    if (!forward && !backward)
        return nullptr;
    std::unique_ptr<kdContour> profile = contour->Clone();
    if (backward && !profile->Reverse())
        return nullptr;
    const gePoint3 start = profile->StartPoint();
    // Puts the start at the origin, which must happen before heights are compared with zero.
    profile->Transform2D(geMatrix3::translation({-start.x, -start.y}));
    // The start may lie slightly above the lowest point, which then falls below zero after the
    // move: 0.03 above gives -0.03. Both ends of each span are lifted alike, so neighbouring spans
    // stay joined.
    for (kdSpan* span : profile->GetSpanList()) {
        const gePoint3 a = span->GetStart(), b = span->GetEnd();
        if (a.y < 0.0)
            span->SetStart2D({a.x, 0.0});
        if (b.y < 0.0)
            span->SetEnd2D({b.x, 0.0});
    }
    return profile;
}
