#pragma once
// A form's window for tests: it keeps each control's state by id, so that a form's rule ("control
// 1178 is disabled") becomes an assertion. Posted commands and repaints are recorded; DeliverPosted
// hands the posted commands to a form.
//
// Strict, built from the form's dialog template (by template id from the registry, or given): the
// window holds exactly the template's controls from the start, with their kinds, their texts, the
// rows of their combo boxes and their initial visibility and enabling, and Children lists the
// template in z-order at 2 pixels a dialog unit (a dialog font of 8 by 16 pixels). Touching an id
// the template lacks fails the test, naming the id, the template and the operation, and so does an
// operation the control's kind has not (a check state of an edit, rows of a button, the position
// of a list); the call then does nothing and reads answer the neutral values. HasControl only asks.
//
// Lenient, default-constructed (for forms whose template is not written yet): controls come into
// being when first touched (enabled, visible, empty), and Children lists only those a test
// declared with AddChild, in that order.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/services/utDialogTemplate.h"
#include "foundation/services/utDialogWindow.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "foundation/text/utStringTable.h"

namespace testsupport {

namespace fake_window {
// The kinds an operation applies to, as bits of utControlKind.
using Kinds = std::uint32_t;
constexpr Kinds KindBits(std::initializer_list<utControlKind> kinds)
{
    Kinds bits = 0;
    for (utControlKind kind : kinds)
        bits |= 1u << static_cast<unsigned>(kind);
    return bits;
}
} // namespace fake_window

class FakeDialogWindow : public utIDialogWindow {
public:
    struct Row {
        std::vector<std::string> columns{std::string()};
        std::intptr_t data = 0;
        int image = 0; // SetItemImage's bitmap id
    };
    struct Control {
        utControlKind kind = utControlKind::Other; // the template's; Other in a lenient window
        bool enabled = true;
        bool visible = true;
        bool readOnly = false;
        std::string text;
        int check = 0;
        std::vector<Row> rows;
        int selection = -1;
        int low = 0;
        int high = 0;
        int position = 0;
        std::uint32_t colour = 0;
        std::string className; // the template's class of a custom or slider-edit control
        // SetValueRange of a slider edit.
        double minimum = 0.0, step = 0.0, maximum = 0.0;
    };

    // Dialog units to pixels in a strict window's Children.
    static constexpr int kBaseX = 8, kBaseY = 16;

    FakeDialogWindow() = default;
    explicit FakeDialogWindow(const utDialogTemplate& dialog) : m_template(dialog) { Build(); }
    // The registered template of that id; none registered fails the test (and the window holds no
    // control).
    explicit FakeDialogWindow(int templateId)
    {
        const utDialogTemplate* dialog = FindDialogTemplate(templateId);
        if (!dialog) {
            ADD_FAILURE() << "no dialog template " << templateId << " is registered";
            utDialogTemplate none;
            none.id = templateId;
            m_template = none;
            return;
        }
        m_template = *dialog;
        Build();
    }

    bool IsStrict() const { return m_template.has_value(); }

    // Declares a child of a lenient window (for the form's initialisation: group boxes, bitmap
    // statics); a strict window's children are its template's.
    void AddChild(const utDialogChild& child)
    {
        if (IsStrict()) {
            ADD_FAILURE() << "dialog template " << m_template->id << ": the children come from the template";
            return;
        }
        m_children.push_back(child);
        m_controls[child.id].visible = child.visible;
    }

    // Moves a control (as a resizing form or a layout would); Children then lists it there.
    void MoveControl(int id, const utRect& rect) override
    {
        Touch(id, "MoveControl", kAnyKind);
        if (IsStrict()) {
            m_moved[id] = rect;
            return;
        }
        for (utDialogChild& child : m_children)
            if (child.id == id)
                child.rect = rect;
    }

    // The client area: a strict window's template size until Resize; a lenient one's is empty.
    utRect GetClientRect() const override
    {
        if (m_client)
            return *m_client;
        if (!IsStrict())
            return {};
        return DialogUnitsToPixels({0, 0, m_template->cx, m_template->cy}, kBaseX, kBaseY);
    }
    // Sizes the client area (as the user dragging the frame would); the form hears of it from its
    // OnSize, which the test calls as the window would.
    void Resize(int width, int height) { m_client = utRect{0, 0, width, height}; }

    const Control& At(int id) const { return Read(id, "At", kAnyKind); }
    std::vector<std::string> Items(int id) const
    {
        std::vector<std::string> items;
        for (const Row& row : Read(id, "Items", kRowKinds).rows)
            items.push_back(row.columns[0]);
        return items;
    }

    std::vector<int> posted;         // commands posted to the form, oldest first
    int defaultButton = 0;           // the default push button (SetDefaultButton), 0 for none
    int endAnswer = 0;               // the answer the dialog was ended with (EndDialog), 0 while open
    std::vector<utRect> invalidated; // repaint requests, oldest first
    int focus = 0;

    // Runs the posted commands through the form, as the window's message loop would.
    void DeliverPosted(utTaskPanelDlg& form)
    {
        std::vector<int> commands;
        commands.swap(posted);
        for (int id : commands)
            form.OnCommand(id);
    }

