#pragma once
// k3dScreenLayout: the arrangement of the monitors (each monitor's rectangle in desktop pixels,
// and their union), kept so that window places stored under one arrangement are not applied
// under another, and so that the pen tablet maps onto the whole desktop. The shell installs the list of monitors (InstallMonitorList); until it
// does there are none, and a captured layout is empty. In the profile a layout is the text "1|",
// the monitor count and "|", the bounding rectangle as "left top right bottom|", then each
// monitor's rectangle in the same form; 1 to 99 monitors.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/services/IKorvaneGraphicsView.h"
#include "platform/Archive.h"

// The monitors' rectangles in the order the system lists them.
using MonitorListHook = std::function<std::vector<utPixelRect>()>;
// Installs the hook (empty brings back none) and answers the one it replaced.
MonitorListHook InstallMonitorList(MonitorListHook hook);
std::vector<utPixelRect> GetMonitorRects();

class k3dScreenLayout : public SerialObject {
    CALVORA_DECLARE_SERIAL(k3dScreenLayout)

public:
    static constexpr int kMaxMonitors = 99;

    k3dScreenLayout() = default;
    ~k3dScreenLayout() override = default;

    // The program's own, captured when the pen tablet starts and cleared at shut-down.
    static k3dScreenLayout& Program();

    // No monitors, an empty union.
    void Clear();
    // Clears, then takes the installed monitor list, uniting each rectangle into the union; false
    // (and empty) when there is none.
    bool Capture();
    // Writes the profile text; false for an empty section or key, an empty layout (whose windows
    // could never be placed again), more than 99 monitors or a failed write.
    bool SaveToProfile(std::string_view section, std::string_view key) const;
    // Reads the profile text, appending its monitors to those held: a version of 0 or 1, a count
    // of 1 to 99, the union (which replaces the one held) and one rectangle a monitor. True only
    // when every counted rectangle was read; a failure part way keeps what was read.
    bool LoadFromProfile(std::string_view section, std::string_view key);
    // The same number of monitors with equal rectangles at the same places; the unions are not
    // compared.
    bool IsSame(const k3dScreenLayout& other) const;

    // Version 1: the count and each rectangle as four 32-bit numbers. Reading clears first; a
    // newer version throws "k3dScreenLayout::Serialize - wrong version". The union is not stored
    // and reads as empty.
    void Serialize(Archive& ar) override;

    bool IsEmpty() const { return m_monitors.empty(); }
    const std::vector<utPixelRect>& GetMonitors() const { return m_monitors; }
    // The rectangle around every monitor; all 0 while empty.
    const utPixelRect& GetUnion() const { return m_union; }
    // The monitors given, with their union.
    void SetMonitors(std::vector<utPixelRect> monitors);

private:
    void Append(const utPixelRect& monitor);

    std::vector<utPixelRect> m_monitors;
    utPixelRect m_union;
};

// The pieces of the profile texts of layouts. A rectangle is written "left top right bottom|"; it
// reads back from a field of exactly four integers within 32 bits separated by blanks. A text
// splits at every '|' into its fields, the one after the last '|' included. An integer field reads
// whole, within 32 bits.
std::string FormatScreenRect(const utPixelRect& rect);
bool ParseScreenRect(std::string_view field, utPixelRect& rect);
std::vector<std::string_view> SplitLayoutFields(std::string_view text);
bool ParseLayoutInt(std::string_view field, int& value);
