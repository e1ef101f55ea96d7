#pragma once
// kcGeometryFilter: picks the vectors a toolpath machines by rule instead of by hand: open and/or
// closed vectors, only circles (any, of a given diameter, or of the tool's diameter), only on
// named layers. A toolpath form keeps it among its parameters (keys beginning "_kcgf") so that a
// recalculated or templated toolpath finds its vectors again; SelectMatching answers the matching
// objects of the active sheet as an entity group. It can also carry a cut depth taken from the
// geometry (a fixed offset or a formula).
//
// Lengths are in the job's units; the tolerances of the circle tests follow the units (see
// SelectMatching). Layer names compare without regard to case.
//
// Archive form: int32 version 3, the switches as bytes, the layer names (a count, then each
// text), circDia, toolDia, circTol, then setDepthFromGeometry and depthOffset (version 2 and
// later) and the depth formula (version 3). mixedGroupsOk is kept only among the parameters. A
// version above 3 throws "kcGeometryFilter::Serialize - wrong version".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Archive.h"

class kcCadLayer;
class kcCadLayerManager;
class kcCadObject;
class kdContour;
class keEntityGroup;
class utParameterList;

class kcGeometryFilter : public SerialObject {
    CALVORA_DECLARE_SERIAL(kcGeometryFilter)
public:
    static constexpr int32_t ArchiveVersion = 3;
    static constexpr int32_t ParameterVersion = 3;

    // The defaults; circTol 0.01 in a millimetre job, 0.004 in an inch job.
    kcGeometryFilter();
    ~kcGeometryFilter() override;

    // Whether the parameters hold a filter ("_kcgfVersion"); false for none.
    static bool IsStoredIn(utParameterList* parameters);
    // Every field under its key, with "_kcgfVersion", "_kcgfInMM" and the layer names; false for
    // none.
    bool WriteParameters(utParameterList* parameters) const;
    // False, changing nothing, for none or without "_kcgfVersion". Missing keys keep the field's
    // value and are written back with it. Layer names that are no layer of the active job are
    // dropped and go (once each) to missingLayers when given. Lengths stored in the other units
    // are converted to the job's.
    bool ReadParameters(utParameterList* parameters, std::vector<std::string>* missingLayers);

    // d above 0 makes the tool diameter known; otherwise it is forgotten (0).
    void SetToolDiameter(double d);
    // 0 unless the depth comes from the geometry; then the formula's value when it evaluates,
    // else depthOffset.
    double GetDepthOffset() const;
    // Whether the rules can choose anything.
    bool IsUsable() const;
    // False for none, a system layer, or a hidden layer unless includeHidden; otherwise whether
    // the filter takes its objects (every layer when onlyOnLayers is clear).
    bool IsLayerAccepted(const kcCadLayer* layer, bool includeHidden) const;
    // The matching objects of the active sheet on the visible, accepted, non-system layers, as a
    // new group the caller owns; none without layers, when not usable, or when nothing matches.
    // The counts (when given) receive the open and closed contours that passed.
    std::unique_ptr<keEntityGroup> SelectMatching(kcCadLayerManager* layers, int* openCount, int* closedCount) const;
    // Whether one object passes, adding its passing contours to the totals.
    bool ObjectPasses(kcCadObject* object, int& openTotal, int& closedTotal) const;
    // Whether one closed contour passes the circle rules.
    bool CirclePasses(const kdContour& contour) const;

    void Serialize(Archive& ar) override;

    bool filterUsed = false;
    bool mixedGroupsOk = true;
    bool allowOpen = true;
    bool allowToolDia = false;
    bool selectOpen = false;
    bool selectClosed = false;
    bool onlyOnLayers = true;
    std::vector<std::string> layerNames;
    bool selectCircles = false;
    bool circMatchAll = true;
    bool matchToolDia = false;
    bool matchCircleDia = false;
    double circDia = 0.0;
    double toolDia = 0.0;
    double circTol = 0.0;
    bool setDepthFromGeometry = false;
    double depthOffset = 0.0;
    std::string depthOffsetFormula;

private:
    bool HasLayerName(const std::string& name) const;
    // Whether one contour passes, counting it.
    bool ContourPasses(const kdContour& contour, int& openCount, int& closedCount) const;
};
