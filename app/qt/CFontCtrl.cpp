/*
 * Builds a control's font by applying set flags, clear flags and height to a copy, and keeps the
 * result for the next application.
 */
#include "app/qt/CFontCtrl.h"

QFont CFontCtrl::Derive(QFont base, std::uint8_t setFlags, std::uint8_t clearFlags, int height)
{
    if (setFlags & Bold)
        base.setWeight(QFont::Bold);
    if (setFlags & Italic)
        base.setItalic(true);
    if (setFlags & Underline)
        base.setUnderline(true);
    if (setFlags & StrikeOut)
        base.setStrikeOut(true);
    // Clearing comes after setting, so a flag given in both ends up off.
    if (clearFlags & Bold)
        base.setWeight(QFont::Normal);
    if (clearFlags & Italic)
        base.setItalic(false);
    if (clearFlags & Underline)
        base.setUnderline(false);
    if (clearFlags & StrikeOut)
        base.setStrikeOut(false);
    // -13 and 13 both give 13 pixels.
    if (height != 0)
        base.setPixelSize(height < 0 ? -height : height);
    return base;
}

void CFontCtrl::ApplyFont(bool redraw)
{
    if (!m_control)
        return;
    // A second call starts from the stored font, so earlier italics stay unless cleared.
    if (m_set != 0 || m_clear != 0 || m_height != 0)
        m_font = Derive(m_font ? *m_font : m_control->font(), m_set, m_clear, m_height);
    else if (!m_font)
        return;
    m_control->setFont(*m_font);
    if (redraw)
        m_control->update();
}
