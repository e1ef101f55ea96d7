#pragma once
// A form's window for tests: it keeps each control's state by id, so that a form's rule ("control
// 1178 is disabled") becomes an assertion. Controls come into being when first touched (enabled,
// visible, empty); Children lists only those a test declared with AddChild, in that order. Posted
// commands and repaints are recorded; DeliverPosted hands the posted commands to a form.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/services/utDialogWindow.h"
#include "foundation/services/utTaskPanelDlg.h"

namespace testsupport {

class FakeDialogWindow : public utIDialogWindow {
public:
    struct Row {
        std::vector<std::string> columns{std::string()};
        std::intptr_t data = 0;
    };
    struct Control {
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
    };

    // Declares a child of the template (for the form's initialisation: group boxes, bitmap statics).
    void AddChild(const utDialogChild& child)
    {
        m_children.push_back(child);
        m_controls[child.id].visible = child.visible;
    }

    const Control& At(int id) const
    {
        static const Control none;
        auto found = m_controls.find(id);
        return found == m_controls.end() ? none : found->second;
    }
    std::vector<std::string> Items(int id) const
    {
        std::vector<std::string> items;
        for (const Row& row : At(id).rows)
            items.push_back(row.columns[0]);
        return items;
    }

    std::vector<int> posted;         // commands posted to the form, oldest first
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

    std::vector<utDialogChild> Children() const override { return m_children; }
    bool HasControl(int id) const override { return m_controls.count(id) != 0; }
    void EnableControl(int id, bool enable) override { m_controls[id].enabled = enable; }
    bool IsControlEnabled(int id) const override { return At(id).enabled; }
    void ShowControl(int id, bool show) override { m_controls[id].visible = show; }
    bool IsControlVisible(int id) const override { return At(id).visible; }
    void SetReadOnly(int id, bool readOnly) override { m_controls[id].readOnly = readOnly; }
    void SetFocus(int id) override { focus = id; }
    void SetControlText(int id, const std::string& text) override { m_controls[id].text = text; }
    std::string GetControlText(int id) const override { return At(id).text; }
    void SetCheck(int id, int state) override { m_controls[id].check = state; }
    int GetCheck(int id) const override { return At(id).check; }
    void ResetContent(int id) override
    {
        m_controls[id].rows.clear();
        m_controls[id].selection = -1;
    }
    int AddString(int id, const std::string& text) override { return InsertString(id, -1, text); }
    int InsertString(int id, int index, const std::string& text) override
    {
        std::vector<Row>& rows = m_controls[id].rows;
        if (index < 0 || index > static_cast<int>(rows.size()))
            index = static_cast<int>(rows.size());
        Row row;
        row.columns[0] = text;
        rows.insert(rows.begin() + index, row);
        return index;
    }
    bool DeleteString(int id, int index) override
    {
        std::vector<Row>& rows = m_controls[id].rows;
        if (index < 0 || index >= static_cast<int>(rows.size()))
            return false;
        rows.erase(rows.begin() + index);
        return true;
    }
    int GetCount(int id) const override { return static_cast<int>(At(id).rows.size()); }
    std::string GetItemText(int id, int index) const override { return GetItemText(id, index, 0); }
    void SetItemText(int id, int index, int column, const std::string& text) override
    {
        std::vector<Row>& rows = m_controls[id].rows;
        if (index < 0 || index >= static_cast<int>(rows.size()) || column < 0)
            return;
        if (static_cast<int>(rows[index].columns.size()) <= column)
            rows[index].columns.resize(column + 1);
        rows[index].columns[column] = text;
    }
    std::string GetItemText(int id, int index, int column) const override
    {
        const std::vector<Row>& rows = At(id).rows;
        if (index < 0 || index >= static_cast<int>(rows.size()) || column < 0 ||
            column >= static_cast<int>(rows[index].columns.size()))
            return {};
        return rows[index].columns[column];
    }
    void SetItemData(int id, int index, std::intptr_t data) override
    {
        std::vector<Row>& rows = m_controls[id].rows;
        if (index >= 0 && index < static_cast<int>(rows.size()))
            rows[index].data = data;
    }
    std::intptr_t GetItemData(int id, int index) const override
    {
        const std::vector<Row>& rows = At(id).rows;
        return index >= 0 && index < static_cast<int>(rows.size()) ? rows[index].data : 0;
    }
    void SetCurSel(int id, int index) override
    {
        Control& control = m_controls[id];
        control.selection = index >= 0 && index < static_cast<int>(control.rows.size()) ? index : -1;
    }
    int GetCurSel(int id) const override { return At(id).selection; }
    void SetRange(int id, int low, int high) override
    {
        m_controls[id].low = low;
        m_controls[id].high = high;
    }
    void SetPos(int id, int position) override { m_controls[id].position = position; }
    int GetPos(int id) const override { return At(id).position; }
    void SetColour(int id, std::uint32_t colour) override { m_controls[id].colour = colour; }
    std::uint32_t GetColour(int id) const override { return At(id).colour; }
    void InvalidateRect(const utRect& rect, bool) override { invalidated.push_back(rect); }
    void PostCommand(int id) override { posted.push_back(id); }

private:
    std::vector<utDialogChild> m_children;
    std::map<int, Control> m_controls;
};

} // namespace testsupport
