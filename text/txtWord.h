#pragma once
// A word of a text line: characters that are all spaces (a space word) or none of them spaces.
// The word owns its characters.
//
// Archive form (version 1): version, character count, the characters as objects. Another
// version throws "txtWord::Serialize - wrong version".

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Archive.h"
#include "text/txtChar.h"

class txtWord : public SerialObject {
    CALVORA_DECLARE_SERIAL(txtWord)
public:
    static constexpr int32_t ArchiveVersion = 1;

    txtWord();
    ~txtWord() override;
    txtWord(const txtWord&) = delete;
    txtWord& operator=(const txtWord&) = delete;

    void Serialize(Archive& ar) override;
    // A copy of the word and its characters (txtChar::Duplicate); none when one cannot be made.
    // With a word of as many characters as outlinesFrom, their outlines are taken over (see there).
    std::unique_ptr<txtWord> Duplicate(txtWord* outlinesFrom = nullptr) const;

    // Takes the character; refuses (deleting it) one without an outline, and one whose kind
    // (space or not) differs from a non-empty word's.
    bool AddChar(std::unique_ptr<txtChar> character);

    bool IsEmpty() const { return m_chars.empty(); }
    int GetCharCount() const { return static_cast<int>(m_chars.size()); }
    // None out of range.
    txtChar* GetChar(int index) const;
    const std::vector<std::unique_ptr<txtChar>>& GetChars() const { return m_chars; }
    // A word of spaces; false for an empty word.
    bool IsSpaceWord() const { return !m_chars.empty() && m_chars.front()->IsSpace(); }

    // Sum of the characters' pitch.
    double GetWidth() const;
    // First character's glyph width / 2 - its centre offset; 0 when empty.
    double GetLeadingBearing() const;
    // Last character's pitch - (glyph width / 2 + centre offset); 0 when empty.
    double GetTrailingBearing() const;
    // The largest character height; 0 when empty.
    double GetHeight() const;

private:
    std::vector<std::unique_ptr<txtChar>> m_chars;
};
