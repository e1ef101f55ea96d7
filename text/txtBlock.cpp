// Text blocks: building from text and a font, the stored form, copying, transforming and
// splitting into one block per line.
#include "text/txtBlock.h"

#include <algorithm>

#include "cad/kcCadObjectList.h"
#include "cad/txtAutoLayoutData.h"
#include "foundation/ge/geArchive.h"
#include "geometry/kdContour.h"
#include "platform/Text.h"
#include "text/txtArcText.h"
#include "text/txtBaseCurve.h"
#include "text/txtFont.h"
#include "text/txtStoredCounts.h"

// Builds a block from text by laying a straight base curve first and then adding one line per
// stretch between breaks, and stores and reloads it in a fixed order of values. Cloning goes
// through that stored form in memory, so what the archive leaves out, such as the list of skipped
// characters, does not reach a clone. Splitting sends only the line through an archive and takes
// the layout values straight from the source. Lines work through a pointer back to their block,
// which AdoptLine sets as it takes ownership.
CALVORA_IMPLEMENT_SERIAL(txtBlock, kcCadObject, 1)
CALVORA_IMPLEMENT_DYNAMIC(txtCursorHitInfo, kCursorHitInfo)

void txtCursorHitInfo::ClearObject()
{
    // The pointers refer to parts owned elsewhere, so they are dropped together with the object
    // and nothing is deleted.
    kCursorHitInfo::ClearObject();
    character = nullptr;
    word = nullptr;
    line = nullptr;
    contour = nullptr;
    span = nullptr;
}

txtBlock::txtBlock() = default;

txtBlock::txtBlock(const std::u16string& text, txtFont& font, const gePoint2& start, const gePoint2& direction,
                   bool vertical)
{
    ResetLayout();
    m_vertical = vertical;
    if (!CreateStraightBaseCurve(start, direction))
        return;
    // AppendTextLine adds nothing for an empty text, so the single empty line is made here.
    if (text.empty()) {
        AddEmptyLine(font);
        return;
    }
    // Each pass uses up at least one break, so the loop ends. "A\n\nB" gives three lines, the
    // middle one empty, while "A\n" gives one.
    for (std::u16string rest = AppendTextLine(text, font); !rest.empty(); rest = AppendTextLine(rest, font)) {}
}

txtBlock::txtBlock(const txtBlock& source, const txtLine& line)
{
    ResetLayout();
    std::unique_ptr<txtLine> copy;
    try {
        MemoryArchiveStream stream;
        {
            // The inner scope closes the storing archive before the stream is read back.
            Archive out(stream, Archive::Store);
            const_cast<txtLine&>(line).Serialize(out);
        }
        copy = std::make_unique<txtLine>();
        Archive in(stream, Archive::Load);
        copy->Serialize(in);
    } catch (const std::exception&) {
        return;
    }
    if (source.m_baseCurve)
        m_baseCurve = std::make_unique<txtBaseCurve>(source.m_baseCurve->GetContour());
    m_hasTransform = source.m_hasTransform;
    m_transform = source.m_transform;
    m_inverse = source.m_inverse;
    m_justification = source.m_justification;
    m_followCurve = source.m_followCurve;
    m_vertical = source.m_vertical;
    if (source.m_arcText)
        m_arcText = std::make_unique<txtArcText>(this, *source.m_arcText);
    // The reference is taken before the move, which leaves copy null; the line itself stays at the
    // same address.
    txtLine& own = *copy;
    AdoptLine(std::move(copy));
    txtAutoLayoutData settings;
    std::string text;
    // Reading the settings adds any key they miss to the source, as every reader of them does.
    if (settings.LoadFromObject(const_cast<txtBlock*>(&source), text)) {
        // The source's settings describe the whole text, so the new block turns automatic layout
        // off and records this line's own anchor, height and text.
        settings.autoLayout = false;
        settings.anchor = line.GetJustifiedStart(source.m_justification);
        settings.height = line.GetFontHeight();
        settings.SaveToObject(this, Utf16ToUtf8(line.GetText()));
        // The line keeps its place: the curve goes to where the line lay and the offset goes.
        if (own.GetLineOffset() > 0.0 && m_baseCurve && !m_baseCurve->GetPoints().empty()) {
            // The start point is asked of the source's line, which still lies in the full layout;
            // the new line already belongs to this block.
            MoveBaseCurve(line.GetStartPoint() - m_baseCurve->GetPoints().front());
            own.SetLineOffset(0.0);
        }
    }
    InvalidateExtents();
}

