// Text blocks on curves: the base curve from another object, wrapping and fitting text on it,
// growing the curve with the text, spacing, justification and the arc layout.
#include <algorithm>

#include "foundation/ge/geMatrix3.h"
#include "geometry/kdContour.h"
#include "text/txtArcText.h"
#include "text/txtBaseCurve.h"
#include "text/txtBlock.h"

namespace {

// Puts existing lines on a curve and keeps text width and curve length in step. WrapOnCurve takes
// the curve from another object, can scale the text to it, and then sets the first line's offset.
// CheckBaseCurveLength decides what gives way when a line is too long: the text shrinks on a
// wrapped block, whose curve is given by the object, and otherwise the curve grows. The wrap flag
// therefore has to be set before that check runs.
bool HasTextLine(const std::vector<std::unique_ptr<txtLine>>& lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const auto& line) { return !line->IsBlank(); });
}

} // namespace

bool txtBlock::SetJustification(int32_t justification)
{
    if (!HasTextLine(m_lines))
        return false;
    // A vertical block ignores the requested value and still answers true.
    m_justification = m_vertical ? Left : justification;
    InvalidateExtents();
    return true;
}

bool txtBlock::SetFollowCurve(bool on)
{
    if (!HasTextLine(m_lines))
        return false;
    m_followCurve = on ? 1 : 0;
    InvalidateExtents();
    return true;
}

bool txtBlock::SetBaseCurveFromObject(kcCadObject& object, bool reverse)
{
    const kdContour* contour = object.GetContour();
    if (!contour || contour->IsEmpty())
        return false;
    // Declared outside the branch because contour points into it until the curve is built.
    // Reversing a clone leaves the object itself unchanged.
    std::unique_ptr<kdContour> reversed;
    if (reverse) {
        reversed = contour->Clone();
        if (!reversed || !reversed->Reverse())
            return false;
        contour = reversed.get();
    }
    auto curve = std::make_unique<txtBaseCurve>(contour);
    // The checks come before the first assignment, so a refusal keeps the old curve, id and
    // revision.
    if (!curve->IsUsable() || curve->GetSegmentCount() == 0)
        return false;
    m_baseCurve = std::move(curve);
    m_sourceId = object.GetId();
    m_sourceRevision = object.GetRevision();
    InvalidateExtents();
    return true;
}

bool txtBlock::WrapOnCurve(kcCadObject& object, bool fit, double fill, bool reverse, int32_t alignment, double distance)
{
    if (!HasTextLine(m_lines))
        return false;
    // The block's transform is applied after placement on the curve, so an old one would carry the
    // text away from the object.
    m_hasTransform = false;
    m_transform = geMatrix3::identity();
    m_inverse = geMatrix3::identity();
    SetBaseCurveFromObject(object, reverse);
    if (fit)
        FitToCurve(fill);
    m_wrappedOnCurve = true;
    m_alignmentCode = alignment;
    txtLine& first = *m_lines.front();
    // Read after the fit, so that both heights are those of the scaled text.
    const double h = first.GetFontHeight();
    const double t = first.GetInkTop();
    double offset = distance;
    // With distance 2, font height 10 and ink top 7, codes 0 to 4 give -2, 3, 1.5, 12 and 9; other
    // codes keep 2.
    switch (alignment) {
    case 0: offset = -distance; break;
    case 1: offset = -distance + h / 2.0; break;
    case 2: offset = -distance + t / 2.0; break;
    case 3: offset = distance + h; break;
    case 4: offset = distance + t; break;
    default: break;
    }
    first.SetLineOffset(offset);
    if (!fit)
        first.CheckBaseCurveLength();
    InvalidateExtents();
    return true;
}

bool txtBlock::FitToCurve(double fraction)
{
    const double widest = GetMaxLineWidth();
    if (!HasTextLine(m_lines) || !m_baseCurve || !(widest > 0.0))
        return false;
    // The 1.01 leaves a margin: even at fraction 1 the widest line takes about 0.99 of the curve,
    // below the 0.999 at which CheckBaseCurveLength would fit again. Fraction 0.8, length 200 and
    // width 100 give a factor of about 1.584.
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
    // Written as negations so that NaN is refused too; a zero length would break the division
    // below.
    if (!(length > current) || !(current > 0.0))
        return;
    gePoint2 anchor = m_baseCurve->GetPoints().front();
    if (m_justification == Right)
        anchor = m_baseCurve->GetEndPoint();
    else if (m_justification == Centre)
        anchor = m_baseCurve->GetMidPoint();
    const double k = length / current;
    // The rightmost matrix acts first: anchor to the origin, scale, and back. Growing a straight
    // curve from 0..100 to 150 with right justification gives -50..100.
    m_baseCurve->Transform(geMatrix3::translation(anchor) * geMatrix3::scaling({k, k}) *
                           geMatrix3::translation(-anchor));
    if (m_arcText && !m_wrappedOnCurve)
        m_arcText->RebuildBaseCurve();
    IncrementRevision();
    InvalidateExtents();
}

void txtBlock::ScaleSpacing(double space, double spacing, double width, double pitch, bool check)
{
    for (const auto& line : m_lines) {
        line->Scale(width, 1.0, spacing, space, pitch);
        if (check)
            line->CheckBaseCurveLength();
    }
    IncrementRevision();
    InvalidateExtents();
}

void txtBlock::SetStraightBaseCurveLength(double length)
{
    if (!(length > 0.0) || !m_baseCurve || m_baseCurve->GetPoints().size() < 2)
        return;
    const gePoint2 first = m_baseCurve->GetPoints().front();
    gePoint2 towards = m_baseCurve->GetPoints().back() - first;
    // Points this close together give no reliable direction to normalise.
    if (!(towards.length() > 0.001))
        return;
    towards.normalize();
    SetBaseCurve(std::make_unique<txtBaseCurve>(first, first + towards * length));
}

bool txtBlock::CreateArcText()
{
    if (m_arcText)
        return true;
    auto arc = std::make_unique<txtArcText>(this);
    if (arc->IsInvalid())
        return false;
    m_arcText = std::move(arc);
    InvalidateExtents();
    return true;
}

void txtBlock::MoveBaseCurve(const geMatrix3& m)
{
    if (!m_baseCurve)
        return;
    m_baseCurve->Transform(m);
    InvalidateExtents();
}

void txtLine::CheckBaseCurveLength()
{
    txtBlock* block = GetBlock();
    const txtBaseCurve* curve = block ? block->GetBaseCurve() : nullptr;
    if (!curve)
        return;
    const double w = GetWidth();
    const double length = curve->GetTotalLength();
    if (block->IsWrappedOnCurve()) {
        if (w > 0.999 * length)
            block->FitToCurve(1.0);
    } else if (w > 0.99 * length) {
        // Growing to 1.1 times the width leaves the line at about 0.91 of the curve, so the next
        // check does not grow it again. A width of 100 on a curve of 100 gives 110.
        block->GrowBaseCurve(1.1 * w);
    }
}
