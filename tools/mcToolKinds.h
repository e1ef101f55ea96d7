#pragma once
// The kinds of cutting tools: each builds its profile from a few parameters (the diameter from
// its cutting data, an angle, a tip or corner radius), names itself, stores its parameters after
// the mcTool record (int32 version 1, then its fields) and answers some queries by closed
// formulas. Every kind can be made empty by name for reading archives. The constructors from
// parameters build the profile at once and make the default name when the data has none.
//
// A kind's reader refuses a version other than 1 with "<class>::Serialize - wrong version" (the
// diamond drag reads versions 1 and 2 of its own part).

#include <memory>

#include "tools/mcTool.h"

class kdContour;

class mcBallNoseTool : public mcTool {
    CALVORA_DECLARE_SERIAL(mcBallNoseTool)
public:
    mcBallNoseTool() = default;
    explicit mcBallNoseTool(const mcToolData& data);
    void Serialize(Archive& ar) override;

    std::string GetSizeText() const override;
    std::unique_ptr<mcTool> Clone(bool metric) const override;
    std::unique_ptr<mcTool> CreateOffsetTool(double allowance, bool metric) const override;
    void MakeDefaultName() override;
    bool IsSameTool(const SerialObject* other) const override;
    bool CutGrid(const gePoint3& tip, const mcCellRange& columns, const mcCellRange& rows, double radiusSquared,
                 cmMeshModel* grid) override;
    float GetCellContactHeight(const gePoint2& point, float startHeight, const mcCellRange& columns,
                               const mcCellRange& rows, double radiusSquared, const cmMeshModel* grid) const override;
    // Quarter circle to (R, R), up to 10R, back to the axis. True when the tool became usable.
    bool BuildProfile();
};

class mcEndMillTool : public mcTool {
    CALVORA_DECLARE_SERIAL(mcEndMillTool)
public:
    mcEndMillTool() = default;
    // A flute length of 0 means 25 (millimetres) or 1 (inches); the flag has no effect.
    mcEndMillTool(const mcToolData& data, double fluteLength = 0.0, bool unused = false);
    void Serialize(Archive& ar) override;

    std::string GetSizeText() const override;
    std::unique_ptr<mcTool> Clone(bool metric) const override;
    std::unique_ptr<mcTool> CreateOffsetTool(double allowance, bool metric) const override;
    float GetFlatRadius(bool metric) const override;
    void MakeDefaultName() override;
    bool HasFlatBottom() const override { return true; }
    bool IsSameTool(const SerialObject* other) const override;
    bool CutGrid(const gePoint3& tip, const mcCellRange& columns, const mcCellRange& rows, double radiusSquared,
                 cmMeshModel* grid) override;
    virtual int GetKindCode() const { return EndMill; }
    // (0, 0), (R, 0), (R, L), (R, 8D), (0, 8D). True when the tool became usable.
    bool BuildProfile(double fluteLength);
};

class mcRadiusedEndMillTool : public mcTool {
    CALVORA_DECLARE_SERIAL(mcRadiusedEndMillTool)
public:
    mcRadiusedEndMillTool() = default;
    // The corner radius is at most the radius.
    mcRadiusedEndMillTool(double cornerRadius, const mcToolData& data);
    void Serialize(Archive& ar) override;

    std::string GetSizeText() const override;
    std::unique_ptr<mcTool> Clone(bool metric) const override;
    std::unique_ptr<mcTool> CreateOffsetTool(double allowance, bool metric) const override;
    float GetTipRadius(bool metric) const override;
    void MakeDefaultName() override;
    bool IsSameTool(const SerialObject* other) const override;
    bool BuildProfile();
    float GetCornerRadius() const { return m_cornerRadius; }

private:
    float m_cornerRadius = 0.0f;
};

class mcVBitTool : public mcTool {
    CALVORA_DECLARE_SERIAL(mcVBitTool)
public:
    mcVBitTool() = default;
    // angle: the included angle in degrees.
    mcVBitTool(double angle, const mcToolData& data);
    void Serialize(Archive& ar) override;

