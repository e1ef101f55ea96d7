#pragma once
// k3dScreenLayout: the arrangement of the monitors (each monitor's rectangle in desktop pixels,
// and the box around them all), kept so that window places stored under one arrangement are not
// applied under another. The shell installs the list of monitors (InstallMonitorList); until it
// does there are none, and a captured layout is empty. In the profile a layout is the text "1|",
// the monitor count and "|", the bounding rectangle as "left top right bottom|", then each
// monitor's rectangle in the same form; 1 to 99 monitors.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/services/IKorvaneGraphicsView.h"

// The monitors' rectangles in the order the system lists them.
using MonitorListHook = std::function<std::vector<utPixelRect>()>;
// Installs the hook (empty brings back none) and answers the one it replaced.
MonitorListHook InstallMonitorList(MonitorListHook hook);
std::vector<utPixelRect> GetMonitorRects();

class k3dScreenLayout {
public:
    static constexpr int kMaxMonitors = 99;

    // Takes the installed monitor list; false (and empty) when there is none.
    bool Capture();
    // Writes the profile text; false for an empty layout, more than 99 monitors, an empty section
    // or value name, or a failed write.
    bool Save(std::string_view section, std::string_view value) const;
    // Reads the profile text; false, the layout unchanged, when it is missing or malformed or
    // counts no monitor or more than 99.
    bool Load(std::string_view section, std::string_view value);
    // The same monitors with the same rectangles, in the same order.
    bool Equals(const k3dScreenLayout& other) const;

    bool IsEmpty() const { return m_monitors.empty(); }
    const std::vector<utPixelRect>& GetMonitors() const { return m_monitors; }
    // The box around every monitor; all 0 while empty.
    utPixelRect GetBounds() const;
    void SetMonitors(std::vector<utPixelRect> monitors) { m_monitors = std::move(monitors); }

private:
    std::vector<utPixelRect> m_monitors;
};

// The pieces of the profile texts of layouts. A rectangle is written "left top right bottom|"; it
// reads back from a field of exactly four integers within 32 bits separated by blanks. A text
// splits at every '|' into its fields, the one after the last '|' included. An integer field reads
// whole, within 32 bits.
std::string FormatScreenRect(const utPixelRect& rect);
bool ParseScreenRect(std::string_view field, utPixelRect& rect);
std::vector<std::string_view> SplitLayoutFields(std::string_view text);
bool ParseLayoutInt(std::string_view field, int& value);