txtBlock::~txtBlock() = default;

// Touches only the layout, not the base object's fields, so Serialize can call it after the base
// record has been read.
void txtBlock::ResetLayout()
{
    m_lines.clear();
    m_sourceId = GUID{};
    m_sourceRevision = -1;
    m_baseCurve.reset();
    m_hasTransform = false;
    m_transform = geMatrix3::identity();
    m_inverse = geMatrix3::identity();
    m_justification = Left;
    m_followCurve = 1;
    m_vertical = false;
    m_alignmentCode = 0;
    m_wrappedOnCurve = false;
    m_arcText.reset();
}

// The direction is not normalised: a unit vector gives a curve 3000 long, (0.5, 0) one of 1500. On
// failure the old curve is dropped, whereas SetBaseCurve keeps it.
bool txtBlock::CreateStraightBaseCurve(const gePoint2& start, const gePoint2& direction)
{
    auto curve = std::make_unique<txtBaseCurve>(start, start + direction * 3000.0);
    if (!curve->IsUsable()) {
        m_baseCurve.reset();
        return false;
    }
    m_baseCurve = std::move(curve);
    return true;
}

void txtBlock::SetBaseCurve(std::unique_ptr<txtBaseCurve> curve)
{
    if (!curve || curve.get() == m_baseCurve.get() || !curve->IsUsable())
        return;
    // The previous curve is deleted here, so a pointer obtained earlier from GetBaseCurve is no
    // longer valid.
    m_baseCurve = std::move(curve);
    InvalidateExtents();
}

void txtBlock::AdoptLine(std::unique_ptr<txtLine> line)
{
    line->SetBlock(this);
    m_lines.push_back(std::move(line));
}

bool txtBlock::AddEmptyLine(txtFont& font)
{
    // The first line needs a curve whose contour can be copied.
    if (!m_baseCurve || !m_baseCurve->GetContour() || !m_baseCurve->GetContour()->Clone())
        return false;
    AdoptLine(std::make_unique<txtLine>(this, 0.0, font.GetDescription()));
    return true;
}

// The first line sits on the curve with offset 0. Later ones get 1.5 times the font size, so size
// 10 puts them 15 below the line before.
bool txtBlock::AddLine(txtFont& font)
{
    if (m_lines.empty())
        return AddEmptyLine(font);
    AdoptLine(std::make_unique<txtLine>(this, 1.5 * font.GetSize(), font.GetDescription()));
    return true;
}

std::u16string txtBlock::AppendTextLine(const std::u16string& text, txtFont& font)
{
    if (text.empty() || !AddLine(font))
        return {};
    txtLine& line = *m_lines.back();
    // The last character actually placed, so after a skipped one the font is still given the real
    // neighbour.
    txtChar* previous = nullptr;
    size_t i = 0;
    for (; i < text.size() && text[i] != u'\n' && text[i] != u'\r'; ++i) {
        std::unique_ptr<txtChar> character = font.CreateChar(text[i], previous);
        txtChar* made = character.get();
        // A character the font cannot give is left out; the rest of the text is still built.
        if (!made || !made->GetOutline() || !line.AddChar(std::move(character))) {
            if (m_skipped.find(text[i]) == std::u16string::npos)
                m_skipped.push_back(text[i]);
            continue;
        }
        previous = made;
    }
    line.TrimSpaceWords();
    if (i >= text.size())
        return {};
    // The conditional covers the whole sum, so i grows by 2 for CR LF and by 1 otherwise. In
    // "A\r\nB" i goes from 1 to 3 and "B" is left. A break at the very end makes i equal to the
    // size, for which substr gives an empty string.
    i += text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
    return text.substr(i);
}

txtLine* txtBlock::GetLine(int index) const
{
    return index >= 0 && index < GetLineCount() ? m_lines[static_cast<size_t>(index)].get() : nullptr;
}

double txtBlock::GetMaxLineWidth() const
{
    double width = 0.0;
    for (const auto& line : m_lines)
        width = std::max(width, line->GetWidth());
    return width;
}

