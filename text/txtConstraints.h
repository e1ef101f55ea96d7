#pragma once
// How a text block fills a box: its margins, the justification it takes, and what to do with the
// room that uniform scaling leaves over in the other direction.
//
// Archive forms. txtConstraintValue, inline: one version byte 1, the value (double), absolute
// (bool); another version throws "txtConstraintValue::Serialize - wrong version".
// txtConstraints (version 1): int32 1, vertical code, horizontal code, justification, margin
// code (int32 each), then the left, right, top and bottom margins as txtConstraintValue; another
// version throws "txtConstraints::Serialize - wrong version".

#include <cstdint>

#include "foundation/ge/geBox.h"
#include "platform/Archive.h"

// A length given outright (absolute) or as a fraction of a size it is resolved against.
struct txtConstraintValue {
    static constexpr uint8_t ArchiveVersion = 1;

    double value = 0.0;
    bool absolute = true;

    double Resolve(double size) const { return absolute ? value : value * size; }
    void Serialize(Archive& ar);
};

class txtConstraints : public SerialObject {
    CALVORA_DECLARE_SERIAL(txtConstraints)
public:
    static constexpr int32_t ArchiveVersion = 1;
    // Used when the width limits the scale.
    enum VerticalCode : int32_t { KeepUniform = 0, SpreadLines = 1, StretchCharsVertically = 2 };
    // Used when the height limits the scale.
    enum HorizontalCode : int32_t {
        KeepUniformWidth = 0,
        StretchSpaces = 1,
        AddLetterSpacing = 2,
        StretchCharsHorizontally = 3
    };

    // No margins (code -1 leaves them at 0), every code 0.
    txtConstraints() = default;
    // Every margin 0 absolute, the codes stored, then SetMarginCode(marginCode).
    txtConstraints(int32_t marginCode, int32_t verticalCode, int32_t horizontalCode, int32_t justification);

    void Serialize(Archive& ar) override;

    // 0: every margin 0; 1: 0.1; 2: 0.2, each relative; any other code changes no margin. The
    // code is stored in every case.
    void SetMarginCode(int32_t code);

    // The margins resolved against the box's width (left, right) or height (top, bottom); 0 for
    // an unset box.
    double GetLeftMargin(const geBox2& box) const;
    double GetRightMargin(const geBox2& box) const;
    double GetTopMargin(const geBox2& box) const;
    double GetBottomMargin(const geBox2& box) const;

    int32_t GetMarginCode() const { return m_marginCode; }
    int32_t GetVerticalCode() const { return m_verticalCode; }
    int32_t GetHorizontalCode() const { return m_horizontalCode; }
    int32_t GetJustification() const { return m_justification; }
    const txtConstraintValue& GetLeft() const { return m_left; }
    const txtConstraintValue& GetRight() const { return m_right; }
    const txtConstraintValue& GetTop() const { return m_top; }
    const txtConstraintValue& GetBottom() const { return m_bottom; }

private:
    int32_t m_verticalCode = 0;
    int32_t m_horizontalCode = 0;
    int32_t m_justification = 0;
    int32_t m_marginCode = -1;
    txtConstraintValue m_left;
    txtConstraintValue m_right;
    txtConstraintValue m_top;
    txtConstraintValue m_bottom;
};
