#pragma once
// The trace settings, one record for the whole process, shared by every user of bitmap tracing
// and read by the curve fitter: the corner limit (alpha above which a polygon corner stays sharp)
// and the pixel tolerance of merged curves, in pixels. Fits read them without a lock, so they
// change only between tracing runs, on the user-interface thread.

// The profile section and keys the settings are kept under.
inline constexpr const char* kTraceSettingsSection = "TraceBitmap";

double GetTraceCornerLimit();    // default 1.0
double GetTracePixelTolerance(); // default 0.2
// Store the value clamped to 0.1 .. 5 and 0.01 .. 3.
void SetTraceCornerLimit(double limit);
void SetTracePixelTolerance(double tolerance);
// Reads "CornerLimit" and "PixelTolerance", the current values as defaults; the values read are
// stored as they are, without clamping.
void LoadTraceSettings();
void SaveTraceSettings();