    std::vector<utDialogChild> Children() const override
    {
        if (!IsStrict())
            return m_children;
        std::vector<utDialogChild> children;
        for (const utDialogControl& control : m_template->controls) {
            utDialogChild child;
            child.id = control.id;
            child.kind = control.kind;
            child.rect = DialogUnitsToPixels(control.rect, kBaseX, kBaseY);
            if (auto moved = m_moved.find(control.id); moved != m_moved.end())
                child.rect = moved->second;
            auto found = m_controls.find(control.id);
            child.visible =
                found != m_controls.end() ? found->second.visible : (control.style & utControlStyle::Hidden) == 0;
            child.showsBitmap = control.kind == utControlKind::Static && (control.style & utControlStyle::Bitmap);
            child.taskPanelButton =
                control.kind == utControlKind::Button && (control.style & utControlStyle::TaskPanelButton);
            children.push_back(child);
        }
        return children;
    }
    bool HasControl(int id) const override { return m_controls.count(id) != 0; }
    void EnableControl(int id, bool enable) override { Touch(id, "EnableControl", kAnyKind).enabled = enable; }
    bool IsControlEnabled(int id) const override { return Read(id, "IsControlEnabled", kAnyKind).enabled; }
    void ShowControl(int id, bool show) override { Touch(id, "ShowControl", kAnyKind).visible = show; }
    bool IsControlVisible(int id) const override { return Read(id, "IsControlVisible", kAnyKind).visible; }
    void SetReadOnly(int id, bool readOnly) override { Touch(id, "SetReadOnly", kEditKinds).readOnly = readOnly; }
    void SetFocus(int id) override
    {
        Read(id, "SetFocus", kAnyKind);
        focus = id;
    }
    void SetControlText(int id, const std::string& text) override
    {
        Touch(id, "SetControlText", kTextKinds).text = text;
    }
    std::string GetControlText(int id) const override { return Read(id, "GetControlText", kTextKinds).text; }
    void SetCheck(int id, int state) override { Touch(id, "SetCheck", kCheckKinds).check = state; }
    int GetCheck(int id) const override { return Read(id, "GetCheck", kCheckKinds).check; }
    void ResetContent(int id) override
    {
        Control& control = Touch(id, "ResetContent", kRowKinds);
        control.rows.clear();
        control.selection = -1;
    }
    int AddString(int id, const std::string& text) override { return Insert(id, -1, text, "AddString"); }
    int InsertString(int id, int index, const std::string& text) override
    {
        return Insert(id, index, text, "InsertString");
    }
    bool DeleteString(int id, int index) override
    {
        std::vector<Row>& rows = Touch(id, "DeleteString", kRowKinds).rows;
        if (index < 0 || index >= static_cast<int>(rows.size()))
            return false;
        rows.erase(rows.begin() + index);
        return true;
    }
    int GetCount(int id) const override { return static_cast<int>(Read(id, "GetCount", kRowKinds).rows.size()); }
    std::string GetItemText(int id, int index) const override { return GetItemText(id, index, 0); }
    void SetItemText(int id, int index, int column, const std::string& text) override
    {
        std::vector<Row>& rows = Touch(id, "SetItemText", kRowKinds).rows;
        if (index < 0 || index >= static_cast<int>(rows.size()) || column < 0)
            return;
        if (static_cast<int>(rows[index].columns.size()) <= column)
            rows[index].columns.resize(column + 1);
        rows[index].columns[column] = text;
    }
    std::string GetItemText(int id, int index, int column) const override
    {
        const std::vector<Row>& rows = Read(id, "GetItemText", kRowKinds).rows;
        if (index < 0 || index >= static_cast<int>(rows.size()) || column < 0 ||
            column >= static_cast<int>(rows[index].columns.size()))
            return {};
        return rows[index].columns[column];
    }
    void SetItemData(int id, int index, std::intptr_t data) override
    {
        std::vector<Row>& rows = Touch(id, "SetItemData", kRowKinds).rows;
        if (index >= 0 && index < static_cast<int>(rows.size()))
            rows[index].data = data;
    }
    std::intptr_t GetItemData(int id, int index) const override
    {
        const std::vector<Row>& rows = Read(id, "GetItemData", kRowKinds).rows;
        return index >= 0 && index < static_cast<int>(rows.size()) ? rows[index].data : 0;
    }
    void SetCurSel(int id, int index) override
    {
        Control& control = Touch(id, "SetCurSel", kRowKinds);
        control.selection = index >= 0 && index < static_cast<int>(control.rows.size()) ? index : -1;
    }
    int GetCurSel(int id) const override { return Read(id, "GetCurSel", kRowKinds).selection; }
    void SetItemImage(int id, int index, int bitmapId) override
    {
        std::vector<Row>& rows =
            Touch(id, "SetItemImage", Bits({utControlKind::ListBox, utControlKind::ListControl})).rows;
        if (index >= 0 && index < static_cast<int>(rows.size()))
            rows[index].image = bitmapId;
    }
    void SetValueRange(int id, double minimum, double step, double maximum) override
    {
        Control& control = Touch(id, "SetValueRange", Bits({utControlKind::Edit}));
        if (&control == &m_scratch)
            return;
        if (IsStrict() && control.className != "utSliderEdit") {
            ADD_FAILURE() << "control " << id << " of dialog template " << m_template->id
                          << " is no slider edit: SetValueRange does not apply";
            return;
        }
        control.minimum = minimum;
        control.step = step;
        control.maximum = maximum;
    }
    void SetRange(int id, int low, int high) override
    {
        Control& control = Touch(id, "SetRange", kRangeKinds);
        control.low = low;
        control.high = high;
    }
    void SetPos(int id, int position) override { Touch(id, "SetPos", kRangeKinds).position = position; }
    int GetPos(int id) const override { return Read(id, "GetPos", kRangeKinds).position; }
    void SetColour(int id, std::uint32_t colour) override { Touch(id, "SetColour", kColourKinds).colour = colour; }
    std::uint32_t GetColour(int id) const override { return Read(id, "GetColour", kColourKinds).colour; }
    void InvalidateRect(const utRect& rect, bool) override { invalidated.push_back(rect); }
    void PostCommand(int id) override { posted.push_back(id); }
    void EndDialog(int answer) override { endAnswer = answer; }
    int SetDefaultButton(int id) override
    {
        Touch(id, "SetDefaultButton", Bits({utControlKind::Button}));
        return std::exchange(defaultButton, id);
    }

private:
    using Kinds = fake_window::Kinds;
    static constexpr auto Bits = fake_window::KindBits;
    static constexpr Kinds kAnyKind = ~0u;
    static constexpr Kinds kEditKinds = Bits({utControlKind::Edit});
    static constexpr Kinds kCheckKinds = Bits({utControlKind::CheckBox, utControlKind::RadioButton});
    // A tab control's rows are its tabs.
    static constexpr Kinds kRowKinds =
        Bits({utControlKind::ComboBox, utControlKind::ListBox, utControlKind::ListControl, utControlKind::Tab});
    static constexpr Kinds kRangeKinds = Bits({utControlKind::Slider, utControlKind::Spin, utControlKind::Progress});
    static constexpr Kinds kColourKinds = Bits({utControlKind::ColourPicker, utControlKind::Swatch});
    // Every kind with a caption or an edit part has a text.
    static constexpr Kinds kTextKinds =
        ~Bits({utControlKind::ListBox, utControlKind::ListControl, utControlKind::Slider, utControlKind::Spin,
               utControlKind::Tab, utControlKind::Progress});

