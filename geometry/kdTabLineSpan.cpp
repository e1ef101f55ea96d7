/*
 * Keeps a height and two end ratios beside the points of a line, and carries them through storing,
 * copying and splitting. The lift stays apart from the points until ApplyHeights writes it into
 * their z.
 */
#include "geometry/kdTabLineSpan.h"

#include <algorithm>
#include <new>

#include "geometry/SpanSupport.h"

CALVORA_IMPLEMENT_SERIAL(kdTabLineSpan, kdLineSpan, 1)

kdTabLineSpan::kdTabLineSpan() = default;

kdTabLineSpan::kdTabLineSpan(const gePoint3& start, const gePoint3& end, double height)
    : kdLineSpan(start, end, TypeTabLine), m_height(height)
{
}

void kdTabLineSpan::Serialize(Archive& ar)
{
    kdLineSpan::Serialize(ar);
    if (ar.IsStoring()) {
        ar << int32_t(2) << m_height << m_startRatio << m_endRatio;
        return;
    }
    int32_t version = 0;
    ar >> version;
    // Only a version above 2 was ever refused: below 2 the ratios are not stored.
    CheckVersion(version < 1 ? 1 : version, 1, 2, "kdTabLineSpan");
    ar >> m_height;
    // Set before the version test, so that reading a record without ratios into a used span leaves
    // no earlier ratios behind.
    m_startRatio = 1.0;
    m_endRatio = 1.0;
    if (version == 2)
        ar >> m_startRatio >> m_endRatio;
}

std::unique_ptr<kdSpan> kdTabLineSpan::Clone() const
{
    auto* copy = span_support::NewSpan<kdTabLineSpan>(GetStart(), GetEnd(), m_height);
    if (copy) {
        // The constructor sets TypeTabLine, so a different type code has to be copied after it.
        copy->SetTypeCode(GetTypeCode());
        copy->m_startRatio = m_startRatio;
        copy->m_endRatio = m_endRatio;
    }
    return std::unique_ptr<kdSpan>(copy);
}

bool kdTabLineSpan::Split(double t, std::unique_ptr<kdSpan>& first, std::unique_ptr<kdSpan>& second) const
{
    if (t <= 0.0 || t >= 1.0)
        return SplitWhole(t, first, second);
    first.reset();
    second.reset();
    const gePoint3 at = InterpolateAt(t);
    std::unique_ptr<kdTabLineSpan> head(span_support::NewSpan<kdTabLineSpan>(GetStart(), at, m_height));
    std::unique_ptr<kdTabLineSpan> tail(span_support::NewSpan<kdTabLineSpan>(at, GetEnd(), m_height));
    // Both outputs are already empty here, so a failed allocation hands back no half result.
    if (!head || !tail)
        return false;
    // With ratios 0 and 1 and t = 0.25 the head runs from 0 to 0.25 and the tail from 0.25 to 1.
    const double ratioAt = m_startRatio + t * (m_endRatio - m_startRatio);
    head->SetRatios(m_startRatio, ratioAt);
    tail->SetRatios(ratioAt, m_endRatio);
    first = std::move(head);
    second = std::move(tail);
    return true;
}

void kdTabLineSpan::SetRatios(double startRatio, double endRatio)
{
    m_startRatio = std::clamp(startRatio, 0.0, 1.0);
    m_endRatio = std::clamp(endRatio, 0.0, 1.0);
}

void kdTabLineSpan::ApplyHeights(bool absolute)
{
    gePoint3 start = GetStart();
    // Height 4, ratio 0.5 and z 1 give 3, or 2 when absolute; without absolute, a second call
    // lifts again.
    start.z = m_startRatio * m_height + (absolute ? 0.0 : start.z);
    SetStart(start);
    gePoint3 end = GetEnd();
    end.z = m_endRatio * m_height + (absolute ? 0.0 : end.z);
    SetEnd(end);
}
