// Keeping a line on its curve: a line grown past its base curve grows the curve (or, wrapped on
// another object's curve, shrinks to fit it), so that spacing edits never wrap text round.
#include <algorithm>

#include "foundation/ge/geMatrix3.h"
#include "text/txtBaseCurve.h"
#include "text/txtBlock.h"

// Reacts to a line that comes too close to the length of its curve. A wrapped block is shrunk to
// the curve; any other block gets a longer curve instead. Both leave slack, so that a second check
// changes nothing: shrinking brings the widest line to about 0.99 of the curve, below 0.999, and
// growing leaves w at about 0.91 of it, below 0.99.
void txtLine::CheckBaseCurveLength()
{
    txtBlock* block = GetBlock();
    if (!block || !block->GetBaseCurve())
        return;
    const double w = GetWidth();
    const double length = block->GetBaseCurve()->GetTotalLength();
    if (block->IsWrappedOnCurve()) {
        if (w > 0.999 * length)
            block->FitToCurve(1.0);
    } else if (w > 0.99 * length) {
        block->GrowBaseCurve(1.1 * w);
    }
}

bool txtBlock::FitToCurve(double fraction)
{
    const double widest = GetMaxLineWidth();
    bool blank = true;
    for (const auto& line : m_lines)
        blank = blank && line->IsBlank();
    if (blank || !m_baseCurve || !(widest > 0.0))
        return false;
    // With a length of 100, a widest line of 200 and fraction 1, c is 100 / 202 and that line
    // becomes about 99. Short text is enlarged the same way.
    const double c = std::clamp(fraction, 0.01, 1.0) * m_baseCurve->GetTotalLength() / (widest * 1.01);
    for (const auto& line : m_lines)
        line->Scale(c, c, c, c, 1.0);
    IncrementRevision();
    InvalidateExtents();
    return true;
}

void txtBlock::GrowBaseCurve(double length)
{
    if (!m_baseCurve || m_baseCurve->GetPoints().empty())
        return;
    const double current = m_baseCurve->GetTotalLength();
    if (!(length > current) || !(current > 0.0))
        return;
    // The scaling leaves this point in place, so justified text keeps its end, middle or start.
    // The whole curve is scaled, bends included.
    const gePoint2 anchor = m_justification == Right    ? m_baseCurve->GetEndPoint()
                            : m_justification == Centre ? m_baseCurve->GetMidPoint()
                                                        : m_baseCurve->GetPoints().front();
    geMatrix3 m = geMatrix3::identity();
    const double s = length / current;
    m.scaleAbout(anchor, {s, s});
    m_baseCurve->Transform(m);
    IncrementRevision();
    InvalidateExtents();
}
