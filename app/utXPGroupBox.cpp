// The themed group box: its settings and the rectangles of its three styles.
#include "app/utXPGroupBox.h"

#include "foundation/services/utTaskPanelDlg.h"

utXPGroupBox::utXPGroupBox() = default;

utXPGroupBox::~utXPGroupBox()
{
    // The window was given this object through SetBox and must let go of it before it is gone.
    if (m_window)
        m_window->SetBox(nullptr);
}

void utXPGroupBox::AttachToDialogControl(utTaskPanelDlg& form, int id)
{
    SetOwnerForm(&form, id);
    utIXPGroupBoxWindow* window = nullptr;
    // The window is asked for only when the form has one, and the cast gives null for a form
    // window that holds no group boxes. The owner and id are set in either case.
    if (form.HasWindow())
        if (auto* host = dynamic_cast<utIXPGroupBoxHost*>(&form.Window()))
            window = host->GroupBoxWindow(id);
    // A window attached earlier has to drop the box before the pointer to it is replaced. When the
    // same window is found again, this step is skipped.
    if (m_window && m_window != window)
        m_window->SetBox(nullptr);
    m_window = window;
    if (m_window)
        m_window->SetBox(this);
}

// The common end of the setters: redraws when there is a window and returns the box so that calls
// can be chained. Without a window the setting is just stored for later painting.
utXPGroupBox& utXPGroupBox::Changed()
{
    if (m_window)
        m_window->Redraw();
    return *this;
}

utXPGroupBox& utXPGroupBox::SetBorderColour(std::uint32_t colour)
{
    m_border = colour;
    return Changed();
}

utXPGroupBox& utXPGroupBox::SetCaptionTextColour(std::uint32_t colour)
{
    m_captionText = colour;
    return Changed();
}

utXPGroupBox& utXPGroupBox::SetBackgroundColours(std::uint32_t caption, std::uint32_t client)
{
    m_captionBackground = caption;
    m_clientBackground = client;
    // Told before the redraw, because the redraw also updates the parent, where the controls
    // inside the box take their colours.
    if (m_owner)
        m_owner->UpdateGroupBoxBrush(m_boxId, client);
    return Changed();
}

utXPGroupBox& utXPGroupBox::SetBackgroundColour(std::uint32_t colour)
{
    m_captionBackground = colour;
    m_clientBackground = colour;
    return Changed();
}

utXPGroupBox& utXPGroupBox::SetStyle(int style)
{
    // Stored unchecked; Layout draws any value other than 1 and 2 as the plain frame.
    m_style = style;
    return Changed();
}

utXPGroupBox& utXPGroupBox::SetCaption(const std::string& text)
{
    if (!m_window)
        return *this;
    // An empty text becomes two spaces, which still counts as a caption, so PaintedCaption does
    // not fall back to the window text.
    m_caption = " " + text + " ";
    return Changed();
}

utXPGroupBox& utXPGroupBox::SetBold(bool bold)
{
    m_font.weight = bold ? 700 : 400;
    return Changed();
}

utXPGroupBox& utXPGroupBox::SetFontName(const std::string& face, int charSet)
{
    // The description holds 31 characters of a face name; a longer one is cut, not refused.
    m_font.face = face.substr(0, utXPGroupBoxFont::kMaxFace);
    m_font.charSet = charSet;
    return Changed();
}

utXPGroupBox& utXPGroupBox::SetUnderline(bool on)
{
    m_font.underline = on;
    return Changed();
}

utXPGroupBox& utXPGroupBox::SetItalic(bool on)
{
    m_font.italic = on;
    return Changed();
}

utXPGroupBox& utXPGroupBox::SetFontSize(int points)
{
    m_font.pointSize = points;
    return Changed();
}

utXPGroupBox& utXPGroupBox::SetFont(const utXPGroupBoxFont& font)
{
    m_font = font;
    // The face arrives here without passing SetFontName, so the same length limit is applied
    // again.
    m_font.face = m_font.face.substr(0, utXPGroupBoxFont::kMaxFace);
    return Changed();
}

utXPGroupBox& utXPGroupBox::SetAlignment(int kind)
{
    m_alignment = kind == 1 || kind == 2 ? kind : 0;
    return Changed();
}

utXPGroupBox& utXPGroupBox::ApplyStandardLook()
{
    SetStyle(2);
    // Goes through the setter that also informs the owner form. Each of the three calls redraws by
    // itself.
    SetBackgroundColours(0xF0F0F0u, 0xFFFFFFu);
    return SetBold(true);
}

std::string utXPGroupBox::PaintedCaption() const
{
    if (!m_caption.empty())
        return m_caption;
    const std::string text = m_window ? m_window->GetWindowText() : std::string();
    // Empty text gets no spaces, since Layout takes any non-empty caption as one to make room for.
    return text.empty() ? text : " " + text + " ";
}

utXPGroupBoxLayout utXPGroupBox::Layout(int width, int height, int textWidth, int textHeight) const
{
    utXPGroupBoxLayout layout;
    layout.captionText = PaintedCaption();
    const bool hasCaption = !layout.captionText.empty();
    // The measured size is ignored without a caption, so stray measurements cannot shift the
    // rectangles.
    const int w = hasCaption ? textWidth : 0;
    const int h = hasCaption ? textHeight : 0;
    utRect area{1, 1, width - 1, height - 1};
    // The inset applies to left and right alignment only. In a box 200 wide the area runs from 1
    // to 199, so a caption 50 wide starts at 75 when centred and at 147 when right aligned with
    // inset 2.
    auto captionLeft = [&](int inset) {
        switch (m_alignment) {
        case 1: return area.left + (area.Width() - w) / 2;
        case 2: return area.right - inset - w;
        default: return area.left + inset;
        }
    };
    if (m_style == 1 || m_style == 2) {
        if (!hasCaption)
            area.top += 6;
        layout.hasPanel = true;
        // Without a caption there is no separate client part, so the panel itself takes the client
        // colour.
        layout.panelFill = hasCaption ? m_captionBackground : m_clientBackground;
        if (hasCaption) {
            layout.hasClient = true;
            // The extra 4 leaves 2 pixels above and below the text: with height 16 the caption
            // spans 3 to 19 and the client part starts at 21.
            layout.client = {area.left, area.top + h + 4, area.right, area.bottom};
            layout.clientRounded = m_style == 2;
            if (layout.clientRounded)
                layout.squareTop = {area.left, layout.client.top, area.right, layout.client.top + 10};
        }
        const int left = captionLeft(2);
        layout.caption = {left, area.top + 2, left + w, area.top + 2 + h};
    } else {
        const int left = captionLeft(10);
        layout.caption = {left, area.top, left + w, area.top + h};
        layout.hasFrame = true;
        // Starting half the text height down puts the frame's top line through the middle of the
        // caption: with height 16 the caption spans 1 to 17 and the frame starts at 9. Without a
        // caption it starts at the area's top.
        layout.frame = {area.left, area.top + h / 2, area.right, area.bottom};
    }
    // Copied at the end because styles 1 and 2 may have lowered the top.
    layout.area = area;
    return layout;
}
