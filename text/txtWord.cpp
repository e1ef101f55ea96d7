// Words: adding characters, measures and the stored form.
#include "text/txtWord.h"

#include <algorithm>

#include "text/txtStoredCounts.h"

// Keeps a run of characters that are either all spaces or all non-spaces as they come in through
// AddChar, works out its measures afresh from them on each call, and stores them as a version, a
// count and the character objects.
CALVORA_IMPLEMENT_SERIAL(txtWord, SerialObject, 1)

txtWord::txtWord() = default;
txtWord::~txtWord() = default;

bool txtWord::AddChar(std::unique_ptr<txtChar> character)
{
    // A refused character is destroyed on return, because the word took it by value.
    if (!character || !character->GetOutline())
        return false;
    // The first character may be of either kind; later ones must match it.
    if (!m_chars.empty() && character->IsSpace() != IsSpaceWord())
        return false;
    m_chars.push_back(std::move(character));
    return true;
}

txtChar* txtWord::GetChar(int index) const
{
    return index >= 0 && index < GetCharCount() ? m_chars[static_cast<size_t>(index)].get() : nullptr;
}

double txtWord::GetWidth() const
{
    double width = 0.0;
    for (const auto& c : m_chars)
        width += c->GetPitch();
    return width;
}

double txtWord::GetLeadingBearing() const
{
    if (m_chars.empty())
        return 0.0;
    const txtChar& first = *m_chars.front();
    return first.GetGlyphWidth() / 2.0 - first.GetCentreOffset();
}

double txtWord::GetTrailingBearing() const
{
    if (m_chars.empty())
        return 0.0;
    // With pitch 10, glyph width 6 and centre offset 4 this gives 10 - (3 + 4) = 3; it turns
    // negative when the glyph reaches past its pitch.
    const txtChar& last = *m_chars.back();
    return last.GetPitch() - (last.GetGlyphWidth() / 2.0 + last.GetCentreOffset());
}

double txtWord::GetHeight() const
{
    double height = 0.0;
    for (const auto& c : m_chars)
        height = std::max(height, c->GetHeight());
    return height;
}

void txtWord::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << ArchiveVersion << static_cast<int32_t>(m_chars.size());
        for (const auto& c : m_chars)
            ar.WriteObject(c.get());
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, ArchiveVersion, ArchiveVersion, "txtWord");
    const int32_t count = txt::ReadStoredCount(ar);
    for (int32_t i = 0; i < count; ++i) {
        auto* c = ar.ReadObjectAs<txtChar>();
        // Only an object made by this very read is taken over; owning one that was read earlier
        // could delete it twice.
        if (c && ar.LastReadWasNew())
            m_chars.emplace_back(c);
    }
}
