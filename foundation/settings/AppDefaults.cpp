/*
 * Keeps one int per preference in g_values, with the kSettings row of the same index giving its
 * profile key, start value and load and reset rules. LoadAppDefaults fills the cache, most getters
 * read it, and setters go through Store, which updates cache, profile and 3D view together. Nudge
 * distance and tolerances are not cached here and follow the job's units at the moment of the
 * call. Hooks must be installed before loading, since an absent one is passed over and not called
 * later.
 */
#include "foundation/settings/AppDefaults.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/ge/geUnits.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/settings/AppDefaultsServices.h"
#include "foundation/settings/utProfile.h"

namespace {

// One row per key, in the order start-up loads them. Bools and colours are ints here, as the
// profile holds them.
enum Id : int {
    ShowKinectUI,
    RecalcFeedratesWhenChangeUnits,
    WindowPreserveTabLayout,
    WindowPreserveDialogLayout,
    WindowPreserveViewLayout,
    WindowShowSplashScreen,
    SwapTo3dWhenCalcToolpath,
    Create2dToolpathPreviews,
    ToolpathPreviewSolidColour,
    ToolpathOpsVisibleWithPreview,
    ToolpathGeometryFixingTimeout,
    SelectSheetsWhenEditToolpaths,
    ProcessUserScripts,
    ShowAlignmentTools,
    UseShadedBackground,
    TopShadedBackgroundColour,
    BottomShadedBackgroundColour,
    DrawOrigin,
    UseTabletDriver,
    PrintShadedBackground,
    WorkerThreads,
    PictureMemoryBudget,
    kSettingCount
};

// What ResetAppDefaults does with a row: Written restores cache and profile, CachedOnly restores
// the cache and leaves the profile entry for the next load to find, Unchanged touches neither.
enum class Reset { Written, CachedOnly, Unchanged };

struct Setting {
    const char* key;
    int start; // the value when the program starts, and the reset value
    Reset reset;
    bool writtenBack;  // written to the profile again after start-up reads it
    bool fixedDefault; // start-up reads with the start value as default, not the cached one
};

// Red goes in the lowest byte: Rgb(200, 200, 255) is 200 + 200 * 256 + 255 * 65536, or 0x00FFC8C8.
// Each part must be 0 to 255, or it spills into its neighbour.
constexpr int Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// Rows are found by position, not by key, so they must stand in the order of Id. A missing row
// still compiles and leaves a null key at the end; one too many does not compile.
constexpr std::array<Setting, kSettingCount> kSettings = {{
    {"ShowKinectUI", 0, Reset::Unchanged, false, false},
    {"RecalcFeedratesWhenChangeUnits", 1, Reset::CachedOnly, false, false},
    {"WindowPreserveTabLayout", 0, Reset::Written, false, false},
    {"WindowPreserveDialogLayout", 0, Reset::Written, false, false},
    {"WindowPreserveViewLayout", 0, Reset::Written, false, false},
    {"WindowShowSplashScreen", 1, Reset::Written, false, false},
    {"SwapTo3dWhenCalcToolpath", 1, Reset::Written, false, false},
    {"Create2dToolpathPreviews", 1, Reset::Written, false, false},
    {"2dToolpathPreviewSolidColour", Rgb(200, 200, 255), Reset::Written, false, false},
    {"ToolpathOpsVisibleWithPreview", 0, Reset::Written, false, false},
    {"ToolpathGeometryFixingTimeout", 60, Reset::Written, false, false},
    {"SelectSheetsWhenEditToolpaths", 1, Reset::Written, false, false},
    {"ProcessUserScripts", 1, Reset::Written, false, false},
    {"ShowAlignmentTools", 0, Reset::Unchanged, false, false},
    {"3dViewUseShadedBackground", 1, Reset::Written, true, false},
    {"3dViewTopShadedBackgroundColour", Rgb(180, 180, 250), Reset::Written, true, false},
    {"3dViewBottomShadedBackgroundColour", Rgb(226, 226, 250), Reset::Written, true, false},
    {"3dViewDrawOrigin", 0, Reset::Written, true, true},
    {"UseTabletDriver", 1, Reset::Written, true, true},
    {"PrintShadedBackground", 0, Reset::Unchanged, false, false},
    {"WorkerThreads", 0, Reset::Unchanged, false, false},
    {"PictureMemoryBudget", 1024, Reset::Unchanged, false, false},
}};

// Each unit has its own key, so a distance saved in millimetres is not read as inches after a
// change of job units.
constexpr const char* kNudgeKeyMM = "FixedNudgeDistanceInMM";
constexpr const char* kNudgeKeyInches = "FixedNudgeDistanceInInches";

std::array<int, kSettingCount> StartValues()
{
    std::array<int, kSettingCount> values{};
    for (int i = 0; i < kSettingCount; ++i)
        values[i] = kSettings[i].start;
    return values;
}

std::array<int, kSettingCount> g_values = StartValues();

// Past any machine this program runs on; a larger count is taken as a mistake.
constexpr int kMostWorkerThreads = 256;

int ThreadsInRange(int count) { return std::clamp(count, 0, kMostWorkerThreads); }

// Brings a timeout from the profile or the setter into 15 to 600 seconds: 5 gives 15, 600 stays,
// 601 gives 60.
int TimeoutInRange(int seconds)
{
    if (seconds < 15)
        return 15;
    // Above the limit is taken as a mistake and gives the default, not the limit.
    if (seconds > 600)
        return 60;
    return seconds;
}

// Passes a background colour on to the 3D view and ignores every other id, so callers need not
// check which setting they hold.
void TellView(Id id, int value)
{
    const auto& hook = AppDefaultsServices::Installed().set3dViewBackgroundColour;
    if (hook && (id == TopShadedBackgroundColour || id == BottomShadedBackgroundColour))
        hook(id == TopShadedBackgroundColour, static_cast<uint32_t>(value));
}

// The shared path of the setters and the reset. It checks no range, so callers correct the value
// first. The result of the profile write is dropped: if the write fails, the new value still holds
// in the cache.
void Store(Id id, int value)
{
    g_values[id] = value;
    ProfileSetInt(kAppDefaultsSection, kSettings[id].key, value);
    TellView(id, value);
}

// Anything but 0 counts as true, so a profile entry of 2 or -1 does too.
bool Flag(Id id) { return g_values[id] != 0; }
uint32_t Colour(Id id) { return static_cast<uint32_t>(g_values[id]); }

// Without a hook every kind gets the base tolerance, converted for metric jobs: 0.0003937007874
// inch * 25.4 is 0.01 mm.
double DefaultTolerance(int kind)
{
    const bool mm = IsMetric();
    if (const auto& hook = AppDefaultsServices::Installed().getDefaultTolerance)
        return hook(mm, kind);
    return AppDefaultsServices::kBaseInchTolerance * (mm ? kMillimetresPerInch : 1.0);
}

// Takes the value in the job's current units. The true asks the hook to write the profile as well;
// a false answer can also mean that no hook is installed.
bool SetDefaultTolerance(double value, int kind)
{
    if (const auto& hook = AppDefaultsServices::Installed().setDefaultTolerance)
        return hook(value, IsMetric(), true, kind);
    return false;
}

} // namespace

