/*
 * Picks vectors by rule and keeps the rules in a parameter list or an archive. SelectMatching
 * drives the search: it screens layers, then breaks each object on the active sheet into contours
 * and tests those as open, closed or circular. The parameter form is driven by one table of keys,
 * while Serialize relies on a fixed field order, so a setting meant for both must be added in
 * both. Diameters are compared as they stand, so ReadParameters first brings them to the job's
 * units.
 */
#include "cad/kcGeometryFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "cad/IKorvaneCadDocument.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObject.h"
#include "cad/kcContourShapes.h"
#include "cad/keEntityGroup.h"
#include "foundation/ge/geUnits.h"
#include "foundation/params/utParameterList.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/text/ExpressionEvaluator.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "platform/Text.h"

CALVORA_IMPLEMENT_SERIAL(kcGeometryFilter, SerialObject, 1)

namespace {
constexpr const char* kVersionKey = "_kcgfVersion";
constexpr const char* kInMMKey = "_kcgfInMM";
constexpr const char* kLayerCountKey = "_kcgfNumLayers";

// Diameter matching against the tool is deliberately looser in inch jobs (0.0254 inch) than the
// unit tolerance; drills in inch sizes are often drawn from millimetre tables and the reverse.
double DiameterSlack() { return IsMetric() ? 0.001 : 0.0254; }
// A four-piece ellipse whose sides differ by less than this is taken for a circle.
double RoundnessSlack() { return GetJobBaseTolerance(); }
// Objects are broken into contours at 100 times the curve tolerance of the units.
double ContourTolerance() { return IsMetric() ? 0.1 : 0.004; }

std::string LayerNameKey(size_t index)
{
    char key[40];
    std::snprintf(key, sizeof key, "_kcgfLayerName%d", static_cast<int>(index));
    return key;
}

// Without an active document or a layer manager the answer is false, so ReadParameters then drops
// every name it reads.
bool IsLayerOfActiveJob(const std::string& name)
{
    IKorvaneCadDocument* document = GetActiveCadDocument();
    const kcCadLayerManager* layers = document ? document->GetLayerManager() : nullptr;
    if (!layers || name.empty())
        return false;
    for (const kcCadLayer* layer : layers->GetLayers())
        if (EqualsNoCase(layer->GetName(), name))
            return true;
    return false;
}

// The class library's count of a stored list: 16 bits, or 0xFFFF and 32 bits.
void WriteListCount(Archive& ar, size_t count)
{
    if (count < 0xFFFF) {
        ar << static_cast<uint16_t>(count);
        return;
    }
    ar << static_cast<uint16_t>(0xFFFF) << static_cast<uint32_t>(count);
}

uint32_t ReadListCount(Archive& ar)
{
    uint16_t shortCount = 0;
    ar >> shortCount;
    if (shortCount != 0xFFFF)
        return shortCount;
    uint32_t count = 0;
    ar >> count;
    return count;
}
} // namespace

// The units are looked at once, when the filter is made; circTol does not by itself follow a later
// change.
kcGeometryFilter::kcGeometryFilter() : circTol(IsMetric() ? 0.01 : 0.004) {}

kcGeometryFilter::~kcGeometryFilter() = default;

// -- Parameters.

bool kcGeometryFilter::IsStoredIn(utParameterList* parameters)
{
    if (!parameters || !parameters->Exists(kVersionKey, utParameter::Int))
        return false;
    parameters->GetInt(kVersionKey, 999, true);
    return true;
}

