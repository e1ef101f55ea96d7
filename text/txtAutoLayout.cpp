// Automatic layout: the fitting measures, fitting a block into a box, placing it at an anchor,
// and building a block from the auto-layout settings.
#include "text/txtAutoLayout.h"

#include <cmath>

#include "foundation/ge/geMatrix3.h"
#include "platform/Text.h"
#include "text/txtBaseCurve.h"
#include "text/txtBlock.h"
#include "text/txtConstraints.h"
#include "text/txtFontCatalogue.h"
#include "text/txtKorvaneFont.h"
#include "text/txtTtfFont.h"

namespace {

// The line of largest width; the first of equals. None without lines.
const txtLine* WidestLine(const txtBlock& block)
{
    const txtLine* widest = nullptr;
    for (const auto& line : block.GetLines())
        if (!widest || line->GetWidth() > widest->GetWidth())
            widest = line.get();
    return widest;
}

// A block without lines counts as blank, so both layout methods refuse it.
bool AllBlank(const txtBlock& block)
{
    for (const auto& line : block.GetLines())
        if (!line->IsBlank())
            return false;
    return true;
}

} // namespace

// The widest line sets the factor: a width of 8 and a w of 4 give 0.5. A w that is zero, negative
// or not a number gives 1, as does a widest line of zero width, which would otherwise be a
// division by zero.
double txtBlock::GetWidthFitScale(double w) const
{
    const txtLine* widest = WidestLine(*this);
    if (!(w > 0.0) || !widest || widest->GetWidth() == 0.0)
        return 1.0;
    return w / widest->GetWidth();
}

double txtBlock::GetHeightFitScale(double h) const
{
    if (!(h > 0.0) || m_lines.empty())
        return 1.0;
    const txtLine& first = *m_lines.front();
    const txtLine& last = *m_lines.back();
    double bottom = 0.0, top = 0.0;
    last.GetInkRange(bottom, top);
    // The ink height is the distance between the first and last baselines plus the ink above the
    // first and below the last. Baselines at 10 and 0, an ink top of 7 and a bottom of -2 make 19,
    // so an h of 38 gives 2.
    const double ink =
        std::fabs(first.GetStartPoint().y - last.GetStartPoint().y) + first.GetInkTop() + std::fabs(bottom);
    return ink == 0.0 ? 1.0 : h / ink;
}

double txtBlock::GetSpaceStretch(double w) const
{
    const txtLine* widest = WidestLine(*this);
    if (!(w > 0.0) || !widest)
        return 1.0;
    const double a = widest->GetWidth();
    const double b = widest->GetSpaceWidth();
    // a - b is the width without the spaces, which stretching them cannot change. With a 10, b 2
    // and w 11 the spaces must fill 3, giving 1.5; when the rest alone already fills w, the factor
    // stays 1.
    if (!(b > 0.0) || !(w - (a - b) > 0.0))
        return 1.0;
    return (w - (a - b)) / b;
}

double txtBlock::GetLetterSpacingToFit(double w) const
{
    const txtLine* widest = WidestLine(*this);
    if (!(w > 0.0) || !widest)
        return 0.0;
    const int n = widest->GetCharCount();
    // n characters have n - 1 gaps: a width of 10 with 5 characters and a w of 12 gives 0.5 for
    // each. The result is negative when the line is wider than w.
    return n > 1 ? (w - widest->GetWidth()) / (n - 1) : 0.0;
}

