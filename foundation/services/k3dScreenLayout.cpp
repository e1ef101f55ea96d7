/*
 * Records how the monitors are arranged, as an ordered list of rectangles with their bounding
 * rectangle, so that two arrangements can be compared. Capture and SetMonitors both start from
 * empty and go through Append, which grows the list and the union together. The profile form is
 * one string of fields separated by bars, written with FormatScreenRect and taken apart by
 * SplitLayoutFields, ParseLayoutInt and ParseScreenRect. The archive form is binary and carries
 * its own version number.
 */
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

// Without a hook the list is empty, which makes Capture answer false.
std::vector<utPixelRect> GetMonitorRects() { return g_monitors ? g_monitors() : std::vector<utPixelRect>(); }

std::string FormatScreenRect(const utPixelRect& rect)
{
    char text[64];
    // Four 32-bit numbers take at most 4 x 11 characters; three spaces, the bar and the end zero
    // bring that to 49 of the 64.
    std::snprintf(text, sizeof text, "%ld %ld %ld %ld|", long(rect.left), long(rect.top), long(rect.right),
                  long(rect.bottom));
    return text;
}

bool ParseScreenRect(std::string_view text, utPixelRect& rect)
{
    int32_t values[4];
    size_t at = 0;
    for (int32_t& value : values) {
        // from_chars does not skip leading blanks, so they are passed over here. It also reports
        // an error for a missing number or one that overflows.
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
    // The output is written only after all four numbers and the end of the text have been checked,
    // so a failed parse leaves the caller's rectangle as it was.
    rect = {values[0], values[1], values[2], values[3]};
    return true;
}

std::vector<std::string_view> SplitLayoutFields(std::string_view text)
{
    // The views point into the caller's characters, which must outlive them.
    std::vector<std::string_view> fields;
    size_t from = 0;
    for (size_t at = text.find('|'); at != std::string_view::npos; at = text.find('|', from)) {
        fields.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    // What follows the last bar is a field too: "1|2|" gives "1", "2" and an empty one, and an
    // empty text gives a single empty field.
    fields.push_back(text.substr(from));
    return fields;
}

bool ParseLayoutInt(std::string_view field, int& value)
{
    const char* end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, value);
    // The number must fill the whole field: "12a" is refused, though value has already become 12
    // by then.
    return !field.empty() && error == std::errc() && stop == end;
}

CALVORA_IMPLEMENT_SERIAL(k3dScreenLayout, SerialObject, 1)

namespace {

constexpr int32_t kLayoutVersion = 1;

bool IsEmptyRect(const utPixelRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// The smallest rectangle holding both; an empty one adds nothing.
utPixelRect UnionRect(const utPixelRect& a, const utPixelRect& b)
{
    // The union starts out empty and must not count as a point at the origin: a first monitor from
    // 1920 to 3840 would otherwise give a union starting at 0.
    if (IsEmptyRect(a))
        return IsEmptyRect(b) ? utPixelRect{} : b;
    if (IsEmptyRect(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

} // namespace

k3dScreenLayout& k3dScreenLayout::Program()
{
    static k3dScreenLayout layout;
    return layout;
}

void k3dScreenLayout::Clear()
{
    m_monitors.clear();
    m_union = {};
}

void k3dScreenLayout::Append(const utPixelRect& monitor)
{
    m_union = UnionRect(m_union, monitor);
    // An empty rectangle adds nothing to the union but is still listed and counted.
    m_monitors.push_back(monitor);
}

bool k3dScreenLayout::Capture()
{
    Clear();
    for (const utPixelRect& monitor : GetMonitorRects())
        Append(monitor);
    return !m_monitors.empty();
}

// Taken by value, so the argument does not change when Clear empties the layout's own list.
void k3dScreenLayout::SetMonitors(std::vector<utPixelRect> monitors)
{
    Clear();
    for (const utPixelRect& monitor : monitors)
        Append(monitor);
}

bool k3dScreenLayout::SaveToProfile(std::string_view section, std::string_view key) const
{
    // Refuses the same counts as LoadFromProfile, so no entry is written that could not be read
    // back.
    if (section.empty() || key.empty() || m_monitors.empty() || m_monitors.size() > kMaxMonitors)
        return false;
    // Each rectangle brings its own closing bar. One monitor of 1920 x 1080 gives "1|1|0 0 1920
    // 1080|0 0 1920 1080|".
    std::string text = "1|" + std::to_string(m_monitors.size()) + "|" + FormatScreenRect(m_union);
    for (const utPixelRect& monitor : m_monitors)
        text += FormatScreenRect(monitor);
    return ProfileSetString(section, key, text);
}

bool k3dScreenLayout::LoadFromProfile(std::string_view section, std::string_view key)
{
    if (section.empty() || key.empty())
        return false;
    const std::string text = ProfileGetString(section, key, "");
    if (text.empty())
        return false;
    const std::vector<std::string_view> fields = SplitLayoutFields(text);
    // The version, the count, the union, then the monitors.
    int version = 0, count = 0;
    // The field count is tested first because the later tests index into the fields. Version 0 is
    // read in the same way as 1.
    if (fields.size() < 3 || !ParseLayoutInt(fields[0], version) || version < 0 || version > 1 ||
        !ParseLayoutInt(fields[1], count) || count < 1 || count > kMaxMonitors)
        return false;
    utPixelRect bounds;
    if (!ParseScreenRect(fields[2], bounds))
        return false;
    m_union = bounds;
    for (int i = 0; i < count; ++i) {
        utPixelRect monitor;
        // Monitors start at field 3. Fields beyond the count, such as the empty one after the
        // closing bar, are ignored.
        if (size_t(3 + i) >= fields.size() || !ParseScreenRect(fields[3 + i], monitor))
            return false;
        m_monitors.push_back(monitor);
    }
    return true;
}

bool k3dScreenLayout::IsSame(const k3dScreenLayout& other) const
{
    // Order matters: the same monitors listed differently are not the same layout. The size test
    // comes first because std::equal takes no end for the second list.
    return m_monitors.size() == other.m_monitors.size() &&
           std::equal(m_monitors.begin(), m_monitors.end(), other.m_monitors.begin(), SameRect);
}

void k3dScreenLayout::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        // The loading branch below must read the version, the count and the four edges in exactly
        // this order.
        ar << kLayoutVersion << int32_t(m_monitors.size());
        for (const utPixelRect& r : m_monitors)
            ar << r.left << r.top << r.right << r.bottom;
        return;
    }
    Clear();
    int32_t version = 0, count = 0;
    ar >> version;
    CheckVersion(version, 0, kLayoutVersion, "k3dScreenLayout");
    ar >> count;
    if (count < 0)
        throw SerializeError("k3dScreenLayout::Serialize - bad count");
    // One at a time: a count beyond the record's end stops at the end instead of allocating it.
    for (int32_t i = 0; i < count; ++i) {
        utPixelRect r;
        ar >> r.left >> r.top >> r.right >> r.bottom;
        m_monitors.push_back(r);
    }
}