    std::string GetSizeText() const override;
    std::unique_ptr<mcTool> Clone(bool metric) const override;
    // slope x r and z / slope, with no cap and no conversion.
    float GetHeightAtRadius(float radius, bool metric) const override;
    float GetRadiusAtHeight(float height, bool metric) const override;
    void MakeDefaultName() override;
    float GetFullWidthDepth(bool metric) const override;
    double GetAngle() const override { return m_angle; }
    bool IsSameTool(const SerialObject* other) const override;
    // Passes that each remove the same cross-section area: pass n at first depth x sqrt(n + 1).
    int GetPassCount(double firstDepth, double totalDepth) const override;
    float GetNthPassDepth(int n, double firstDepth) const override;
    bool CutGrid(const gePoint3& tip, const mcCellRange& columns, const mcCellRange& rows, double radiusSquared,
                 cmMeshModel* grid) override;
    virtual int GetKindCode() const { return VBit; }
    // The V, a short full-width side, a step in to the shank, the shank and the top. False only
    // when the polyline cannot be made.
    bool BuildProfile();
    float GetSlope() const { return m_slope; }

    // The most passes GetPassCount answers.
    static constexpr int kMaxPasses = 100;

protected:
    double m_angle = 0.0;
    float m_slope = 0.0f; // tan(90 - angle / 2), not stored
};

class mcEngravingTool : public mcTool {
    CALVORA_DECLARE_SERIAL(mcEngravingTool)
public:
    mcEngravingTool() = default;
    mcEngravingTool(double angle, double tipDiameter, const mcToolData& data);
    void Serialize(Archive& ar) override;

    std::string GetSizeText() const override;
    std::unique_ptr<mcTool> Clone(bool metric) const override;
    std::unique_ptr<mcTool> CreateOffsetTool(double allowance, bool metric) const override;
    float GetHeightAtRadius(float radius, bool metric) const override;
    float GetRadiusAtHeight(float height, bool metric) const override;
    float GetFlatRadius(bool metric) const override;
    void MakeDefaultName() override;
    bool HasFlatBottom() const override { return m_tipRadius > 0.0f; }
    float GetFullWidthDepth(bool metric) const override;
    double GetAngle() const override { return m_angle; }
    bool IsSameTool(const SerialObject* other) const override;
    bool CutGrid(const gePoint3& tip, const mcCellRange& columns, const mcCellRange& rows, double radiusSquared,
                 cmMeshModel* grid) override;
    bool BuildProfile();
    float GetTipRadiusValue() const { return m_tipRadius; }
    float GetSlope() const { return m_slope; }

private:
    double m_angle = 0.0;
    float m_tipRadius = 0.0f;
    float m_slope = 0.0f;
};

// The tapered ball nose: a cone with a ball tip.
class mcRadiusedEngravingTool : public mcTool {
    CALVORA_DECLARE_SERIAL(mcRadiusedEngravingTool)
public:
    mcRadiusedEngravingTool() = default;
    // An angle above 179.9 is halved, and 90 when still above; the tip radius is at most the
    // radius.
    mcRadiusedEngravingTool(double angle, double tipRadius, const mcToolData& data);
    void Serialize(Archive& ar) override;