// A missing key keeps the cached value, so a second load does not return to the start value unless
// the row has fixedDefault or ClearAppDefaultsCache ran before.
void LoadAppDefaults()
{
    for (int i = 0; i < kSettingCount; ++i) {
        const Setting& setting = kSettings[i];
        int value = ProfileGetInt(kAppDefaultsSection, setting.key, setting.fixedDefault ? setting.start : g_values[i]);
        // The corrections here and for WorkerThreads reach only the cache, since neither row is
        // written back: a profile entry of 700 stays 700 while the getter answers 60.
        if (i == ToolpathGeometryFixingTimeout)
            value = TimeoutInRange(value);
        if (i == WorkerThreads)
            value = ThreadsInRange(value);
        g_values[i] = value;
        if (setting.writtenBack)
            ProfileSetInt(kAppDefaultsSection, setting.key, value);
        TellView(static_cast<Id>(i), value);
    }
    const bool mm = IsMetric();
    // The setter writes the distance straight back and hands it to the 2D view, so a missing key
    // is created with 0.1 mm or 0.125 inch. The key of the other unit is not touched.
    SetFixedNudgeDistance(ProfileGetDouble(kAppDefaultsSection, mm ? kNudgeKeyMM : kNudgeKeyInches, mm ? 0.1 : 0.125));
}

