// Characters: construction, centring, measures, scaling and the stored form.
#include "text/txtChar.h"

#include <algorithm>

#include "foundation/ge/geMatrix3.h"
#include "geometry/kdContourGroup.h"
#include "text/txtFont.h"
#include "text/txtOutlines.h"

CALVORA_IMPLEMENT_SERIAL(txtChar, SerialObject, 1)

txtChar::txtChar() = default;

txtChar::txtChar(int32_t code, std::u16string fontDescription, std::unique_ptr<kdContourGroup> outline, double advance)
    : m_code(code), m_fontDescription(std::make_shared<const std::u16string>(std::move(fontDescription))),
      m_advance(advance), m_outline(std::move(outline))
{
    CentreOutline();
}

// CentreOutline is not called here: on an outline already centred it would measure a middle of 0
// and lose the real offset.
txtChar::txtChar(int32_t code, txtDescriptionText fontDescription, std::unique_ptr<kdContourGroup> outline,
                 double advance, double centreOffset, double glyphWidth)
    : m_code(code), m_fontDescription(std::move(fontDescription)), m_centreOffset(centreOffset),
      m_glyphWidth(glyphWidth), m_advance(advance), m_outline(std::move(outline))
{
}

txtChar::~txtChar() = default;

const std::u16string& txtChar::GetFontDescription() const
{
    // The result is a reference, so the empty text has to outlive the call.
    static const std::u16string none;
    return m_fontDescription ? *m_fontDescription : none;
}

bool txtChar::HasContours() const { return m_outline && !m_outline->IsEmpty(); }

// Ink from 1 to 7 gives a glyph width of 6 and a centre offset of 4, and the outline then runs
// from -3 to 3. Both measures are taken before the move, and a second call would set the offset to
// 0.
void txtChar::CentreOutline()
{
    m_centreOffset = 0.0;
    m_glyphWidth = 0.0;
    if (!HasContours())
        return;
    // Only the x range of the box at 0.001 is needed.
    double low = 0.0, high = 0.0;
    if (!txt::PolygonXRange(*m_outline, 0.001, low, high))
        return;
    m_glyphWidth = high - low;
    m_centreOffset = (low + high) / 2.0;
    m_outline->Transform2D(geMatrix3::translation({-m_centreOffset, 0.0}));
}

double txtChar::GetHeight() const
{
    double size = 0.0, ascent = 0.0, descent = 0.0;
    // The size is parsed from the text at each call. With size 10 and a y scale of 1.5 the height
    // is 15.
    if (!txtFont::ParseDescription(GetFontDescription(), &size, &ascent, &descent))
        return 1.0;
    return m_yScale * size;
}

geBox2 txtChar::GetOutlineBox() const
{
    if (!HasContours())
        return {};
    return txt::PolygonBox(*m_outline, 0.001, nullptr);
}

double txtChar::GetInkTop() const
{
    const geBox2 box = GetOutlineBox();
    return !box.isUnset() && box.max.y > 0.0 ? box.max.y : 0.0;
}

void txtChar::GetInkRange(double& bottom, double& top) const
{
    const geBox2 box = GetOutlineBox();
    // The range always takes in the baseline: a box from 2 to 7 gives 0 and 7, and one from -3 to
    // -1 gives -3 and 0.
    bottom = box.isUnset() ? 0.0 : std::min(0.0, box.min.y);
    top = box.isUnset() ? 0.0 : std::max(0.0, box.max.y);
}

void txtChar::Scale(double x, double y, double spacing, double space, double pitch)
{
    // Only code 32 takes this branch; an ideographic space scales like a letter.
    if (m_code == Space) {
        m_centreOffset *= space;
        m_glyphWidth *= space;
        m_advance *= space;
        m_xScale *= space;
        m_yScale *= y;
    } else {
        m_glyphWidth *= x;
        // Pitch spreads characters without widening them: with x 2 and pitch 1.5 an advance of 10
        // becomes 30, while a glyph width of 6 becomes 12.
        m_centreOffset *= x * pitch;
        m_advance *= x * pitch;
        m_xScale *= x;
        m_yScale *= y;
        m_spacingScale *= spacing;
    }
    m_spacing *= spacing;
    if (m_outline)
        m_outline->Transform2D(geMatrix3::scaling({x, y}));
}

void txtChar::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << ArchiveVersion << m_code;
        ar.WriteText16(GetFontDescription());
        ar << m_advance;
        ar.WriteObject(m_outline.get());
        ar << m_centreOffset << m_spacing << m_xScale << m_yScale << m_spacingScale << m_glyphWidth << 1.0;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, ArchiveVersion, "txtChar");
    ar >> m_code;
    m_fontDescription = std::make_shared<const std::u16string>(ar.ReadText16());
    ar >> m_advance;
    auto* outline = ar.ReadObjectAs<kdContourGroup>();
    // A reference back to an outline read before belongs to that character.
    m_outline.reset(outline && ar.LastReadWasNew() ? outline : nullptr);
    ar >> m_centreOffset >> m_spacing >> m_xScale >> m_yScale >> m_spacingScale;
    if (version >= 2)
        ar >> m_glyphWidth;
    else
        m_glyphWidth = 2.0 * m_centreOffset;
    if (version >= 3) {
        double reserved = 0.0;
        // Read only to move past it, so that whatever follows in the archive is read from the
        // right place.
        ar >> reserved;
    }
    if (m_outline)
        m_outline->SetZ(0.0);
}
