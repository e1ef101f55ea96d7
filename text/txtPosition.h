#pragma once
// A character's place in a text block by line, word and character index; unset (all -1) when any
// index is negative. Positions name places and own nothing: a block edited after a position was
// taken may no longer hold it, and every look-up through the block answers none then.
//
// Archive form (version 1), inline: int32 1, then the line, word and character index (three
// int32); another version throws "txtPosition::Serialize - wrong version".

#include <cstdint>

#include "platform/Archive.h"

class txtBlock;
class txtChar;

class txtPosition : public SerialObject {
    CALVORA_DECLARE_SERIAL(txtPosition)
public:
    static constexpr int32_t ArchiveVersion = 1;

    txtPosition() = default;
    txtPosition(int32_t line, int32_t word, int32_t character) : m_line(line), m_word(word), m_char(character) {}
    txtPosition(const txtPosition&) = default;
    txtPosition& operator=(const txtPosition&) = default;

    void Serialize(Archive& ar) override;

    void Reset() { m_line = m_word = m_char = -1; }
    bool IsUnset() const { return m_line < 0 || m_word < 0 || m_char < 0; }
    // Both set, and the same record or the same line index.
    bool IsOnSameLine(const txtPosition& other) const;
    // The first character of the first line with words (true); unset and false when that line's
    // first word is empty or no line has words.
    bool SetToStart(const txtBlock& block);
    // The next character: in the word, else the next word's first, else the first of the next
    // line with words (true). False, the position unchanged, when unset, outside the block or at
    // its last character.
    bool Next(const txtBlock& block);
    // The character at the position, or none.
    txtChar* GetChar(const txtBlock& block) const;

    int32_t GetLine() const { return m_line; }
    int32_t GetWord() const { return m_word; }
    int32_t GetCharIndex() const { return m_char; }

    bool operator==(const txtPosition& other) const
    {
        return m_line == other.m_line && m_word == other.m_word && m_char == other.m_char;
    }

private:
    int32_t m_line = -1;
    int32_t m_word = -1;
    int32_t m_char = -1;
};
