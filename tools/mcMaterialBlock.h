#pragma once
// mcMaterialBlock: the block of material of a job: its units, its box in job coordinates and
// where the job's origin lies on it, across (XY origin) and in depth (Z origin). Toolpath code
// turns depths below the material surface into job Z values through it.
//
// A block whose box is unset stands for a job without a block yet: width, height, thickness and
// every depth query answer 0 and the origin point is unset (DBL_MAX). The setters answer false
// and change nothing for a non-positive size or an unset box.

#include <string_view>

#include "foundation/ge/geBox.h"
#include "foundation/services/mcMaterialBlockInfo.h"
#include "platform/Archive.h"

class mcMaterialBlock : public SerialObject, public mcMaterialBlockInfo {
    CALVORA_DECLARE_SERIAL(mcMaterialBlock)
public:
    // Where the job's X/Y zero lies on the block.
    enum XYOrigin { XYLowerLeft = 0, XYLowerRight = 1, XYUpperRight = 2, XYUpperLeft = 3, XYCentre = 4 };
    // Where Z zero lies: on the top surface, in the middle of the thickness, at the bottom.
    enum ZOrigin { ZSurface = 0, ZMiddle = 1, ZBottom = 2 };

    mcMaterialBlock() = default; // unset box, inches, XY origin 0, Z origin 0
    // A copy is a plain block: it never speaks for the program's units (SetPublishesUnits).
    mcMaterialBlock(const mcMaterialBlock& other);
    mcMaterialBlock& operator=(const mcMaterialBlock& other);
    bool operator==(const mcMaterialBlock& other) const;

    // The application's block of the open job decides the program's units: once it publishes,
    // every setting of its units (SetBlock, ReadParameters, a stored block read, an assignment)
    // sets the program-wide flag that IsMetric reads. Other blocks leave that flag alone.
    void SetPublishesUnits(bool publishes) { m_publishesUnits = publishes; }

    bool IsInMM() const override { return m_inMM; }
    double GetWidth() const override { return m_box.isUnset() ? 0.0 : m_box.max.x - m_box.min.x; }
    double GetHeight() const override { return m_box.isUnset() ? 0.0 : m_box.max.y - m_box.min.y; }
    double Thickness() const override { return m_box.sizeZ(); }

    const geBox3& GetBox() const { return m_box; }
    gePoint3 GetMinCorner() const override { return m_box.min; }
    int GetXYOrigin() const { return m_xyOrigin; }
    int GetZOrigin() const override { return m_zOrigin; }

    // The job origin's position on the block; both coordinates DBL_MAX for an unset box.
    gePoint2 GetXYOriginPoint() const;
    // Depth of Z zero below the surface: 0, T/2 or T by the Z origin (0 for an unknown code).
    double GetZOriginDepth() const;
    // A level measured from the surface (0 at the top, negative below) in the job's Z frame; 0
    // for an unknown Z origin code.
    double ZFromSurface(double z) const;
    // The job Z of a depth d below the surface; an unknown code counts as the surface origin.
    double DepthToZ(double depth) const;
    // ZFromSurface(-depth): DepthToZ for the known codes, 0 for others.
    double ZFromDepth(double depth) const { return ZFromSurface(-depth); }

    // The box's minimum corner for the origin point p by the XY origin (unknown codes as 0), and
    // the inverse.
    gePoint2 MinCornerFromOrigin(double width, double height, const gePoint2& p) const;
    gePoint2 OriginFromMinCorner(double width, double height, const gePoint2& corner) const;

    // The whole block; false, nothing changed, when a size is not positive. An unknown Z origin
    // code puts the block at [0, T].
    bool SetBlock(bool inMM, double width, double height, double thickness, int xyOrigin, const gePoint2& origin,
                  int zOrigin);
    // A new XY origin and its point, keeping the size; false for an unset box.
    bool SetXYOrigin(int xyOrigin, const gePoint2& origin);
    // A new thickness placed by the current Z origin (unknown codes: [0, 0]); false for T <= 0 or
    // an unset box.
    bool SetThickness(double thickness);
    // A new Z origin; the block moves to the new Z frame.
    void SetZOrigin(int zOrigin);

    // The new-job block under the given profile section. Writing writes nothing for an unset box;
    // reading takes the current units as the default of "InMM" and the 250 x 250 x 10 mm (or
    // 10 x 10 x 0.5 inch) block from Z 0 up for missing sizes, and keeps the box as read.
    void WriteParameters(std::string_view section) const;
    void ReadParameters(std::string_view section);

    // Version 5: units, surface flag, the box's corners, XY origin and Z origin. Versions 1 to 5
    // are read; a newer one throws "mcMaterialBlock::Serialize - wrong version".
    void Serialize(Archive& ar) override;

private:
    // The remembered parameters, one row a key, walked by a utSettingsLoad or a utSettingsSave.
    template <class Self, class Walk> static void WalkParameters(Self& self, Walk& walk);
    // The Z extent of a block of thickness T for a Z origin code: [-T, 0], [-T/2, T/2], [0, T];
    // [0, unknownHigh] for any other code.
    static void ZExtent(int zOrigin, double thickness, double unknownHigh, double& low, double& high);
    // Hands the units to the program-wide flag when this block publishes them.
    void PublishUnits() const;

    bool m_inMM = false;
    geBox3 m_box;
    int m_xyOrigin = XYLowerLeft;
    int m_zOrigin = ZSurface;
    bool m_publishesUnits = false;
};

// Reads a stored mcMaterialBlock object (class tag and record); the caller owns it.
Archive& operator>>(Archive& ar, mcMaterialBlock*& block);