void ResetAppDefaults()
{
    for (int i = 0; i < kSettingCount; ++i)
        if (kSettings[i].reset == Reset::CachedOnly)
            g_values[i] = kSettings[i].start;
    for (int i = 0; i < kSettingCount; ++i)
        if (kSettings[i].reset == Reset::Written)
            Store(static_cast<Id>(i), kSettings[i].start);
    if (const auto& hook = AppDefaultsServices::Installed().resetDefaultTolerances)
        hook();
    // Both numbers are the same length: 0.5 / 25.4 is 0.01968503937. The key of the other unit
    // keeps its distance.
    SetFixedNudgeDistance(IsMetric() ? 0.5 : 0.01968503937);
}

// Get3dViewDrawOrigin and GetFixedNudgeDistance ask the profile first, so entries stored there
// still answer after this.
void ClearAppDefaultsCache() { g_values = StartValues(); }

bool GetShowKinectUI() { return Flag(ShowKinectUI); }
bool GetRecalcFeedratesWhenChangeUnits() { return Flag(RecalcFeedratesWhenChangeUnits); }

bool GetWindowPreserveTabLayout() { return Flag(WindowPreserveTabLayout); }
void SetWindowPreserveTabLayout(bool value) { Store(WindowPreserveTabLayout, value); }
bool GetWindowPreserveDialogLayout() { return Flag(WindowPreserveDialogLayout); }
void SetWindowPreserveDialogLayout(bool value) { Store(WindowPreserveDialogLayout, value); }
bool GetWindowPreserveViewLayout() { return Flag(WindowPreserveViewLayout); }
void SetWindowPreserveViewLayout(bool value) { Store(WindowPreserveViewLayout, value); }
bool GetWindowShowSplashScreen() { return Flag(WindowShowSplashScreen); }
void SetWindowShowSplashScreen(bool value) { Store(WindowShowSplashScreen, value); }
bool GetSwapTo3dWhenCalcToolpath() { return Flag(SwapTo3dWhenCalcToolpath); }
void SetSwapTo3dWhenCalcToolpath(bool value) { Store(SwapTo3dWhenCalcToolpath, value); }
bool GetCreate2dToolpathPreviews() { return Flag(Create2dToolpathPreviews); }
void SetCreate2dToolpathPreviews(bool value) { Store(Create2dToolpathPreviews, value); }
uint32_t Get2dToolpathPreviewSolidColour() { return Colour(ToolpathPreviewSolidColour); }
void Set2dToolpathPreviewSolidColour(uint32_t colour) { Store(ToolpathPreviewSolidColour, static_cast<int>(colour)); }
bool GetToolpathOpsVisibleWithPreview() { return Flag(ToolpathOpsVisibleWithPreview); }
void SetToolpathOpsVisibleWithPreview(bool value) { Store(ToolpathOpsVisibleWithPreview, value); }
int GetToolpathGeometryFixingTimeout() { return g_values[ToolpathGeometryFixingTimeout]; }
void SetToolpathGeometryFixingTimeout(int seconds) { Store(ToolpathGeometryFixingTimeout, TimeoutInRange(seconds)); }
bool GetSelectSheetsWhenEditToolpaths() { return Flag(SelectSheetsWhenEditToolpaths); }
void SetSelectSheetsWhenEditToolpaths(bool value) { Store(SelectSheetsWhenEditToolpaths, value); }
bool GetProcessUserScripts() { return Flag(ProcessUserScripts); }
void SetProcessUserScripts(bool value) { Store(ProcessUserScripts, value); }
bool GetShowAlignmentTools() { return Flag(ShowAlignmentTools); }
void SetShowAlignmentTools(bool value) { Store(ShowAlignmentTools, value); }
bool Get3dViewUseShadedBackground() { return Flag(UseShadedBackground); }
void Set3dViewUseShadedBackground(bool value) { Store(UseShadedBackground, value); }
uint32_t Get3dViewTopShadedBackgroundColour() { return Colour(TopShadedBackgroundColour); }
void Set3dViewTopShadedBackgroundColour(uint32_t colour) { Store(TopShadedBackgroundColour, static_cast<int>(colour)); }
uint32_t Get3dViewBottomShadedBackgroundColour() { return Colour(BottomShadedBackgroundColour); }
void Set3dViewBottomShadedBackgroundColour(uint32_t colour)
{
    Store(BottomShadedBackgroundColour, static_cast<int>(colour));
}
// The cached flag counts only while the key is missing; once the key is written, changing g_values
// alone does not change the answer.
bool Get3dViewDrawOrigin() { return ProfileGetBool(kAppDefaultsSection, kSettings[DrawOrigin].key, Flag(DrawOrigin)); }
void Set3dViewDrawOrigin(bool value) { Store(DrawOrigin, value); }
bool GetUseTabletDriver() { return Flag(UseTabletDriver); }
void SetUseTabletDriver(bool value) { Store(UseTabletDriver, value); }
bool GetPrintShadedBackground() { return Flag(PrintShadedBackground); }
void SetPrintShadedBackground(bool value) { Store(PrintShadedBackground, value); }
int GetWorkerThreadCount() { return g_values[WorkerThreads]; }
void SetWorkerThreadCount(int count) { Store(WorkerThreads, ThreadsInRange(count)); }
// LoadAppDefaults takes this entry unchecked, so a profile value of 0 or -5 is raised to 1 here.
int GetPictureMemoryBudget() { return std::max(1, g_values[PictureMemoryBudget]); }
void SetPictureMemoryBudget(int megabytes) { Store(PictureMemoryBudget, std::max(1, megabytes)); }