void txtBlock::ArrangeLines(double x, bool spread, double h)
{
    if (m_lines.empty())
        return;
    double k = 1.0;
    if (spread && h > 0.0) {
        double total = 0.0, halves = 0.0;
        for (size_t i = 0; i < m_lines.size(); ++i) {
            total += m_lines[i]->GetHeight();
            if (i > 0)
                halves += m_lines[i]->GetHeight() / 2;
        }
        // This k makes the first line's height and the later offsets add up to h. Three lines of
        // height 2 in an h of 10 give total 6, halves 2 and k 2, so each offset is 4 and 2 + 4 + 4
        // = 10. A single line has no halves and keeps k at 1.
        if (halves > 0.0)
            k = (h - total) / halves;
    }
    // Only x is set, by bringing the curve's first point to it; y is left for the caller to move.
    if (m_baseCurve && !m_baseCurve->GetPoints().empty())
        m_baseCurve->Transform(geMatrix3::translation({x - m_baseCurve->GetPoints().front().x, 0.0}));
    for (size_t i = 1; i < m_lines.size(); ++i) {
        const double height = m_lines[i]->GetHeight();
        m_lines[i]->SetLineOffset(height + 0.5 * height * k);
    }
    InvalidateExtents();
}

void txtBlock::MoveBaseCurve(const gePoint2& by)
{
    if (m_baseCurve)
        m_baseCurve->Transform(geMatrix3::translation(by));
    InvalidateExtents();
}

bool txtBlock::FitToBox(const geBox2& box, const txtConstraints& constraints)
{
    if (AllBlank(*this) || box.isUnset() || !(box.width() > 0.0) || !(box.height() > 0.0))
        return false;
    m_justification = constraints.GetJustification();
    const double w = box.width() - constraints.GetLeftMargin(box) - constraints.GetRightMargin(box);
    const double d = GetWidthFitScale(w);
    const double h = box.height() - constraints.GetTopMargin(box) - constraints.GetBottomMargin(box);
    // The smaller of d and e limits the scale, and the codes decide what happens in the other
    // direction. With d 2 and e 5 the text is scaled by 2 across; vertically KeepUniform takes 2,
    // StretchCharsVertically 5, and the default leaves 1.
    const double e = GetHeightFitScale(h);

    double x = 1.0, y = 1.0;
    bool spread = false, stretchSpaces = false, letterSpacing = false;
    if (e > d) { // the width limits the scale
        x = d;
        switch (constraints.GetVerticalCode()) {
        case txtConstraints::KeepUniform: y = d; break;
        case txtConstraints::SpreadLines:
            y = d;
            spread = true;
            break;
        case txtConstraints::StretchCharsVertically: y = e; break;
        default: y = 1.0; break;
        }
    } else { // the height limits the scale
        y = e;
        switch (constraints.GetHorizontalCode()) {
        case txtConstraints::KeepUniformWidth: x = e; break;
        case txtConstraints::StretchSpaces:
            x = e;
            stretchSpaces = true;
            break;
        case txtConstraints::AddLetterSpacing:
            x = e;
            letterSpacing = true;
            break;
        case txtConstraints::StretchCharsHorizontally: x = d; break;
        default: x = 1.0; break;
        }
    }
    // Scaling comes first because the heights used for spreading, and the widths used for space
    // stretch and letter spacing, must be those of the scaled lines.
    for (const auto& line : m_lines)
        line->Scale(x, y, x, x, 1.0);
    ArrangeLines(box.min.x + constraints.GetLeftMargin(box), spread, h);
    if (stretchSpaces) {
        const double stretch = GetSpaceStretch(w);
        for (const auto& line : m_lines)
            line->Scale(1.0, 1.0, 1.0, stretch, 1.0);
    }
    if (letterSpacing) {
        const double spacing = GetLetterSpacingToFit(w);
        for (const auto& line : m_lines)
            line->AddLetterSpacing(spacing);
    }
    InvalidateExtents();
    const geBox2 extents = GetExtents();
    const double s = m_justification == Right ? -w / 2 : m_justification == Centre ? -w / 4 : 0.0;
    // t brings the middle of the extents to the middle of the band: with a band from 1 to 11 and
    // extents from -2 to 4, t is 6 - 1 = 5.
    const double t = box.min.y + constraints.GetBottomMargin(box) + h / 2 - (extents.max.y + extents.min.y) / 2;
    MoveBaseCurve({s, t});
    // The baseline runs 1.5 w from the left edge (shifted by s), so that a right-justified line ends
    // on the band's right edge and a centred one sits on its middle.
    SetStraightBaseCurveLength(1.5 * w);
    InvalidateExtents();
    return true;
}

