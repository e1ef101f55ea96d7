#pragma once
// The arithmetic of the slider edit (a number field with a drop-down slider), apart from its
// windows: the range, the typed text, where the pop-up opens and which position its thumb gives.
// The pop-up always spans positions 0 to 100, one step each above the minimum, so positions whose
// value lies past the maximum reach the form but leave the field's value as it is.

#include <optional>
#include <string>

class utSliderEditModel {
public:
    // The notifications the field sends to its parent (first parameter: a position, or
    // kTypedPosition after typing; second: the field's control id).
    static constexpr int kValueChanged = 2225;
    static constexpr int kClosed = 2226;
    static constexpr int kTypedPosition = 9999;
    static constexpr int kFirstPosition = 0;
    static constexpr int kLastPosition = 100;

    // A step of 0, or a minimum equal to the maximum, gives step 1 and maximum = minimum + 100.
    void SetRange(double minimum, double step, double maximum);
    double GetMinimum() const { return m_minimum; }
    double GetStep() const { return m_step; }
    double GetMaximum() const { return m_maximum; }

    // A number within the range becomes the value (true); others change nothing.
    bool SetValue(double value);
    double GetValue() const { return m_value; }
    // The text the field shows for a value: "%0.1f".
    static std::string FormatValue(double value);

    // The number a typed text holds: a decimal number with blanks around it allowed; none for
    // anything else (also an empty text).
    static std::optional<double> ParseNumber(const std::string& text);
    // After the text changed: true when it is a number in range (it became the value and 2225
    // goes to the parent); false means a beep and the value kept.
    bool OnTextChanged(const std::string& text);

    // Opening the pop-up: the text read as the value (a text that is no number keeps the value),
    // clamped to the range; textChanged when the clamp moved it (the field then shows it).
    struct Opening {
        int position = 0;    // (value - minimum) / step, rounded
        int thumbOffset = 0; // the same quotient truncated, limited to 0..100
        bool textChanged = false;
    };
    Opening Open(const std::string& text);
    // The pop-up's left edge: under the pointer x when opened by dragging, else at the button's
    // left edge less the thumb offset and half the button's width.
    static int PopupAnchorX(bool dragged, int pointerX, int buttonLeft, int buttonWidth, int thumbOffset);

    // A position from the pop-up: the value it stands for, set when in range (SetValue).
    bool OnPopupPosition(int position) { return SetValue(m_minimum + m_step * position); }

private:
    double m_minimum = 0;
    double m_step = 1;
    double m_maximum = 100;
    double m_value = 0;
};

// The pop-up slider's rules: 124 x 20 pixels, the track from x 12 to 112, the thumb offset 0..100.
class utSliderPopupModel {
public:
    static constexpr int kWidth = 124;
    static constexpr int kHeight = 20;
    static constexpr int kTrackLeft = 12;
    static constexpr int kArrowStep = 1;

    // Position limited to first..last; the thumb offset (position - first) x 100 / |last - first|.
    utSliderPopupModel(int position, int first, int last);
    // The window's left edge for an anchor x: the thumb under the pointer when dragged, else x + 8.
    int WindowLeft(int x, bool dragged) const;

    int GetPosition() const { return m_position; }
    int GetThumbOffset() const { return m_offset; }
    // A drag to pointer x: offset x - 12 limited to 0..100, position first + |last - first| x
    // offset / 100, truncated. Answers the position.
    int OnDrag(int pointerX);
    // Arrow keys: down (Left, Down) or up (Right, Up) by the arrow step within first..last; the
    // thumb follows. Answers the position.
    int OnArrow(bool up);

private:
    int Span() const;
    int m_first;
    int m_last;
    int m_position;
    int m_offset;
};
