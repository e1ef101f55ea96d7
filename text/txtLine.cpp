// Lines: adding characters, trimming, measures, scaling and the stored form.
#include "text/txtLine.h"

#include <algorithm>

#include "text/txtBaseCurve.h"
#include "text/txtBlock.h"
#include "text/txtFont.h"
#include "text/txtStoredCounts.h"

// Groups characters into words by kind, space or not, and works out the line's text, measures and
// curve points from those words on request. Only the flat code text is kept between calls:
// AddChar, TrimSpaceWords and Serialize drop it by clearing m_codesBuilt, and BuildCodes makes it
// again. Scaling goes both into the characters and into the line's own products, which GetHeight
// and GetFontHeight use with the font description. The block pointer is not stored, so after
// loading it must be set before the curve points mean anything.
CALVORA_IMPLEMENT_SERIAL(txtLine, SerialObject, 1)

txtLine::txtLine() = default;

txtLine::txtLine(txtBlock* block, double lineOffset, std::u16string fontDescription)
    : m_block(block), m_lineOffset(lineOffset), m_fontDescription(std::move(fontDescription))
{
}

txtLine::~txtLine() = default;

bool txtLine::AddChar(std::unique_ptr<txtChar> character)
{
    if (!character)
        return false;
    m_codesBuilt = false;
    // Adding "a", a space and "b" in turn gives three words, since the kind changes each time.
    if (m_words.empty() || m_words.back()->IsSpaceWord() != character->IsSpace())
        m_words.push_back(std::make_unique<txtWord>());
    const bool added = m_words.back()->AddChar(std::move(character));
    // A word pushed for a character it then refused is removed again, so the measures that read
    // the first and last word don't meet an empty one.
    if (!added && m_words.back()->IsEmpty())
        m_words.pop_back();
    return added;
}

void txtLine::TrimSpaceWords()
{
    m_codesBuilt = false;
    // A line of spaces alone is emptied here, and the second loop then finds nothing.
    while (!m_words.empty() && m_words.front()->IsSpaceWord())
        m_words.erase(m_words.begin());
    while (!m_words.empty() && m_words.back()->IsSpaceWord())
        m_words.pop_back();
}

txtWord* txtLine::GetWord(int index) const
{
    return index >= 0 && index < GetWordCount() ? m_words[static_cast<size_t>(index)].get() : nullptr;
}

bool txtLine::IsBlank() const
{
    return std::all_of(m_words.begin(), m_words.end(), [](const auto& w) { return w->IsSpaceWord(); });
}

std::u16string txtLine::GetText() const
{
    std::u16string text;
    for (const auto& w : m_words)
        for (const auto& c : w->GetChars())
            text.push_back(static_cast<char16_t>(c->GetCode()));
    return text;
}

void txtLine::BuildCodes() const
{
    m_codes.clear();
    m_wordStarts.clear();
    for (const auto& w : m_words) {
        // Words "ab", " " and "c" give the codes "ab c" and the starts 0, 2, 3, 4, so word i runs
        // from entry i up to entry i + 1, the last word included.
        m_wordStarts.push_back(static_cast<int32_t>(m_codes.size()));
        for (const auto& c : w->GetChars())
            m_codes.push_back(static_cast<char16_t>(c->GetCode()));
    }
    m_wordStarts.push_back(static_cast<int32_t>(m_codes.size()));
    m_codesBuilt = true;
}

int txtLine::GetCharCount() const
{
    int count = 0;
    for (const auto& w : m_words)
        count += w->GetCharCount();
    return count;
}

double txtLine::GetWidth() const
{
    if (m_words.empty())
        return 0.0;
    double width = 0.0;
    for (const auto& w : m_words)
        width += w->GetWidth();
    // Word widths 10, 3 and 12 with a leading bearing of 0.5 and a trailing one of 1 give 24.5.
    return width + m_words.front()->GetLeadingBearing() - m_words.back()->GetTrailingBearing();
}

double txtLine::GetSpaceWidth() const
{
    double width = 0.0;
    for (const auto& w : m_words)
        if (w->IsSpaceWord())
            width += w->GetWidth();
    return width;
}

