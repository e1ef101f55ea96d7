#include "foundation/services/k3dScreenLayout.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <utility>

#include "foundation/settings/utProfile.h"

namespace {

MonitorListHook g_monitors;

bool SameRect(const utPixelRect& a, const utPixelRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

MonitorListHook InstallMonitorList(MonitorListHook hook) { return std::exchange(g_monitors, std::move(hook)); }

std::vector<utPixelRect> GetMonitorRects() { return g_monitors ? g_monitors() : std::vector<utPixelRect>(); }

std::string FormatScreenRect(const utPixelRect& rect)
{
    char text[64];
    std::snprintf(text, sizeof text, "%ld %ld %ld %ld|", long(rect.left), long(rect.top), long(rect.right),
                  long(rect.bottom));
    return text;
}

bool ParseScreenRect(std::string_view text, utPixelRect& rect)
{
    int32_t values[4];
    size_t at = 0;
    for (int32_t& value : values) {
        while (at < text.size() && text[at] == ' ')
            ++at;
        const char* begin = text.data() + at;
        const auto [stop, error] = std::from_chars(begin, text.data() + text.size(), value);
        if (error != std::errc())
            return false;
        at += stop - begin;
    }
    while (at < text.size() && text[at] == ' ')
        ++at;
    if (at != text.size())
        return false;
    rect = {values[0], values[1], values[2], values[3]};
    return true;
}

std::vector<std::string_view> SplitLayoutFields(std::string_view text)
{
    std::vector<std::string_view> fields;
    size_t from = 0;
    for (size_t at = text.find('|'); at != std::string_view::npos; at = text.find('|', from)) {
        fields.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    fields.push_back(text.substr(from));
    return fields;
}

bool ParseLayoutInt(std::string_view field, int& value)
{
    const char* end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, value);
    return !field.empty() && error == std::errc() && stop == end;
}

bool k3dScreenLayout::Capture()
{
    m_monitors = GetMonitorRects();
    return !m_monitors.empty();
}

utPixelRect k3dScreenLayout::GetBounds() const
{
    if (m_monitors.empty())
        return {};
    utPixelRect bounds = m_monitors.front();
    for (const utPixelRect& monitor : m_monitors) {
        bounds.left = std::min(bounds.left, monitor.left);
        bounds.top = std::min(bounds.top, monitor.top);
        bounds.right = std::max(bounds.right, monitor.right);
        bounds.bottom = std::max(bounds.bottom, monitor.bottom);
    }
    return bounds;
}

bool k3dScreenLayout::Save(std::string_view section, std::string_view value) const
{
    if (section.empty() || value.empty() || m_monitors.empty() || m_monitors.size() > kMaxMonitors)
        return false;
    std::string text = "1|" + std::to_string(m_monitors.size()) + "|" + FormatScreenRect(GetBounds());
    for (const utPixelRect& monitor : m_monitors)
        text += FormatScreenRect(monitor);
    return ProfileSetString(section, value, text);
}

bool k3dScreenLayout::Load(std::string_view section, std::string_view value)
{
    if (section.empty() || value.empty())
        return false;
    const std::string text = ProfileGetString(section, value, "");
    const std::vector<std::string_view> fields = SplitLayoutFields(text);
    // Format, count, bounds, the monitors, and the empty field after the last '|'.
    int format = 0, count = 0;
    if (fields.size() < 4 || !ParseLayoutInt(fields[0], format) || format != 1 || !ParseLayoutInt(fields[1], count) ||
        count < 1 || count > kMaxMonitors || fields.size() != size_t(count) + 4 || !fields.back().empty())
        return false;
    utPixelRect bounds;
    if (!ParseScreenRect(fields[2], bounds))
        return false;
    std::vector<utPixelRect> monitors(count);
    for (int i = 0; i < count; ++i)
        if (!ParseScreenRect(fields[3 + i], monitors[i]))
            return false;
    m_monitors = std::move(monitors);
    return true;
}

bool k3dScreenLayout::Equals(const k3dScreenLayout& other) const
{
    return m_monitors.size() == other.m_monitors.size() &&
           std::equal(m_monitors.begin(), m_monitors.end(), other.m_monitors.begin(), SameRect);
}
