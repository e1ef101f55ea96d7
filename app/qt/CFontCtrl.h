#pragma once
// A static text or button with a font of its own, derived from the font it has from its dialog:
// set flags (1 bold, 2 italic, 4 underline, 8 strike-out), then clear flags (1 normal weight, 2 not
// italic, 4 not underlined, 8 no strike-out), then a height in pixels (0 keeps the size). The
// font is a value: applying again derives from the control's own font and replaces it.

#include <QFont>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>

class CFontCtrl {
public:
    enum : std::uint8_t { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

    CFontCtrl(std::uint8_t setFlags = 0, std::uint8_t clearFlags = 0, int height = 0)
        : m_set(setFlags), m_clear(clearFlags), m_height(height)
    {
    }
    // The control the font goes to (its creation or subclassing applies the font, without redraw).
    void Attach(QWidget* control)
    {
        m_control = control;
        ApplyFont(false);
    }
    void SetFlags(std::uint8_t setFlags, std::uint8_t clearFlags, int height)
    {
        m_set = setFlags, m_clear = clearFlags, m_height = height;
    }
    // Derives the own font (when any flag or a height is given) and gives it to the control,
    // repainting it when redraw is set. Without a control nothing happens.
    void ApplyFont(bool redraw);
    // The font the flags and height make of base.
    static QFont Derive(QFont base, std::uint8_t setFlags, std::uint8_t clearFlags, int height);
    const std::optional<QFont>& GetOwnFont() const { return m_font; }

private:
    QPointer<QWidget> m_control;
    std::optional<QFont> m_font;
    std::uint8_t m_set;
    std::uint8_t m_clear;
    int m_height;
};

// The flags fixed by the type: CFontCtrlEx<1, 0> is a bold caption.
template <std::uint8_t Set, std::uint8_t Clear = 0, int Height = 0> class CFontCtrlEx : public CFontCtrl {
public:
    CFontCtrlEx() : CFontCtrl(Set, Clear, Height) {}
};
using CBoldCtrl = CFontCtrlEx<CFontCtrl::Bold>;
