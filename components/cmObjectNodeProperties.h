#pragma once
// The user-editable properties every component node carries, also used on their own as a value
// by clipart records and undo records: identity and name, how the node's heights combine with
// those below (Z scale, Z offset, combine mode), colour, visibility, the placement (local-to-world
// transform into the parent's frame, its inverse, bounds, XY scale) and the tilt and fade planes.
//
// The user-visible Z offset is XY scale x the stored offset, so that a component scaled in XY
// has its Z offset scaled with it. Tilt and fade points are kept in the node's local frame;
// their setters take points in the parent's frame and refuse unset or coincident points. Points
// are equal within 0.00001.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "components/cmCombineMode.h"
#include "foundation/ge/geBox.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/gePlane.h"
#include "foundation/ge/gePoint.h"
#include "foundation/imaging/utFloatGrid.h"
#include "platform/Guid.h"

class cmGroupNode;
class tfNodeProperties;
class utParameterList;

class cmObjectNodeProperties {
public:
    // Copy masks of CopyProperties and CopyPropertiesTo.
    enum CopyMask : uint32_t {
        CopyId = 0x001,
        CopyName = 0x002,
        CopyCombineMode = 0x004,
        CopyColour = 0x008,
        CopyZ = 0x010, // Z scale, stored Z offset, XY scale
        CopyTilt = 0x020,
        CopyFade = 0x040,
        CopyParameters = 0x080,
        CopyPlacement = 0x100,
        CopyParent = 0x200,
        CopyVisible = 0x400,
        CopyAll = 0xFFFF,
    };

    // A new id, its text as the name, MergeHeighest, visible, everything else at its default.
    cmObjectNodeProperties();
    // The defaults with this mode and name; an empty name becomes the id's text.
    cmObjectNodeProperties(cmCombineMode mode, std::string_view name);
    // Every property group (CopyAll).
    cmObjectNodeProperties(const cmObjectNodeProperties& other);
    cmObjectNodeProperties& operator=(const cmObjectNodeProperties&) = delete;
    virtual ~cmObjectNodeProperties();

    // -- Virtual setters, which a node overrides to report the change to its tree.

    virtual void SetName(std::string_view name);
    virtual void SetId(const GUID& id);
    virtual void SetCombineMode(cmCombineMode mode);
    // Stores value / XY scale (value itself while the XY scale is 0).
    virtual void SetZOffset(float value);
    virtual void SetVisible(bool visible);
    virtual bool IsVisible() const { return m_visible != 0; }
    // Tilt is used and a plane exists.
    virtual bool IsTilted() const { return m_useTilt && m_tiltPlane; }
    virtual void SetUseTilt(bool use);
    virtual bool GetUseTilt() const { return m_useTilt != 0; }
    // Points in the parent's frame; the angle (degrees) is clamped to [-80, 80]. The plane adds 0
    // at point 1 and rises by sin(angle) per unit of world distance towards point 2. False,
    // nothing changed, for unset or coincident points.
    virtual bool SetTiltData(const gePoint2& point1, const gePoint2& point2, double angle);
    virtual bool IsFaded() const { return m_useFade && m_fadePlane; }
    virtual void SetUseFade(bool use);
    virtual bool GetUseFade() const { return m_useFade != 0; }
    // The fade factor is 1 at point 1 and 1 - amount at point 2 (amount clamped to [0, 1]),
    // linear along the direction, clamped to [0, 1] where applied.
    virtual bool SetFadeData(const gePoint2& point1, const gePoint2& point2, double amount);
    // A group passes the flag to all its descendants.
    virtual void SetIncluded(bool included);

    // -- Reading and the rest.

    const GUID& GetId() const { return m_id; }
    const std::string& GetName() const { return m_name; }
    cmCombineMode GetCombineMode() const { return m_combineMode; }
    bool IsIncluded() const { return m_included != 0; }
    float GetZScale() const { return m_zScale; }
    float GetStoredZOffset() const { return m_zOffset; }
    float GetZOffset() const { return m_xyScale * m_zOffset; }
    float GetXYScale() const { return m_xyScale; }
    int32_t GetColourMode() const { return m_colourMode; }
    uint32_t GetColour() const { return m_colour; }
    void SetColour(uint32_t colour) { m_colour = colour; }
    bool GetEmptyFlag() const { return m_empty != 0; }
    void SetEmptyFlag(bool empty) { m_empty = empty ? 1 : 0; }
    const geMatrix3& GetLocalToWorld() const { return m_localToWorld; }
    const geMatrix3& GetWorldToLocal() const { return m_worldToLocal; }
    const geBox2& GetLocalBounds() const { return m_localBounds; }
    const geBox2& GetWorldBounds() const { return m_worldBounds; }
    cmGroupNode* GetParent() const { return m_parent; }
    const GUID& GetParentId() const { return m_parentId; }
    const GUID& GetPreviewId() const { return m_previewId; }
    void SetPreviewId(const GUID& id) { m_previewId = id; }
    double GetTiltAngle() const { return m_tiltAngle; }
    double GetFadeAmount() const { return m_fadeAmount; }