double GetFixedNudgeDistance()
{
    return IsMetric() ? ProfileGetDouble(kAppDefaultsSection, kNudgeKeyMM, 0.1)
                      : ProfileGetDouble(kAppDefaultsSection, kNudgeKeyInches, 0.0625);
}

// The sign is dropped for view and profile alike: -0.5 is kept as 0.5.
void SetFixedNudgeDistance(double distance)
{
    const bool mm = IsMetric();
    const double nudge = std::fabs(distance);
    if (const auto& hook = AppDefaultsServices::Installed().setNudgeDistance)
        hook(nudge, mm);
    ProfileSetDouble(kAppDefaultsSection, mm ? kNudgeKeyMM : kNudgeKeyInches, nudge);
}

double GetDefaultTolerance2d() { return DefaultTolerance(AppDefaultsServices::kTolerance2d); }
double GetDefaultTolerance3d() { return DefaultTolerance(AppDefaultsServices::kTolerance3d); }
double GetDefaultToleranceChamfrel() { return DefaultTolerance(AppDefaultsServices::kToleranceChamfrel); }
bool SetDefaultTolerance2d(double value) { return SetDefaultTolerance(value, AppDefaultsServices::kTolerance2d); }
bool SetDefaultTolerance3d(double value) { return SetDefaultTolerance(value, AppDefaultsServices::kTolerance3d); }
bool SetDefaultToleranceChamfrel(double value)
{
    return SetDefaultTolerance(value, AppDefaultsServices::kToleranceChamfrel);
}