namespace {

// The settings of the parameter form, one row each in the order they are written; the layer count
// and names are written after the rows before the layers. A row read from an older form than
// since keeps the filter's value.
struct ParameterRow {
    const char* key;
    std::variant<bool kcGeometryFilter::*, double kcGeometryFilter::*, std::string kcGeometryFilter::*> member;
    bool beforeLayers;
    int32_t since;
};

// Reading and writing both walk this table, so one new row serves both. The since numbers count
// parameter versions, not archive versions: the depth formula is 2 here but 3 in Serialize.
const ParameterRow kParameterRows[] = {
    {"_kcgfFilterUsed", &kcGeometryFilter::filterUsed, true, 1},
    {"_kcgfMixedGroupsOk", &kcGeometryFilter::mixedGroupsOk, true, 1},
    {"_kcgfAllowOpen", &kcGeometryFilter::allowOpen, true, 1},
    {"_kcgfAllowToolDia", &kcGeometryFilter::allowToolDia, true, 1},
    {"_kcgfSelectOpen", &kcGeometryFilter::selectOpen, true, 1},
    {"_kcgfSelectClosed", &kcGeometryFilter::selectClosed, true, 1},
    {"_kcgfOnlyOnLayers", &kcGeometryFilter::onlyOnLayers, true, 1},
    {"_kcgfSelectCircles", &kcGeometryFilter::selectCircles, false, 1},
    {"_kcgfCircMatchAll", &kcGeometryFilter::circMatchAll, false, 1},
    {"_kcgfMatchToolDia", &kcGeometryFilter::matchToolDia, false, 1},
    {"_kcgfMatchCircleDia", &kcGeometryFilter::matchCircleDia, false, 1},
    {"_kcgfCircDia", &kcGeometryFilter::circDia, false, 1},
    {"_kcgfToolDia", &kcGeometryFilter::toolDia, false, 1},
    {"_kcgfCircTol", &kcGeometryFilter::circTol, false, 1},
    {"_kcgfSetDepthFromGeometry", &kcGeometryFilter::setDepthFromGeometry, false, 2},
    {"_kcgfDepthOffset", &kcGeometryFilter::depthOffset, false, 2},
    {"_kcgfDepthOffsetFormula", &kcGeometryFilter::depthOffsetFormula, false, 2},
};

// std::visit picks the overload by the member pointer's type. A field of another type needs a new
// alternative in the variant and an overload in both RowWriter and RowReader, or the code will not
// compile.
struct RowWriter {
    utParameterList& p;
    const kcGeometryFilter& filter;
    const char* key;
    void operator()(bool kcGeometryFilter::*m) const { p.SetBool(key, filter.*m); }
    void operator()(double kcGeometryFilter::*m) const { p.SetDouble(key, filter.*m); }
    void operator()(std::string kcGeometryFilter::*m) const { p.SetString(key, filter.*m); }
};

struct RowReader {
    utParameterList& p;
    kcGeometryFilter& filter;
    const char* key;
    void operator()(bool kcGeometryFilter::*m) const { filter.*m = p.GetBool(key, filter.*m, true); }
    void operator()(double kcGeometryFilter::*m) const { filter.*m = p.GetDouble(key, filter.*m, true); }
    void operator()(std::string kcGeometryFilter::*m) const
    {
        filter.*m = std::string(p.GetString(key, filter.*m, true));
    }
};

} // namespace

bool kcGeometryFilter::WriteParameters(utParameterList* parameters) const
{
    if (!parameters)
        return false;
    utParameterList& p = *parameters;
    p.SetInt(kVersionKey, ParameterVersion);
    p.SetBool(kInMMKey, IsMetric());
    for (const ParameterRow& row : kParameterRows)
        if (row.beforeLayers)
            std::visit(RowWriter{p, *this, row.key}, row.member);
    // The count marks how many names are valid. Saving two names over an earlier five leaves the
    // keys numbered 2 to 4 untouched here, and ReadParameters stops before them.
    p.SetInt(kLayerCountKey, static_cast<int32_t>(layerNames.size()));
    for (size_t i = 0; i < layerNames.size(); ++i)
        p.SetString(LayerNameKey(i), layerNames[i]);
    for (const ParameterRow& row : kParameterRows)
        if (!row.beforeLayers)
            std::visit(RowWriter{p, *this, row.key}, row.member);
    return true;
}

