/*
 * Steps through a block's characters in reading order by three indices, and stores and reloads
 * them. SetToStart gives the first position, Next moves it on until it answers false, and GetChar
 * turns it into a character, each looking the indices up in the block passed in.
 */
#include "text/txtPosition.h"

#include "text/txtBlock.h"

CALVORA_IMPLEMENT_SERIAL(txtPosition, SerialObject, 1)

void txtPosition::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << ArchiveVersion << m_line << m_word << m_char;
        return;
    }
    int32_t version = 0;
    ar >> version;
    // The version is checked before any index is read, so a wrong one throws with the position
    // unchanged.
    if (version != ArchiveVersion)
        ThrowWrongVersion("txtPosition::Serialize");
    ar >> m_line >> m_word >> m_char;
}

bool txtPosition::IsOnSameLine(const txtPosition& other) const
{
    if (IsUnset() || other.IsUnset())
        return false;
    return this == &other || m_line == other.m_line;
}

bool txtPosition::SetToStart(const txtBlock& block)
{
    for (int i = 0; i < block.GetLineCount(); ++i) {
        const txtLine* line = block.GetLine(i);
        if (line->GetWordCount() == 0)
            continue;
        if (line->GetWord(0)->IsEmpty())
            break;
        *this = txtPosition(i, 0, 0);
        return true;
    }
    Reset();
    return false;
}

bool txtPosition::Next(const txtBlock& block)
{
    if (IsUnset() || block.GetLineCount() == 0)
        return false;
    const txtLine* line = block.GetLine(m_line);
    const txtWord* word = line ? line->GetWord(m_word) : nullptr;
    if (!word)
        return false;
    // In a word of three characters, index 1 moves to 2; at 2 the test 3 < 3 fails and the word is
    // left.
    if (m_char + 1 < word->GetCharCount()) {
        ++m_char;
        return true;
    }
    if (m_word + 1 < line->GetWordCount()) {
        ++m_word;
        m_char = 0;
        return true;
    }
    for (int i = m_line + 1; i < block.GetLineCount(); ++i)
        if (block.GetLine(i)->GetWordCount() > 0) {
            *this = txtPosition(i, 0, 0);
            return true;
        }
    return false;
}

txtChar* txtPosition::GetChar(const txtBlock& block) const
{
    if (IsUnset())
        return nullptr;
    const txtLine* line = block.GetLine(m_line);
    const txtWord* word = line ? line->GetWord(m_word) : nullptr;
    return word ? word->GetChar(m_char) : nullptr;
}
