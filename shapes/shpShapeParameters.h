#pragma once
// The settings record of a shape made from closed vectors: profile, height limiting, combine
// mode, base and limit height, angle, tolerance and tilt, with the coefficients derived from the
// angle. It turns a cell's distance d from the centre of its inscribed circle and the circle's
// radius r into a height (ProfileHeight, or the fixed evaluator of GetProfileFunction for a tight
// loop), compares two records as the shape form needs, and stores itself in a form's profile
// section and in a component's named values. Setters refuse values out of range and keep the
// old value; readers never fail: an int out of range becomes 0 and a missing key keeps the
// current value.

#include <string_view>

#include "foundation/ge/gePoint.h"

class luaParameterList;

enum shpProfile : int {
    shpProfileRound = 0,
    shpProfileAngled = 1,
    shpProfileFlat = 2,
    shpProfilePointed = 3, // normalised t^2, scaled by the shape cache
    shpProfileSCurve = 4,  // normalised (1 - cos(pi t)) / 2, scaled by the shape cache
    shpProfilePlain = 5,
};

enum shpHeightLimiting : int {
    shpLimitNone = 0,
    shpLimitToHeight = 1,
    shpLimitScaleToHeight = 2,
    shpLimitFixedHeight = 3,
};

class shpShapeParameters;
// A height evaluator: (parameters, d, r) -> height.
using shpProfileFunction = double (*)(const shpShapeParameters& parameters, double d, double r);

double shpRoundProfileHeight(const shpShapeParameters& parameters, double d, double r);
double shpRoundLimitedProfileHeight(const shpShapeParameters& parameters, double d, double r);
double shpAngledProfileHeight(const shpShapeParameters& parameters, double d, double r);
double shpAngledLimitedProfileHeight(const shpShapeParameters& parameters, double d, double r);
double shpFlatProfileHeight(const shpShapeParameters& parameters, double d, double r);

class shpShapeParameters {
public:
    // Round profile, no limiting, combine mode 0, base and limit 0, angle 45, tilt off at 10
    // degrees with anchor and direction unset; tolerance 0.05 mm in the job's units.
    shpShapeParameters();

    // False for a profile outside 0..5; the angled profile clamps the angle to [-89.9, 89.9].
    // Answers Recompute otherwise.
    bool SetProfile(int profile);
    bool SetHeightLimiting(int limiting); // false outside 0..3, else Recompute
    bool SetCombineMode(int mode);        // false outside 0..5, else Recompute
    // Angled: below -89.9 gives -45, above 89.9 gives 45; other profiles clamp to [-90, 90].
    bool SetAngle(double angle);
    bool SetTiltType(int type); // false outside 0..2
    void SetBaseHeight(float height) { m_baseHeight = height; }
    // The limiting radius depends on it; answers Recompute.
    bool SetLimitHeight(float height);
    void SetTolerance(double tolerance) { m_tolerance = tolerance; }
    void SetTiltAnchor(const gePoint2& anchor) { m_tiltAnchor = anchor; }
    void SetTiltDirection(const gePoint2& direction) { m_tiltDirection = direction; }
    void SetTiltAngle(double angle) { m_tiltAngle = angle; }

    int GetProfile() const { return m_profile; }
    int GetHeightLimiting() const { return m_heightLimiting; }
    int GetCombineMode() const { return m_combineMode; }
    float GetBaseHeight() const { return m_baseHeight; }
    float GetLimitHeight() const { return m_limitHeight; }
    double GetAngle() const { return m_angle; }
    double GetTolerance() const { return m_tolerance; }
    int GetTiltType() const { return m_tiltType; }
    const gePoint2& GetTiltAnchor() const { return m_tiltAnchor; }
    const gePoint2& GetTiltDirection() const { return m_tiltDirection; }
    double GetTiltAngle() const { return m_tiltAngle; }
    // The radius of the inscribed circle whose arc just reaches the limit height (round profile).
    double GetLimitingRadius() const { return m_limitingRadius; }

    // The coefficients of the angle. False for an angle outside the profile's range, or a round
    // profile limited to a height that is not positive; what was computed so far stands.
    bool Recompute();

    // The height of a cell at distance d from the centre of an inscribed circle of radius r.
    double ProfileHeight(double d, double r) const;
    // The evaluator that gives ProfileHeight's value for the current settings without branching
    // on them per cell.
    shpProfileFunction GetProfileFunction() const;

    // Equal for the shape form: the tolerance is never compared, the angle not for the flat
    // profile, the limit height not without limiting, the tilt only when on.
    bool IsEqual(const shpShapeParameters& other, bool ignoreCombineMode) const;
    // Anchor and direction set and at least 1e-5 apart.
    bool HasTiltVector() const;

    // The form's settings, without the tilt. False for an empty section name.
    bool SaveToProfile(std::string_view section) const;
    bool LoadFromProfile(std::string_view section);
    // On a component, tilt included. The writer is false without a list; the reader leaves the
    // coefficients to the next setter or Recompute.
    bool WriteToParameters(luaParameterList* parameters) const;
    void ReadFromParameters(luaParameterList* parameters);
    // True when the list holds an int "shpVersion".
    static bool HasShapeParameters(const luaParameterList* parameters);

private:
    // The remembered settings, one row a key, walked by a utSettingsLoad or a utSettingsSave.
    template <class Self, class Walk> static void WalkSettings(Self& self, Walk& walk);
    friend double shpRoundProfileHeight(const shpShapeParameters&, double, double);
    friend double shpRoundLimitedProfileHeight(const shpShapeParameters&, double, double);
    friend double shpAngledProfileHeight(const shpShapeParameters&, double, double);
    friend double shpAngledLimitedProfileHeight(const shpShapeParameters&, double, double);
    friend double shpFlatProfileHeight(const shpShapeParameters&, double, double);

    int m_profile = shpProfileRound;
    int m_heightLimiting = shpLimitNone;
    int m_combineMode = 0;
    float m_baseHeight = 0.0f;
    float m_limitHeight = 0.0f;
    double m_angle = 45.0;
    double m_tolerance = 0.05;
    int m_tiltType = 0;
    gePoint2 m_tiltAnchor;
    gePoint2 m_tiltDirection;
    double m_tiltAngle = 10.0;

    // Derived by Recompute. The sine and 1 - sine are of |angle|: the sign of the angle only
    // turns the rise of the round profile down.
    double m_tan = 1.0;
    double m_sin = 0.0;
    double m_oneMinusSin = 1.0;
    double m_cos = 1.0;
    double m_sign = 1.0;
    double m_limitingRadius = 0.0;
};