bool kcGeometryFilter::ReadParameters(utParameterList* parameters, std::vector<std::string>* missingLayers)
{
    if (!parameters || !parameters->Exists(kVersionKey, utParameter::Int))
        return false;
    utParameterList& p = *parameters;
    const int32_t version = p.GetInt(kVersionKey, ParameterVersion, true);
    // A missing units key defaults to the job's own units, so no conversion follows.
    const bool storedInMM = p.GetBool(kInMMKey, IsMetric(), true);
    for (const ParameterRow& row : kParameterRows)
        if (version >= row.since)
            std::visit(RowReader{p, *this, row.key}, row.member);

    // The old names are set aside as defaults for missing name keys, each at its own position. A
    // moved-from vector has no guaranteed content, hence the clear before names are added.
    const std::vector<std::string> previous = std::move(layerNames);
    layerNames.clear();
    // With 30 entries in the list and 2 earlier names, a stored count of 1,000,000 is cut to 30,
    // and a negative one becomes 0.
    int32_t count = p.GetInt(kLayerCountKey, static_cast<int32_t>(previous.size()), true);
    // A damaged count must not make up names by the million: the list cannot hold more names
    // than it has entries.
    count = std::clamp<int32_t>(count, 0, static_cast<int32_t>(std::max(p.GetCount(), previous.size())));
    for (int32_t i = 0; i < count; ++i) {
        const size_t at = static_cast<size_t>(i);
        const std::string name(p.GetString(LayerNameKey(at), at < previous.size() ? previous[at] : "", true));
        // An unknown name is reported but not kept, so writing the filter back with fewer names
        // follows from reading it.
        if (!IsLayerOfActiveJob(name)) {
            if (missingLayers && std::find(missingLayers->begin(), missingLayers->end(), name) == missingLayers->end())
                missingLayers->push_back(name);
        } else if (!name.empty()) {
            layerNames.push_back(name);
        }
    }

    // Conversion waits until the diameters have been read: 12.7 stored in millimetres becomes 0.5
    // in an inch job.
    if (storedInMM != IsMetric()) {
        const double factor = storedInMM ? kInchesPerMillimetre : kMillimetresPerInch;
        circDia *= factor;
        toolDia *= factor;
        circTol *= factor;
    }
    return true;
}

// -- Settings and rules.

void kcGeometryFilter::SetToolDiameter(double d)
{
    // Zero, negative and NaN values all fail this comparison, so toolDia is never negative after
    // the call and a stale diameter cannot linger.
    allowToolDia = d > 0.0;
    toolDia = allowToolDia ? d : 0.0;
}

double kcGeometryFilter::GetDepthOffset() const
{
    if (!setDepthFromGeometry)
        return 0.0;
    std::string result;
    std::string error;
    // A failed evaluation, a result with no leading number, or an infinite or NaN value falls
    // through to depthOffset. The error text is not passed on to the caller.
    if (!depthOffsetFormula.empty() && EvaluateExpression(depthOffsetFormula, result, error)) {
        char* end = nullptr;
        const double value = std::strtod(result.c_str(), &end);
        if (end != result.c_str() && std::isfinite(value))
            return value;
    }
    return depthOffset;
}

// Tests run from the broadest rule to the narrowest, and the first that settles the matter
// answers. A true result means the rules are worth trying, not that a matching vector exists.
bool kcGeometryFilter::IsUsable() const
{
    if (!selectOpen && !selectClosed)
        return false;
    // Named layers are enough of a restriction by themselves, so the circle settings are not
    // looked at in this case.
    if (onlyOnLayers && !layerNames.empty())
        return true;
    if (allowOpen && selectOpen)
        return true;
    if (!selectClosed)
        return false;
    if (!selectCircles || circMatchAll)
        return true;
    if (matchCircleDia && circDia > 0.0)
        return true;
    return matchToolDia && toolDia > 0.0;
}

bool kcGeometryFilter::HasLayerName(const std::string& name) const
{
    // An empty list matches no name. As onlyOnLayers is set by default, a filter without layer
    // names accepts no layer until that switch is cleared.
    return std::any_of(layerNames.begin(), layerNames.end(),
                       [&name](const std::string& wanted) { return EqualsNoCase(wanted, name); });
}

bool kcGeometryFilter::IsLayerAccepted(const kcCadLayer* layer, bool includeHidden) const
{
    if (!layer || layer->IsSystemLayer() || (!layer->IsVisible() && !includeHidden))
        return false;
    return !onlyOnLayers || HasLayerName(layer->GetName());
}

bool kcGeometryFilter::CirclePasses(const kdContour& contour) const
{
    double diameter = 0.0;
    if (!IsCircleContour(&contour, diameter)) {
        if (!IsEllipseContour(&contour))
            return false;
        const geBox2 box = contour.GetBounds();
        if (std::fabs(box.width() - box.height()) >= RoundnessSlack())
            return false;
        diameter = box.width();
    }
    if (circMatchAll)
        return true;
    // Either diameter is enough when both matches are on. The tool's match allows only the slack:
    // in a millimetre job with a tool of 10, a circle of 10.0005 passes and one of 10.002 does
    // not.
    if (allowToolDia && matchToolDia && toolDia > 0.0 && std::fabs(diameter - toolDia) < DiameterSlack())
        return true;
    // circTol widens the slack: with circDia 10 and circTol 0.01 in a millimetre job the limit is
    // 0.011, so 10.01 passes and 10.012 does not.
    return matchCircleDia && circDia > 0.0 && std::fabs(diameter - circDia) < circTol + DiameterSlack();
}

