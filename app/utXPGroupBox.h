#pragma once
// The themed group box of the task-panel forms, without a toolkit: its colours, style, caption
// alignment and font, and the rectangles it paints (utXPGroupBoxLayout). The widget in app/qt/
// (QtXPGroupBox) is its window: it measures the caption and paints the layout. A box registered
// with a form (its owner) hands its client colour to the form's record of it, which the controls
// inside the box are painted with.
//
// Colours are 32-bit values with red in the low byte.

#include <cstdint>
#include <string>

#include "foundation/services/utDialogWindow.h"

class utTaskPanelDlg;
class utXPGroupBox;

// The box's window as the box sees it.
class utIXPGroupBoxWindow {
public:
    virtual ~utIXPGroupBoxWindow() = default;
    // The window's own text (the caption when none was set).
    virtual std::string GetWindowText() const = 0;
    // Repaints the box at once with erasing, then invalidates its place in the parent with erasing
    // and updates the parent (the controls inside take the box's new colours).
    virtual void Redraw() = 0;
    // The box the window paints from now on; none when the box goes.
    virtual void SetBox(utXPGroupBox* box) { (void)box; }
};

// A form's window that holds group boxes the program paints (the generic form window): the
// window of the box with that control id, or none.
class utIXPGroupBoxHost {
public:
    virtual ~utIXPGroupBoxHost() = default;
    virtual utIXPGroupBoxWindow* GroupBoxWindow(int id) = 0;
};

// The box's font: face name (at most 31 characters, longer names are cut), size, weight and marks.
struct utXPGroupBoxFont {
    std::string face;
    int pointSize = 0; // 0: the control's own size
    int weight = 400;
    bool italic = false;
    bool underline = false;
    int charSet = 1; // DEFAULT_CHARSET
    static constexpr std::size_t kMaxFace = 31;
    bool operator==(const utXPGroupBoxFont&) const = default;
};

// What the box paints, in its client coordinates; right and bottom exclusive.
struct utXPGroupBoxLayout {
    utRect area; // the client rectangle shrunk by 1 on each side (styles 1 and 2 without caption: 6 lower)
    // Styles 1 and 2: the rounded panel over the whole area (corner 5), filled and outlined.
    bool hasPanel = false;
    std::uint32_t panelFill = 0;
    // Styles 1 and 2 with a caption: the client part, H + 4 below the area's top.
    bool hasClient = false;
    utRect client;
    bool clientRounded = false; // style 2: rounded (corner 5) ...
    utRect squareTop;           // ... with this 10-pixel rectangle over its top edge: square upper corners
    // Style 0: the rounded frame outline (corner 5), from H / 2 below the area's top.
    bool hasFrame = false;
    utRect frame;
    // The caption's rectangle (H high), filled with the caption background in style 0.
    utRect caption;
    std::string captionText;
};

class utXPGroupBox {
public:
    static constexpr int kCorner = 5;

    utXPGroupBox();
    virtual ~utXPGroupBox(); // the window stops painting from the box
    utXPGroupBox(const utXPGroupBox&) = delete;
    utXPGroupBox& operator=(const utXPGroupBox&) = delete;

    // The window, not owned; none while it does not exist.
    void SetWindow(utIXPGroupBoxWindow* window) { m_window = window; }
    bool HasWindow() const { return m_window != nullptr; }
    // The form that registered the box under its control id (none: no owner).
    void SetOwnerForm(utTaskPanelDlg* form, int boxId)
    {
        m_owner = form;
        m_boxId = boxId;
    }
    // Attaches the box to the group box control of that id of the form's window: the form owns the
    // box, and the window paints the box from now on when it is a utIXPGroupBoxHost (the generic
    // form window; a test's window is not, and the box then has no window).
    void AttachToDialogControl(utTaskPanelDlg& form, int id);
    utTaskPanelDlg* GetOwnerForm() const { return m_owner; }
    int GetOwnerBoxId() const { return m_boxId; }

    // Each redraws the box and answers it.
    virtual utXPGroupBox& SetBorderColour(std::uint32_t colour);
    virtual utXPGroupBox& SetCaptionTextColour(std::uint32_t colour);
    // Both backgrounds; then the owner form's record of the box takes the client colour.
    virtual utXPGroupBox& SetBackgroundColours(std::uint32_t caption, std::uint32_t client);
    // Caption and client both; the owner form's record is left as it was.
    virtual utXPGroupBox& SetBackgroundColour(std::uint32_t colour);
    virtual utXPGroupBox& SetStyle(int style);
    // Only while the window exists: the caption becomes " text ".
    virtual utXPGroupBox& SetCaption(const std::string& text);
    virtual utXPGroupBox& SetBold(bool bold);
    virtual utXPGroupBox& SetFontName(const std::string& face, int charSet = 1);
    virtual utXPGroupBox& SetUnderline(bool on);
    virtual utXPGroupBox& SetItalic(bool on);
    virtual utXPGroupBox& SetFontSize(int points);
    virtual utXPGroupBox& SetFont(const utXPGroupBoxFont& font);
    // 1 centred, 2 right, anything else left.
    virtual utXPGroupBox& SetAlignment(int kind);
    // Style 2, caption background RGB(240, 240, 240), client background white, bold.
    utXPGroupBox& ApplyStandardLook();

    const std::string& GetCaption() const { return m_caption; }
    std::uint32_t GetBorderColour() const { return m_border; }
    std::uint32_t GetCaptionBackground() const { return m_captionBackground; }
    std::uint32_t GetClientBackground() const { return m_clientBackground; }
    std::uint32_t GetCaptionTextColour() const { return m_captionText; }
    int GetStyle() const { return m_style; }
    int GetAlignment() const { return m_alignment; }
    const utXPGroupBoxFont& GetFont() const { return m_font; }
    // The caption painted now: the set one, else the window text with a space on each side (empty
    // when that is empty too).
    std::string PaintedCaption() const;

    // The layout for a client area of width x height and a caption measured textWidth x
    // textHeight in the box's font (0 x 0 for an empty caption).
    utXPGroupBoxLayout Layout(int width, int height, int textWidth, int textHeight) const;

    // The system colours the box starts with.
    static constexpr std::uint32_t kButtonShadow = 0xA0A0A0u; // RGB(160, 160, 160)
    static constexpr std::uint32_t kButtonFace = 0xF0F0F0u;   // RGB(240, 240, 240)
    static constexpr std::uint32_t kWindowText = 0x000000u;

private:
    utXPGroupBox& Changed();

    std::string m_caption;
    std::uint32_t m_border = kButtonShadow;
    std::uint32_t m_captionBackground = kButtonFace;
    std::uint32_t m_clientBackground = kButtonFace;
    std::uint32_t m_captionText = kWindowText;
    int m_style = 0;
    int m_alignment = 0;
    utXPGroupBoxFont m_font;
    utTaskPanelDlg* m_owner = nullptr;
    int m_boxId = -1;
    utIXPGroupBoxWindow* m_window = nullptr;
};