bool txtBlock::LayoutAtAnchor(double height, const gePoint2& anchor, int32_t justification)
{
    if (AllBlank(*this) || !(height > 0.0) || anchor.isUnset() || m_lines.empty())
        return false;
    m_justification = m_vertical ? Left : justification;
    const double d = m_lines.front()->GetHeight();
    if (!(d > 0.0))
        return false;
    const double f = height / d;
    for (const auto& line : m_lines)
        line->Scale(f, f, f, f, 1.0);
    ArrangeLines(0.0, false, 0.0);
    const geBox2 extents = GetExtents();
    const double w = m_vertical ? extents.height() : extents.width();
    const double s = m_justification == Right ? -1.1 * w : m_justification == Centre ? -0.55 * w : 0.0;
    // ArrangeLines has put the curve's start at x 0 but left y alone, so the anchor's y is added
    // to the curve's present y; txtMakeTextBlock starts its blocks at (0, 0). With w 10, right
    // justification starts the curve 11 before the anchor and centring 5.5 before it.
    MoveBaseCurve({anchor.x + s, anchor.y});
    // With the curve 1.1 w long the anchor is the start, the end or the middle of the first
    // baseline.
    SetStraightBaseCurveLength(1.1 * w);
    InvalidateExtents();
    return true;
}

std::unique_ptr<txtBlock> txtMakeTextBlock(const txtAutoLayoutData& settings, const std::string& text)
{
    if (text.empty() || settings.fontName.empty())
        return nullptr;
    std::unique_ptr<txtFont> font;
    if (settings.trueType) {
        txtLogFont logFont = txtLogFont::ForFace(settings.fontName, settings.bold, settings.italic);
        logFont.height = 16;
        // The font keeps its own size: blocks are scaled to the settings below.
        font = std::make_unique<txtTtfFont>(logFont);
    } else {
        // An engraving font, from the program's catalogue that start-up fills.
        font = txtFontCatalogue::Program().LoadFont(settings.fontName, 10.0);
    }
    if (!font || font->HasFailed())
        return nullptr;
    const bool vertical = font->IsVertical();
    const gePoint2 direction = vertical ? gePoint2(0.0, -1.0) : gePoint2(1.0, 0.0);
    auto block = std::make_unique<txtBlock>(Utf8ToUtf16(text), *font, gePoint2(0.0, 0.0), direction, vertical);
    // The block has to stand on its own from here: the font is released before the layout starts.
    font.reset();
    if (!block->GetBaseCurve())
        return nullptr;
    if (settings.autoLayout) {
        const geBox2& box = settings.textBox;
        if (box.isUnset() || !(box.width() > 0.0) || !(box.height() > 0.0))
            return nullptr;
        const double w = settings.width > 0.0 ? settings.width : box.width();
        const double h = settings.height > 0.0 ? settings.height : box.height();
        const gePoint2 centre((box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2);
        // A width or height in the settings replaces the box's size but keeps its centre: a box
        // from 0 to 10 with a width of 6 becomes 2 to 8.
        const geBox2 fit(centre - gePoint2(w / 2, h / 2), centre + gePoint2(w / 2, h / 2));
        block->FitToBox(fit, txtConstraints(settings.marginCode, settings.verticalCode, settings.horizontalCode,
                                            settings.justification));
    } else {
        if (!(settings.height > 0.0) || settings.anchor.isUnset())
            return nullptr;
        block->LayoutAtAnchor(settings.height, settings.anchor, settings.justification);
    }
    settings.SaveToObject(block.get(), text);
    return block;
}