bool kcGeometryFilter::ContourPasses(const kdContour& contour, int& openCount, int& closedCount) const
{
    // Empty and single-point contours fail here, so with mixedGroupsOk clear one stray point
    // rejects its whole object.
    if (contour.IsEmpty() || contour.IsPoint())
        return false;
    if (!contour.IsClosed()) {
        if (!allowOpen || !selectOpen)
            return false;
        ++openCount;
        return true;
    }
    if (!selectClosed || (selectCircles && !CirclePasses(contour)))
        return false;
    ++closedCount;
    return true;
}

bool kcGeometryFilter::ObjectPasses(kcCadObject* object, int& openTotal, int& closedTotal) const
{
    if (!object)
        return false;
    kdContourGroup contours(true);
    object->AppendContours(contours, ContourTolerance(), nullptr);
    if (contours.IsEmpty())
        return false;
    // Counted locally so that a refused object adds nothing to the totals. When only circles are
    // wanted, two circles grouped with a square add 2 closed if mixedGroupsOk is set, and nothing
    // if it is clear.
    int open = 0;
    int closed = 0;
    bool anyPassed = false;
    for (const kdContour* contour : contours.GetContourList()) {
        if (ContourPasses(*contour, open, closed))
            anyPassed = true;
        else if (!mixedGroupsOk)
            return false;
    }
    openTotal += open;
    closedTotal += closed;
    return anyPassed;
}

std::unique_ptr<keEntityGroup> kcGeometryFilter::SelectMatching(kcCadLayerManager* layers, int* openCount,
                                                                int* closedCount) const
{
    if (!layers || !IsUsable())
        return nullptr;
    auto group = std::make_unique<keEntityGroup>();
    int open = 0;
    int closed = 0;
    const int32_t sheet = layers->GetActiveSheet();
    for (kcCadLayer* layer : layers->GetLayers()) {
        if (!IsLayerAccepted(layer, false))
            continue;
        for (kcCadObject* object : layer->GetObjects())
            if (object->GetSheetIndex() == sheet && ObjectPasses(object, open, closed))
                group->AddGuid(object->GetId());
    }
    // Returning here leaves openCount and closedCount as the caller had them; they are written
    // only when something matched.
    if (group->GetCount() == 0)
        return nullptr;
    if (openCount)
        *openCount = open;
    if (closedCount)
        *closedCount = closed;
    return group;
}

// -- Archive form.

void kcGeometryFilter::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        // The archive carries no keys, so the order here and in the loading half below must stay
        // the same; a new field goes at the end, under a higher version.
        ar << ArchiveVersion << filterUsed << allowOpen << allowToolDia << selectOpen << selectClosed << onlyOnLayers;
        WriteListCount(ar, layerNames.size());
        for (const std::string& name : layerNames)
            ar << name;
        ar << selectCircles << circMatchAll << matchToolDia << matchCircleDia << circDia << toolDia << circTol
           << setDepthFromGeometry << depthOffset << depthOffsetFormula;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, ArchiveVersion, "kcGeometryFilter");
    ar >> filterUsed >> allowOpen >> allowToolDia >> selectOpen >> selectClosed >> onlyOnLayers;
    layerNames.clear();
    // Names are read one by one, so a damaged count ends at the end of the data.
    for (uint32_t i = 0, n = ReadListCount(ar); i < n; ++i) {
        std::string name;
        ar >> name;
        layerNames.push_back(std::move(name));
    }
    ar >> selectCircles >> circMatchAll >> matchToolDia >> matchCircleDia >> circDia >> toolDia >> circTol;
    // Older data ends earlier, so reading on would take bytes that belong to whatever follows.
    // Depth fields that were not stored keep the values the filter already had.
    if (version >= 2)
        ar >> setDepthFromGeometry >> depthOffset;
    if (version >= 3)
        ar >> depthOffsetFormula;
}