double txtLine::GetHeight() const
{
    double height = 0.0;
    for (const auto& w : m_words)
        height = std::max(height, w->GetHeight());
    // Word heights are used as they come; only the description's size is multiplied by the y
    // scale, so size 2.5 at scale 2 gives 5.
    if (height != 0.0)
        return height;
    double size = 0.0, ascent = 0.0, descent = 0.0;
    if (txtFont::ParseDescription(m_fontDescription, &size, &ascent, &descent) && m_yScale * size != 0.0)
        return m_yScale * size;
    return 1.0;
}

double txtLine::GetFontHeight() const
{
    double size = 0.0, ascent = 0.0, descent = 0.0;
    if (txtFont::ParseDescription(m_fontDescription, &size, &ascent, &descent) && size != 0.0)
        return m_yScale * size;
    return 1.0;
}

double txtLine::GetInkTop() const
{
    double top = 0.0;
    for (const auto& w : m_words)
        for (const auto& c : w->GetChars())
            top = std::max(top, c->GetInkTop());
    // The search starts at 0, so ink wholly below the baseline counts as none and the line height
    // is returned.
    return top != 0.0 ? top : GetHeight();
}

bool txtLine::GetInkRange(double& bottom, double& top) const
{
    if (m_words.empty()) {
        // bottom is left as the caller set it.
        top = GetHeight();
        return false;
    }
    // Starting from 0 keeps the baseline in the range: ink from 2 to 7 gives 0 to 7.
    bottom = 0.0;
    top = 0.0;
    for (const auto& w : m_words)
        for (const auto& c : w->GetChars()) {
            double b = 0.0, t = 0.0;
            c->GetInkRange(b, t);
            bottom = std::min(bottom, b);
            top = std::max(top, t);
        }
    return true;
}

namespace {

gePoint2 CursorPoint(const txtLine& line, int32_t mode)
{
    const txtBlock* block = line.GetBlock();
    if (!block || !block->GetBaseCurve())
        return {0.0, 0.0};
    txtCurveCursor cursor;
    // The line's offset in the block is negated for the cursor. Without a block or base curve the
    // origin was returned above.
    cursor.Init(block->GetBaseCurve(), -block->GetLineOffset(&line), mode);
    return cursor.GetPoint();
}

} // namespace

gePoint2 txtLine::GetJustifiedStart(int32_t code) const
{
    return CursorPoint(*this, code == 1 || code == 2 ? code : 0);
}
gePoint2 txtLine::GetStartPoint() const { return CursorPoint(*this, 0); }
gePoint2 txtLine::GetEndPoint() const { return CursorPoint(*this, 1); }

void txtLine::Scale(double x, double y, double spacing, double space, double pitch)
{
    // Factors accumulate: scaling by 2 and then 3 leaves 6. The pitch factor has no product here
    // and reaches the characters only.
    m_xScale *= x;
    m_yScale *= y;
    m_spacingScale *= spacing;
    m_spaceScale *= space;
    for (const auto& w : m_words)
        for (const auto& c : w->GetChars())
            c->Scale(x, y, spacing, space, pitch);
}

void txtLine::AddLetterSpacing(double d)
{
    for (const auto& w : m_words)
        for (const auto& c : w->GetChars())
            c->SetSpacing(c->GetSpacing() + d);
}

void txtLine::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        // The reading half below must take the fields in this same order.
        ar << ArchiveVersion << static_cast<int32_t>(m_words.size());
        for (const auto& w : m_words)
            ar.WriteObject(w.get());
        ar << m_lineOffset;
        ar.WriteText16(m_fontDescription);
        ar << m_xScale << m_yScale << m_spacingScale << m_spaceScale;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, ArchiveVersion, ArchiveVersion, "txtLine");
    m_codesBuilt = false;
    const int32_t count = txt::ReadStoredCount(ar);
    for (int32_t i = 0; i < count; ++i) {
        auto* w = ar.ReadObjectAs<txtWord>();
        // The archive can return an object it has already read; only a new one is adopted, since
        // m_words deletes what it holds.
        if (w && ar.LastReadWasNew())
            m_words.emplace_back(w);
    }
    ar >> m_lineOffset;
    m_fontDescription = ar.ReadText16();
    ar >> m_xScale >> m_yScale >> m_spacingScale >> m_spaceScale;
}
