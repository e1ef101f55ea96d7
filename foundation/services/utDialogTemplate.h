#pragma once
// The dialog template of a form without a toolkit: the child controls of its window, each with its
// control id, kind, place in dialog units, text and style, in z-order (the order the window makes
// them, which is also the tab order). The user interface's generic form window builds a form's
// widgets from it; the strict test window (testsupport/FakeDialogWindow.h) holds exactly its
// controls, so that a form touching an id its template lacks fails its test.
//
// Texts are string ids (utStringTable.h), so that a language table translates them. Where no other
// part of the program shows a caption, its id lies in the template's own block (utTemplateTextId),
// so that templates written apart never share an id.
//
// Templates are registered by template id at start-up, each forms library through its one
// registration function, and the window that shows a form looks its template up. A lookup of an id
// nobody registered answers none. Registering a template whose id is not above 0, a template id a
// different builder registered before, or a template holding a control id twice is a fault of the
// program: the registry throws std::logic_error naming the ids and keeps what it held. Registering
// the same builder again does nothing, so a registration function may run more than once.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/services/utDialogWindow.h"

// A control's place in dialog units: a quarter of the dialog font's average character width
// across, an eighth of its height down. Top-left corner, then size.
struct utDialogUnitRect {
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    bool operator==(const utDialogUnitRect&) const = default;
};

// The window's pixel rectangle of a place in dialog units, for a dialog font whose average
// character is baseX by baseY pixels (rounded to the nearest pixel, as the toolkits do).
utRect DialogUnitsToPixels(const utDialogUnitRect& rect, int baseX, int baseY);

// Styles of a control, combined as bits. A style that does not apply to the control's kind means
// nothing.
struct utControlStyle {
    static constexpr std::uint32_t Hidden = 1u << 0;   // not visible when the window is made
    static constexpr std::uint32_t Disabled = 1u << 1; // disabled when the window is made
    // Starts a group: the radio buttons from it to the next group start are one choice.
    static constexpr std::uint32_t Group = 1u << 2;
    static constexpr std::uint32_t Bold = 1u << 3;     // statics: the bold heading font
    static constexpr std::uint32_t RichText = 1u << 4; // statics: the text is rich text (HTML)
    // Statics and buttons: the bitmap imageId in place of the text. A bitmap static with an id
    // becomes one of the form's painted images (utTaskPanelDlg::OnInitDialog).
    static constexpr std::uint32_t Bitmap = 1u << 5;
    static constexpr std::uint32_t ThreeState = 1u << 6;    // check boxes: indeterminate (2) too
    static constexpr std::uint32_t Number = 1u << 7;        // edits: a number in the job's units
    static constexpr std::uint32_t ReadOnly = 1u << 8;      // edits
    static constexpr std::uint32_t Multiline = 1u << 9;     // edits
    static constexpr std::uint32_t DropDownList = 1u << 10; // combo boxes: no edit part
    static constexpr std::uint32_t Vertical = 1u << 11;     // sliders: 0 at the top
    // Push buttons: the program's own flat task-panel button, in the form's button colour.
    static constexpr std::uint32_t TaskPanelButton = 1u << 12;
};

// One child control of a template.
struct utDialogControl {
    int id = -1; // -1: a control the form never addresses (a label, a frame)
    utControlKind kind = utControlKind::Other;
    utDialogUnitRect rect; // a combo box's height includes its open list
    unsigned textId = 0;   // the caption's string id; 0: none (the form writes the text, if any)
    std::uint32_t style = 0;
    unsigned imageId = 0;        // the bitmap of a Bitmap static (its own control id) or button
    unsigned toolTipId = 0;      // the string id of the tooltip the form gives it; 0: none
    std::vector<unsigned> items; // combo and list boxes: string ids of the rows they open with
    std::string className;       // Custom controls and list controls: the program's own control
};

struct utDialogTemplate {
    int id = 0;
    int cx = 0; // the form's size in dialog units
    int cy = 0;
    std::vector<utDialogControl> controls; // in z-order

    utDialogTemplate() = default;
    utDialogTemplate(int templateId, int width, int height) : id(templateId), cx(width), cy(height) {}

    // Appends a control and answers it, for the fields Add does not take.
    utDialogControl& Add(utControlKind kind, int id, const utDialogUnitRect& rect, unsigned textId = 0,
                         std::uint32_t style = 0);
    // Appends a static showing the bitmap of its own id: one of the form's painted images.
    void AddImage(int id, const utDialogUnitRect& rect);
    // The control with that id; none for -1 or an id the template lacks.
    const utDialogControl* Find(int controlId) const;
};

// The string id of caption n (1 to 99) of a template's own block: 100000 + 100 x template id + n.
constexpr unsigned utTemplateTextId(int templateId, int n)
{
    return 100000u + 100u * static_cast<unsigned>(templateId) + static_cast<unsigned>(n);
}

// A kind's name, for messages ("Edit", "CheckBox").
const char* ControlKindName(utControlKind kind);

using utDialogTemplateBuilder = utDialogTemplate (*)();

// Builds the template and registers it under its id; the faults above throw std::logic_error.
void RegisterDialogTemplate(utDialogTemplateBuilder build);
// The template registered under that id, or none. It stays valid for the rest of the run.
const utDialogTemplate* FindDialogTemplate(int templateId);
// The ids of every registered template, in ascending order.
std::vector<int> RegisteredDialogTemplates();