    // The stored points mapped to the parent's frame (unset ones stay unset), and the angle or
    // amount when asked.
    void GetTiltData(gePoint2& point1, gePoint2& point2, double* angle) const;
    void GetFadeData(gePoint2& point1, gePoint2& point2, double* amount) const;
    // Whether asking for these tilt (fade) settings would change anything.
    bool TiltWouldChange(const gePoint2& point1, const gePoint2& point2, double angle, bool use) const;
    bool FadeWouldChange(const gePoint2& point1, const gePoint2& point2, double amount, bool use) const;
    // Switched on, all four coordinates set and the angle (amount) not 0.
    bool HasValidTilt() const;
    bool HasValidFade() const;
    // Fade then tilt at a local point: the fade factor multiplies height and effective Z offset,
    // the tilt adds. A height of 9999999 is left alone.
    void ApplyTiltAndFade(const gePoint2& local, float& height, float& zOffset) const;
    // Whether ApplyTiltAndFade can change anything, so that runs of cells may skip it.
    bool ShapesHeights() const { return (m_useFade && m_fadePlane) || (m_useTilt && m_tiltPlane); }
    // The colour a node gives its heights: its own in colour mode 1, the incoming one in mode 0
    // when there is one, else fallback.
    uint32_t ChooseColour(uint32_t fallback, const uint32_t* incoming) const
    {
        if (m_colourMode == 1)
            return m_colour;
        if (m_colourMode == 0 && incoming)
            return *incoming;
        return fallback;
    }

    // The user-editable properties back to their defaults; id, name, parent, preview id and
    // parameters are kept.
    void SetDefaults();
    // Both matrices identity, both boxes unset.
    void ResetPlacement();
    // The property groups of mask from source (nothing for none or mask 0). Included, preview
    // id, the height range, the empty flag and the reserved GUID are never copied.
    void CopyProperties(const cmObjectNodeProperties* source, uint32_t mask);
    // The same into target, without visibility.
    void CopyPropertiesTo(cmObjectNodeProperties* target, uint32_t mask) const;

    // A parameter of that name and type exists.
    bool HasParameter(std::string_view name, int32_t type) const;
    // Sets a text parameter, making the list on first use.
    void SetParameterText(std::string_view name, std::string_view value);
    utParameterList* GetParameterList() const { return m_parameters.get(); }

    // The tagged form of clipart files, through the tagged format's record of node properties.
    void ToTagged(tfNodeProperties& tagged) const;
    // Takes the tagged properties and rebuilds the tilt and fade planes from them.
    void FromTagged(const tfNodeProperties& tagged);

protected:
    // Recomputes the XY scale from the placement; kept only when above 0.
    void UpdateXYScale();
    // The length of world-to-local(d) - world-to-local(0, 0) for the unit direction from point 1
    // to point 2, inverted: the scale of the placement along that direction; 1 for unset or
    // coincident points or a zero length.
    double DirectionScale(const gePoint2& point1, const gePoint2& point2) const;
    void ResetHeightRange() { m_minZ = m_maxZ = utFloatGrid::NoValue; }

    GUID m_id;
    std::string m_name;
    cmCombineMode m_combineMode = cmCombineMode::MergeHeighest;
    uint8_t m_empty = 0;
    uint8_t m_visible = 1;
    uint8_t m_included = 0;
    float m_zScale = 1.0f;
    float m_zOffset = 0.0f;
    float m_xyScale = 1.0f;
    int32_t m_colourMode = 0;
    uint32_t m_colour = 0x7F7F7F;
    uint8_t m_useTilt = 0;
    double m_tiltAngle = 0.0;
    gePoint2 m_tiltPoint1, m_tiltPoint2;
    std::unique_ptr<gePlane> m_tiltPlane;
    uint8_t m_useFade = 0;
    double m_fadeAmount = 0.5;
    gePoint2 m_fadePoint1, m_fadePoint2;
    std::unique_ptr<gePlane> m_fadePlane;
    geMatrix3 m_localToWorld = geMatrix3::identity();
    geMatrix3 m_worldToLocal = geMatrix3::identity();
    geBox2 m_localBounds;
    geBox2 m_worldBounds;
    cmGroupNode* m_parent = nullptr;
    GUID m_parentId = GUID::Null();
    GUID m_previewId = GUID::Null();
    float m_minZ = utFloatGrid::NoValue;
    float m_maxZ = utFloatGrid::NoValue;
    std::unique_ptr<utParameterList> m_parameters;
    GUID m_reserved = GUID::Null();
};
