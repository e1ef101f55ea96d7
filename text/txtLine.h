#pragma once
// A line of a text block: words in reading order, the distance of its baseline below the previous
// line's, the description of the font it was made with (which gives an empty line its height) and
// the products of the scale factors applied to it. The line owns its words; its block owns it.
//
// Archive form (version 1): version, word count, the words as objects, line offset, font
// description, x, y, spacing and space scales. Another version throws "txtLine::Serialize -
// wrong version".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ge/gePoint.h"
#include "platform/Archive.h"
#include "text/txtWord.h"

class txtBlock;
struct txtTextHit;

class txtLine : public SerialObject {
    CALVORA_DECLARE_SERIAL(txtLine)
public:
    static constexpr int32_t ArchiveVersion = 1;

    txtLine();
    txtLine(txtBlock* block, double lineOffset, std::u16string fontDescription);
    ~txtLine() override;
    txtLine(const txtLine&) = delete;
    txtLine& operator=(const txtLine&) = delete;

    void Serialize(Archive& ar) override;
    // A copy of the line and its words (txtWord::Duplicate) for the block; none when one cannot
    // be made.
    // With a line of as many words as outlinesFrom, their outlines are taken over (see txtChar).
    std::unique_ptr<txtLine> Duplicate(txtBlock* block, txtLine* outlinesFrom = nullptr) const;

    // Into the last word when of the same kind (space or not), else into a new word; false (the
    // character deleted) when the word refuses it.
    bool AddChar(std::unique_ptr<txtChar> character);
    // Deletes the space words at the start and the end.
    void TrimSpaceWords();

    txtBlock* GetBlock() const { return m_block; }
    void SetBlock(txtBlock* block) { m_block = block; }
    double GetLineOffset() const { return m_lineOffset; }
    void SetLineOffset(double offset) { m_lineOffset = offset; }
    const std::u16string& GetFontDescription() const { return m_fontDescription; }
    double GetXScale() const { return m_xScale; }
    double GetYScale() const { return m_yScale; }
    double GetSpacingScale() const { return m_spacingScale; }
    double GetSpaceScale() const { return m_spaceScale; }

    int GetWordCount() const { return static_cast<int>(m_words.size()); }
    // None out of range.
    txtWord* GetWord(int index) const;
    const std::vector<std::unique_ptr<txtWord>>& GetWords() const { return m_words; }
    // No word, or only space words.
    bool IsBlank() const;
    // The codes of every character in order.
    std::u16string GetText() const;
    // The same codes kept beside the line, with where each word begins in them (one entry more
    // than words: the total); built on first use and dropped whenever the line's words change. A
    // word's characters change only through its line.
    const std::u16string& GetCodes() const
    {
        if (!m_codesBuilt)
            BuildCodes();
        return m_codes;
    }
    const std::vector<int32_t>& GetWordStarts() const
    {
        if (!m_codesBuilt)
            BuildCodes();
        return m_wordStarts;
    }
    // For searches over many lines, which read each line's codes once: fetch the line's record of
    // its codes ahead of use, and, that record at hand, the codes themselves. Neither builds them.
    void PrefetchCodeRecord() const
    {
        __builtin_prefetch(&m_codes);
        __builtin_prefetch(&m_codesBuilt);
    }
    void PrefetchCodes() const
    {
        if (m_codesBuilt) {
            __builtin_prefetch(m_codes.data());
            __builtin_prefetch(m_wordStarts.data());
        }
    }
    int GetCharCount() const;

    // Ink width: the sum of the word widths + the first word's leading bearing - the last word's
    // trailing bearing; 0 without words.
    double GetWidth() const;
    double GetSpaceWidth() const;
    // The largest word height, else y scale x the description's size, else 1.
    double GetHeight() const;
    // y scale x the description's size, or 1 when it gives none.
    double GetFontHeight() const;
    double GetInkTop() const;
    // Over all characters; false (top = GetHeight) for a line without words.
    bool GetInkRange(double& bottom, double& top) const;
    // The baseline point where the cursor starts for the justification code (1 right, 2 centre).
    gePoint2 GetJustifiedStart(int32_t code) const;
    // The baseline point at the start and at the end of the curve, normal offset included.
    gePoint2 GetStartPoint() const;
    gePoint2 GetEndPoint() const;

    void Scale(double x, double y, double spacing, double space, double pitch);
    // Keeps the line on its curve: a wrapped block shrinks to the curve once the line is longer
    // than 0.999 of it, any other grows its curve to 1.1 times the line once it is over 0.99.
    void CheckBaseCurveLength();
    void AddLetterSpacing(double d);
    // The spacing after the hit character (or, in the first half of a word's character, the one
    // before it) changes by step x its advance, never leaving a pitch below a tenth of the
    // advance. False when there is no character before the hit one on the line.
    bool AdjustCharSpacing(const txtTextHit& hit, bool tighten, double step);

private:
    void BuildCodes() const;

    std::vector<std::unique_ptr<txtWord>> m_words;
    txtBlock* m_block = nullptr;
    double m_lineOffset = 0.0;
    std::u16string m_fontDescription;
    double m_xScale = 1.0;
    double m_yScale = 1.0;
    double m_spacingScale = 1.0;
    double m_spaceScale = 1.0;
    mutable std::u16string m_codes;
    mutable std::vector<int32_t> m_wordStarts;
    mutable bool m_codesBuilt = false;
};
