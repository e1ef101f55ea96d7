// Copies of blocks without an archive: the characters, words and lines duplicated field by
// field, and a block restored from another in place. The live re-apply of a wrap restores a text
// this way many times a second, where a copy through the archive would cost twenty wraps.
#include <utility>

#include "geometry/kdContourGroup.h"
#include "platform/Archive.h"
#include "text/txtArcText.h"
#include "text/txtBaseCurve.h"
#include "text/txtBlock.h"
#include "text/txtChar.h"
#include "text/txtLine.h"
#include "text/txtWord.h"

namespace {

// Whether both blocks have the same lines, words and character codes, each character with an
// outline or each without.
bool SameCharacters(const txtBlock& a, const txtBlock& b)
{
    if (a.GetLines().size() != b.GetLines().size())
        return false;
    for (size_t l = 0; l < a.GetLines().size(); ++l) {
        const auto& wordsA = a.GetLines()[l]->GetWords();
        const auto& wordsB = b.GetLines()[l]->GetWords();
        if (wordsA.size() != wordsB.size())
            return false;
        for (size_t w = 0; w < wordsA.size(); ++w) {
            const auto& charsA = wordsA[w]->GetChars();
            const auto& charsB = wordsB[w]->GetChars();
            if (charsA.size() != charsB.size())
                return false;
            for (size_t c = 0; c < charsA.size(); ++c)
                if (charsA[c]->GetCode() != charsB[c]->GetCode() ||
                    (charsA[c]->GetOutline() != nullptr) != (charsB[c]->GetOutline() != nullptr))
                    return false;
        }
    }
    return true;
}

} // namespace

std::unique_ptr<txtChar> txtChar::Duplicate(txtChar* outlineFrom) const
{
    std::unique_ptr<kdContourGroup> outline;
    if (outlineFrom && outlineFrom->m_code == m_code && (outlineFrom->m_outline != nullptr) == (m_outline != nullptr)) {
        outline = std::move(outlineFrom->m_outline);
    } else if (m_outline) {
        outline = m_outline->Clone();
        if (!outline)
            return nullptr;
    }
    auto copy = std::make_unique<txtChar>(m_code, m_fontDescription, std::move(outline), m_advance, m_centreOffset,
                                          m_glyphWidth);
    copy->m_spacing = m_spacing;
    copy->m_xScale = m_xScale;
    copy->m_yScale = m_yScale;
    copy->m_spacingScale = m_spacingScale;
    return copy;
}

std::unique_ptr<txtWord> txtWord::Duplicate(txtWord* outlinesFrom) const
{
    if (outlinesFrom && outlinesFrom->m_chars.size() != m_chars.size())
        outlinesFrom = nullptr;
    auto copy = std::make_unique<txtWord>();
    copy->m_chars.reserve(m_chars.size());
    for (size_t i = 0; i < m_chars.size(); ++i) {
        std::unique_ptr<txtChar> duplicate =
            m_chars[i]->Duplicate(outlinesFrom ? outlinesFrom->m_chars[i].get() : nullptr);
        if (!duplicate)
            return nullptr;
        copy->m_chars.push_back(std::move(duplicate));
    }
    return copy;
}

std::unique_ptr<txtLine> txtLine::Duplicate(txtBlock* block, txtLine* outlinesFrom) const
{
    if (outlinesFrom && outlinesFrom->m_words.size() != m_words.size())
        outlinesFrom = nullptr;
    auto copy = std::make_unique<txtLine>(block, m_lineOffset, m_fontDescription);
    copy->m_words.reserve(m_words.size());
    for (size_t i = 0; i < m_words.size(); ++i) {
        std::unique_ptr<txtWord> duplicate =
            m_words[i]->Duplicate(outlinesFrom ? outlinesFrom->m_words[i].get() : nullptr);
        if (!duplicate)
            return nullptr;
        copy->m_words.push_back(std::move(duplicate));
    }
    copy->m_xScale = m_xScale;
    copy->m_yScale = m_yScale;
    copy->m_spacingScale = m_spacingScale;
    copy->m_spaceScale = m_spaceScale;
    return copy;
}

bool txtBlock::RestoreFrom(const txtBlock& source, bool keepOutlines)
{
    if (&source == this)
        return true;
    // Outlines are taken over only when every character has its counterpart, so that no clone is
    // needed then and a failure cannot leave characters without their outlines.
    const bool reuse = keepOutlines && SameCharacters(*this, source);
    std::vector<std::unique_ptr<txtLine>> lines;
    lines.reserve(source.m_lines.size());
    for (size_t i = 0; i < source.m_lines.size(); ++i) {
        std::unique_ptr<txtLine> duplicate = source.m_lines[i]->Duplicate(this, reuse ? m_lines[i].get() : nullptr);
        if (!duplicate)
            return false;
        lines.push_back(std::move(duplicate));
    }
    std::unique_ptr<txtBaseCurve> curve;
    if (source.m_baseCurve) {
        // Built from its contour, as reading the block builds it.
        curve = std::make_unique<txtBaseCurve>(source.m_baseCurve->GetContour());
        if (!curve->IsUsable() && source.m_baseCurve->IsUsable())
            return false;
    }
    // The base object's record is small: its stored form carries every field a later version
    // adds. The selection is the document's and stays as it is.
    const bool selected = IsSelected();
    try {
        MemoryArchiveStream stream;
        {
            Archive out(stream, Archive::Store);
            const_cast<txtBlock&>(source).kcCadObject::Serialize(out);
        }
        Archive in(stream, Archive::Load);
        kcCadObject::Serialize(in);
    } catch (...) {
        return false;
    }
    SetSelected(selected);
    m_lines = std::move(lines);
    m_sourceId = source.m_sourceId;
    m_sourceRevision = source.m_sourceRevision;
    m_baseCurve = std::move(curve);
    m_justification = source.m_justification;
    m_followCurve = source.m_followCurve;
    m_hasTransform = source.m_hasTransform;
    m_transform = source.m_transform;
    m_inverse = source.m_inverse;
    m_arcText = source.m_arcText ? std::make_unique<txtArcText>(this, *source.m_arcText) : nullptr;
    m_vertical = source.m_vertical;
    m_wrappedOnCurve = source.m_wrappedOnCurve;
    m_alignmentCode = source.m_alignmentCode;
    m_skipped = source.m_skipped;
    InvalidateExtents();
    return true;
}
