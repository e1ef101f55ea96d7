#pragma once
// The tagged form of a component node's editable properties, shared by the instance records. The
// component model keeps its own properties object; it copies to and from this one and may
// override SetTiltData and SetFadeData, which the reader calls with the tilt and fade points
// mapped to world coordinates so that the planes can be rebuilt.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/ge/geBox.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/gePoint.h"
#include "foundation/imaging/utFloatGrid.h"
#include "platform/Guid.h"

class tfStreamIO;
class tfStreamObject;

class tfNodeProperties {
public:
    // A new id, its text as the name, combine mode 2, visible, Z scale 1, grey, fade 0.5.
    tfNodeProperties();
    tfNodeProperties(const tfNodeProperties&) = default;
    tfNodeProperties& operator=(const tfNodeProperties&) = default;
    virtual ~tfNodeProperties();

    // Called by ReadTagged with world points; the base keeps nothing more.
    virtual void SetTiltData(double x1, double y1, double x2, double y2, double angle);
    virtual void SetFadeData(double x1, double y1, double x2, double y2, double amount);

    uint32_t GetTaggedSize() const;
    int WriteTagged(tfStreamIO* stream) const;
    int ReadTagged(tfStreamIO* stream);
    // Whether a parameter list with at least one parameter is stored.
    bool HasParameters() const;

    GUID id;
    std::u16string name;
    int32_t combineMode = 2;
    uint8_t visible = 1;
    float zScale = 1.0f;
    float zOffset = 0.0f;
    float zOffsetFactor = 1.0f;
    int32_t colourMode = 0;
    uint32_t colour = 0x7F7F7F;
    uint8_t useTilt = 0;
    double tiltAngle = 0.0;
    gePoint2 tiltStart, tiltEnd;
    uint8_t useFade = 0;
    double fadeAmount = 0.5;
    gePoint2 fadeStart, fadeEnd;
    geMatrix3 localToWorld = geMatrix3::identity();
    geMatrix3 worldToLocal = geMatrix3::identity();
    geBox2 localBounds, worldBounds;
    GUID parentId = GUID::Null();
    GUID previewId = GUID::Null();
    float minHeight = utFloatGrid::NoValue;
    float maxHeight = utFloatGrid::NoValue;
    // The node's parameter list in its tagged form; none when the node has none. Reading makes it
    // with the maker installed under tfParameterListMakerKey. Copies share it.
    std::shared_ptr<tfStreamObject> parameters;
};