    void Build()
    {
        for (const utDialogControl& source : m_template->controls) {
            if (source.id == -1)
                continue;
            Control& control = m_controls[source.id];
            control.kind = source.kind;
            control.className = source.className;
            control.visible = (source.style & utControlStyle::Hidden) == 0;
            control.enabled = (source.style & utControlStyle::Disabled) == 0;
            if (source.textId != 0)
                control.text = LoadStringId(source.textId);
            for (unsigned item : source.items) {
                Row row;
                row.columns[0] = LoadStringId(item);
                control.rows.push_back(row);
            }
        }
    }

    // The control of a strict window's id, after checking that the id is the template's and the
    // operation fits its kind; else (the test fails) a scratch control.
    const Control* Checked(int id, const char* operation, Kinds kinds) const
    {
        auto found = m_controls.find(id);
        if (found == m_controls.end()) {
            ADD_FAILURE() << "control " << id << " is not in dialog template " << m_template->id << " (" << operation
                          << ")";
            return nullptr;
        }
        if ((kinds & (1u << static_cast<unsigned>(found->second.kind))) == 0) {
            ADD_FAILURE() << "control " << id << " of dialog template " << m_template->id << " is of kind "
                          << ControlKindName(found->second.kind) << ": " << operation << " does not apply";
            return nullptr;
        }
        return &found->second;
    }
    Control& Touch(int id, const char* operation, Kinds kinds)
    {
        if (!IsStrict())
            return m_controls[id];
        if (Checked(id, operation, kinds))
            return m_controls[id];
        m_scratch = Control();
        return m_scratch;
    }
    const Control& Read(int id, const char* operation, Kinds kinds) const
    {
        static const Control none;
        if (IsStrict()) {
            const Control* control = Checked(id, operation, kinds);
            return control ? *control : none;
        }
        auto found = m_controls.find(id);
        return found == m_controls.end() ? none : found->second;
    }
    int Insert(int id, int index, const std::string& text, const char* operation)
    {
        std::vector<Row>& rows = Touch(id, operation, kRowKinds).rows;
        if (index < 0 || index > static_cast<int>(rows.size()))
            index = static_cast<int>(rows.size());
        Row row;
        row.columns[0] = text;
        rows.insert(rows.begin() + index, row);
        return index;
    }

    std::optional<utDialogTemplate> m_template;
    std::vector<utDialogChild> m_children;
    std::map<int, utRect> m_moved;
    std::optional<utRect> m_client;
    std::map<int, Control> m_controls;
    Control m_scratch;
};

} // namespace testsupport
