#pragma once
// mcToolpathSettings: the program-wide values behind the machining-time estimate and the default
// calculation tolerances, kept in the profile.
//
// Time estimate, section "ToolpathSummaryForm": "RapidRate" (default 100; a negative rate becomes
// 100), "RapidUnits" (the tool rate-unit codes 0 to 5, default 0; any other code becomes 0) and
// "ScaleFactor" (applied to cutting and retract time, default 2; below 1 becomes 1). All three are
// read together on first use; the setters repair the same way and write nothing until
// SaveTimeSettings.
//
// Tolerances, section "Toolpaths", stored in inches: kind 0 (3D) "DefaultInchTolerance3d", kind 1
// (2D) "DefaultInchTolerance2d", kind 2 (V-bit carving) "DefaultInchToleranceChamfrel", each
// 0.01 mm by default and held within 0.00004 .. 0.02 inch whenever it is read or set.
//
// User-interface thread only: the values are cached in one process-wide record without a lock.

#include "foundation/services/AppJobUnits.h"
#include "foundation/settings/AppDefaultsServices.h"

class mcToolpathSettings {
public:
    static constexpr const char* kTimeSection = "ToolpathSummaryForm";
    static constexpr const char* kToleranceSection = "Toolpaths";
    // Whether the toolpaths toolbox shows the detailed material summary: written by the position
    // form's switch, read by the shell as it builds the toolbox.
    static constexpr const char* kDetailedSummarySection = "Toolpaths";
    static constexpr const char* kDetailedSummaryKey = "ShowDetailedSummary";
    // 0.01 mm in inches, the default of every kind.
    static constexpr double kDefaultInchTolerance = 0.01 * kInchesPerMillimetre;
    static constexpr double kMinInchTolerance = 0.00004;
    static constexpr double kMaxInchTolerance = 0.02;

    static double GetRapidRate();
    static int GetRapidUnits();
    static double GetScaleFactor();
    static void SetRapidRate(double rate);
    static void SetRapidUnits(int units);
    static void SetScaleFactor(double factor);
    // Writes the three time values into "ToolpathSummaryForm".
    static void SaveTimeSettings();

    // The tolerance of kind 0, 1 or 2 (any other kind: 0.01 mm), in millimetres or inches.
    static double GetDefaultTolerance(bool inMM, int kind);
    // Stores the value (in millimetres when inMM) as inches, clamped, for kind 0, 1 or 2, and
    // writes it when save is set. True when the value lay inside the range; another kind stores
    // nothing and answers false.
    static bool SetDefaultTolerance(double value, bool inMM, bool save, int kind);
    // All three back to 0.01 mm, written.
    static void ResetDefaultTolerances();
    // The preferences' hooks given, with their curve tolerances read and written here (the shell
    // installs them so).
    static AppDefaultsServices::Hooks WithTolerances(AppDefaultsServices::Hooks hooks);
    // Whether the value differs from 0.01 mm by more than 1 % of it.
    static bool IsNonStandardTolerance(double value, bool inMM);

    // Forgets the cached values, so that the next read loads them from the profile again (a new
    // profile was installed).
    static void ForgetLoadedSettings();
};
