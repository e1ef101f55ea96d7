// krRasterPattern: dashes along the strips.
#include "calc/creation/krRasterPattern.h"

#include <cmath>
#include <new>

#include "calc/creation/krRasterLineData.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "platform/RunTimeRandom.h"

namespace {

// The side of one end: + for a draw of 16383 or less.
double Side() { return RunTimeRand() <= 16383 ? 1.0 : -1.0; }

} // namespace

krRasterPattern::krRasterPattern(const geBox2& box, const utRandomValue& length, const utRandomValue& stepover,
                                 const utRandomValue& overlap, const utRandomValue& angle)
    : m_box(box), m_length(length), m_stepover(stepover), m_overlap(overlap), m_angle(angle)
{
    if (m_box.isUnset() || !(m_length.GetBaseValue() > 0.0) || !(m_stepover.GetBaseValue() > 0.0) ||
        !(m_overlap.GetBaseValue() > 0.0))
        return;
    if (!krRasterLineData::BuildLines(m_box, m_stepover.GetBaseValue(), m_angle.GetBaseValue(), m_lines))
        return;
    try {
        m_group = std::make_unique<kdContourGroup>(true);
        for (const auto& line : m_lines) {
            gePoint2 start = line->origin, end = line->origin + line->length * line->direction;
            if (line->reversed)
                std::swap(start, end);
            if (!AddDashes(start, end)) {
                m_group.reset();
                return;
            }
        }
        if (m_group->IsEmpty())
            m_group.reset();
    } catch (const std::bad_alloc&) {
        m_group.reset();
    }
}

krRasterPattern::~krRasterPattern() = default;

std::unique_ptr<kdContourGroup> krRasterPattern::TakeGroup() { return std::move(m_group); }

bool krRasterPattern::AddDashes(const gePoint2& start, const gePoint2& end)
{
    const gePoint2 along = end - start;
    const double lineLength = std::hypot(along.x, along.y);
    if (lineLength < 0.05 * m_length.GetBaseValue())
        return true;
    const gePoint2 u = along / lineLength;
    const gePoint2 n(u.y, -u.x); // clockwise
    double x = 0.0;
    while (x < lineLength) {
        const double d = m_length.GetValue();
        const double e = std::min(x + d, lineLength);
        const double next = x + d - m_overlap.GetValue() * d;
        const double startShift = m_stepover.GetValue();
        const gePoint2 dashStart = start + x * u + (startShift * Side()) * n;
        const double endShift = m_stepover.GetValue();
        const gePoint2 dashEnd = start + e * u + (endShift * Side()) * n;
        if (e > x) {
            // The job's default tolerance: 0.001 mm or 0.00004 inch.
            auto dash = std::make_unique<kdContour>(-1, 0.0);
            if (!dash->AddLine2D(dashStart, dashEnd) || !m_group->AddContour(std::move(dash)))
                return false;
        }
        // A dash that does not move the position on would repeat for ever: the line ends here.
        if (!(next > x))
            break;
        x = next;
    }
    return true;
}
