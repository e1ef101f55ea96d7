#pragma once
// The program-wide preferences of the profile section "AppDefaults", cached one value per key.
// The cached values hold the defaults until LoadAppDefaults reads the profile at start-up; each
// setter stores its value and writes it to the profile at once. Colours are 0x00BBGGRR.
// User-interface thread only. Reading never fails: a missing or unreadable profile value gives
// the default.

#include <cstdint>

inline constexpr const char* kAppDefaultsSection = "AppDefaults";

// Reads every value from the profile (the cached value as its default), writes back the 3D view
// values, and sets the nudge distance of the job's units.
void LoadAppDefaults();
// Every value back to its default and written, except ShowKinectUI, ShowAlignmentTools,
// PrintShadedBackground and WorkerThreads, which keep theirs; also resets the default curve tolerances and sets
// the nudge distance to 0.5 mm or 0.01968503937 inch by the job's units.
void ResetAppDefaults();
// Puts every cached value back to its value at program start, without touching the profile
// (tests, and a restart of the settings).
void ClearAppDefaultsCache();

bool GetShowKinectUI();
// Read by the tool-database dialog; there is no setter, the reset puts it back to true.
bool GetRecalcFeedratesWhenChangeUnits();

bool GetWindowPreserveTabLayout();
void SetWindowPreserveTabLayout(bool value);
bool GetWindowPreserveDialogLayout();
void SetWindowPreserveDialogLayout(bool value);
bool GetWindowPreserveViewLayout();
void SetWindowPreserveViewLayout(bool value);
bool GetWindowShowSplashScreen();
void SetWindowShowSplashScreen(bool value);
bool GetSwapTo3dWhenCalcToolpath();
void SetSwapTo3dWhenCalcToolpath(bool value);
bool GetCreate2dToolpathPreviews();
void SetCreate2dToolpathPreviews(bool value);
uint32_t Get2dToolpathPreviewSolidColour();
void Set2dToolpathPreviewSolidColour(uint32_t colour);
bool GetToolpathOpsVisibleWithPreview();
void SetToolpathOpsVisibleWithPreview(bool value);
// Seconds that geometry fixing may run before a calculation gives up.
int GetToolpathGeometryFixingTimeout();
// Below 15 becomes 15; above 600 becomes 60, the default.
void SetToolpathGeometryFixingTimeout(int seconds);
bool GetSelectSheetsWhenEditToolpaths();
void SetSelectSheetsWhenEditToolpaths(bool value);
bool GetProcessUserScripts();
void SetProcessUserScripts(bool value);
bool GetShowAlignmentTools();
void SetShowAlignmentTools(bool value);
bool Get3dViewUseShadedBackground();
void Set3dViewUseShadedBackground(bool value);
uint32_t Get3dViewTopShadedBackgroundColour();
// Also sets the 3D view's working copy of the colour.
void Set3dViewTopShadedBackgroundColour(uint32_t colour);
uint32_t Get3dViewBottomShadedBackgroundColour();
// Also sets the 3D view's working copy of the colour.
void Set3dViewBottomShadedBackgroundColour(uint32_t colour);
// Read from the profile at each call, with the cached value as the default.
bool Get3dViewDrawOrigin();
void Set3dViewDrawOrigin(bool value);
bool GetUseTabletDriver();
void SetUseTabletDriver(bool value);
bool GetPrintShadedBackground();
void SetPrintShadedBackground(bool value);
// The number of threads a long grid operation uses ("WorkerThreads", read at start-up): 0, the
// default, leaves it to OpenMP (its OMP_NUM_THREADS, else every processor); a count is kept
// within 0 to 256.
int GetWorkerThreadCount();
void SetWorkerThreadCount(int count);
// The memory a picture may take while it is read, in megabytes ("PictureMemoryBudget", read at
// start-up, default 1024, at least 1): a picture that would take more is refused before it is
// decoded.
int GetPictureMemoryBudget();
void SetPictureMemoryBudget(int megabytes);

// The nudge distance of the job's units, read from the profile at each call
// ("FixedNudgeDistanceInMM", default 0.1, or "FixedNudgeDistanceInInches", default 0.0625).
double GetFixedNudgeDistance();
// Keeps the absolute value as the 2D view's nudge distance of the job's units and writes it.
void SetFixedNudgeDistance(double distance);

// The default curve tolerances in job units (stored in inches by the toolpath settings).
double GetDefaultTolerance2d();
double GetDefaultTolerance3d();
double GetDefaultToleranceChamfrel();
// The value in job units is clamped to 0.00004 .. 0.02 inch, stored and written; true when it
// was inside those bounds.
bool SetDefaultTolerance2d(double value);
bool SetDefaultTolerance3d(double value);
bool SetDefaultToleranceChamfrel(double value);