    std::string GetSizeText() const override;
    std::unique_ptr<mcTool> Clone(bool metric) const override;
    std::unique_ptr<mcTool> CreateOffsetTool(double allowance, bool metric) const override;
    float GetFlatRadius(bool metric) const override;
    float GetTipRadius(bool metric) const override;
    void MakeDefaultName() override;
    float GetFullWidthDepth(bool metric) const override;
    double GetAngle() const override { return m_angle; }
    bool IsSameTool(const SerialObject* other) const override;
    bool CutGrid(const gePoint3& tip, const mcCellRange& columns, const mcCellRange& rows, double radiusSquared,
                 cmMeshModel* grid) override;
    float GetCellContactHeight(const gePoint2& point, float startHeight, const mcCellRange& columns,
                               const mcCellRange& rows, double radiusSquared, const cmMeshModel* grid) const override;
    bool BuildProfile();
    float GetTipRadiusValue() const { return m_tipRadius; }
    float GetSlope() const { return m_slope; }
    float GetTangentRadius() const { return m_tangentRadius; }
    float GetTangentRadiusSquared() const { return m_tangentRadiusSquared; }
    float GetTangentHeight() const { return m_tangentHeight; }

private:
    double m_angle = 0.0;
    float m_tipRadius = 0.0f;
    float m_slope = 0.0f;
    float m_tangentRadius = 0.0f;
    float m_tangentRadiusSquared = 0.0f; // not stored
    float m_tangentHeight = 0.0f;
};

class mcDrillTool : public mcTool {
    CALVORA_DECLARE_SERIAL(mcDrillTool)
public:
    mcDrillTool() = default;
    // The feed rate follows the plunge rate (x 3.123); a point angle below 0 or above 179.9 is a
    // flat drill (0).
    mcDrillTool(const mcToolData& data, double pointAngle);
    void Serialize(Archive& ar) override;

    std::string GetSizeText() const override;
    std::unique_ptr<mcTool> Clone(bool metric) const override;
    std::unique_ptr<mcTool> CreateOffsetTool(double allowance, bool metric) const override;
    void MakeDefaultName() override;
    bool IsSameTool(const SerialObject* other) const override;
    virtual int GetKindCode() const { return Drill; }
    bool BuildProfile();
    double GetPointAngle() const { return m_pointAngle; }

    // Feed rate of a drill per unit of plunge rate.
    static constexpr double kFeedPerPlunge = 3.123;

private:
    double m_pointAngle = 0.0;
};

class mcFormTool : public mcTool {
    CALVORA_DECLARE_SERIAL(mcFormTool)
public:
    mcFormTool() = default;
    // The profile from an open contour; a missing or closed one gives no profile.
    mcFormTool(const kdContour* contour, const mcToolData& data);
    // A copy of the polyline as the profile, none for none.
    mcFormTool(const kdBulgePolyline* polyline, const mcToolData& data);
    void Serialize(Archive& ar) override;

    std::string GetSizeText() const override;
    std::unique_ptr<mcTool> Clone(bool metric) const override;
    void MakeDefaultName() override;
    bool IsSameTool(const SerialObject* other) const override;
};

class mcDiamondDragTool : public mcVBitTool {
    CALVORA_DECLARE_SERIAL(mcDiamondDragTool)
public:
    mcDiamondDragTool() = default;
    // Built as a V-bit (so named as one); its stepdown is 0.99 x the V depth at its radius.
    mcDiamondDragTool(double lineWidth, double angle, const mcToolData& data);
    void Serialize(Archive& ar) override;

    std::string GetSizeText() const override;
    std::unique_ptr<mcTool> Clone(bool metric) const override;
    bool IsSameTool(const SerialObject* other) const override;
    int GetKindCode() const override { return DiamondDrag; }
    float GetLineWidth(bool metric) const { return Converted(static_cast<float>(m_lineWidth), metric); }

private:
    double m_lineWidth = 0.1;
};

// Begin (kind 11) or end (kind 12) of a group of a tool database; the begin marker's name is the
// group's name. No profile.
class mcToolGroupMarker : public mcTool {
    CALVORA_DECLARE_SERIAL(mcToolGroupMarker)
public:
    mcToolGroupMarker() = default;
    mcToolGroupMarker(int32_t kind, const mcToolData& data);
    void Serialize(Archive& ar) override;

    std::unique_ptr<mcTool> Clone(bool metric) const override;
    bool IsExpanded() const { return m_expanded; }
    void SetExpanded(bool expanded) { m_expanded = expanded; }

private:
    bool m_expanded = false;
};