// Offsets are relative to the line before, so they are summed up to the wanted line: with offsets
// 0, 15 and 15 and no arc layout the third line lies at 30. The first line's own offset counts
// only when wrapped. A line that is not in the block gets the sum of them all.
double txtBlock::GetLineOffset(const txtLine* line) const
{
    double offset = 0.0;
    if (m_wrappedOnCurve)
        offset = m_lines.empty() ? 0.0 : m_lines.front()->GetLineOffset();
    else if (m_arcText)
        offset = m_arcText->GetFlipDepth();
    for (size_t i = 1; i < m_lines.size() && m_lines[i - 1].get() != line; ++i)
        offset += m_lines[i]->GetLineOffset();
    return m_vertical ? -offset : offset;
}

void txtBlock::Serialize(Archive& ar)
{
    kcCadObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << ArchiveVersion << static_cast<int32_t>(m_lines.size());
        for (const auto& line : m_lines)
            ar.WriteObject(line.get());
        ar << m_sourceId << m_sourceRevision;
        ar.WriteObject(m_baseCurve.get());
        ar << m_justification << m_followCurve << m_hasTransform;
        SerializeGeMatrix3(ar, m_transform);
        SerializeGeMatrix3(ar, m_inverse);
        ar.WriteObject(m_arcText.get());
        ar << m_vertical << m_wrappedOnCurve << m_alignmentCode;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, ArchiveVersion, "txtBlock");
    // Done after the version check, so a refused version leaves the old layout in place, and done
    // before the fields are read, so those an older record lacks keep their defaults.
    ResetLayout();
    const int32_t count = txt::ReadStoredCount(ar);
    for (int32_t i = 0; i < count; ++i) {
        auto* line = ar.ReadObjectAs<txtLine>();
        // Only an object created by this very read is taken over; one met earlier in the archive
        // would end up with two owners. LastReadWasNew has to be asked before the next read.
        if (line && ar.LastReadWasNew())
            AdoptLine(std::unique_ptr<txtLine>(line));
    }
    ar >> m_sourceId >> m_sourceRevision;
    auto* curve = ar.ReadObjectAs<txtBaseCurve>();
    m_baseCurve.reset(curve && ar.LastReadWasNew() ? curve : nullptr);
    ar >> m_justification >> m_followCurve >> m_hasTransform;
    SerializeGeMatrix3(ar, m_transform);
    SerializeGeMatrix3(ar, m_inverse);
    auto* arc = ar.ReadObjectAs<txtArcText>();
    m_arcText.reset(arc && ar.LastReadWasNew() ? arc : nullptr);
    if (m_arcText)
        m_arcText->SetBlock(this);
    // The order of these fields is fixed by the versions that added them. A version 2 record
    // supplies vertical and leaves the wrap flag false and the alignment code 0.
    if (version > 1)
        ar >> m_vertical;
    if (version > 2)
        ar >> m_wrappedOnCurve;
    if (version > 3)
        ar >> m_alignmentCode;
    InvalidateExtents();
}

std::unique_ptr<kcCadObject> txtBlock::Clone() const
{
    try {
        MemoryArchiveStream stream;
        {
            Archive out(stream, Archive::Store);
            const_cast<txtBlock*>(this)->Serialize(out);
        }
        auto copy = std::make_unique<txtBlock>();
        Archive in(stream, Archive::Load);
        copy->Serialize(in);
        // Loading has given the copy the source's id, so the new one must come last.
        copy->CreateNewId();
        return copy;
    } catch (...) {
        return nullptr;
    }
}

void txtBlock::Transform(const geMatrix3& m)
{
    m_hasTransform = true;
    // The new matrix goes on the left and so acts after the earlier ones: a move by 10 followed by
    // a scaling by 2 takes the origin to 20. Lines and curve stay untouched, and the inverse must
    // be renewed with each change.
    m_transform = m * m_transform;
    m_inverse = m_transform.inverse();
    IncrementRevision();
    GetRotationAnchor().Transform(m);
    InvalidateExtents();
}

// Lines without words are passed over, so three lines with an empty middle one give two blocks.
std::unique_ptr<kcCadObjectList> txtBlock::SplitIntoLines() const
{
    if (m_lines.empty())
        return nullptr;
    auto list = std::make_unique<kcCadObjectList>(true);
    for (const auto& line : m_lines)
        if (line->GetWordCount() > 0)
            list->AddTail(std::make_unique<txtBlock>(*this, *line));
    if (list->GetCount() == 0)
        return nullptr;
    return list;
}
