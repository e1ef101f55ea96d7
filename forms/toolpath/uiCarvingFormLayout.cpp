/*
 * Builds a dialog template row by row at the cursor m_y, with captions numbered by a running
 * count. The order of calls therefore decides both where a row stands and which caption it gets: a
 * row added or moved shifts the captions of those after it. Finish comes last, as it sets the
 * height and hands out the template.
 */
#include "forms/toolpath/uiCarvingFormLayout.h"

namespace {

using Kind = utControlKind;
using Style = utControlStyle;
constexpr unsigned kMillimetres = 125;

} // namespace

void uiCarvingLayout::Header(int id)
{
    m_template.Add(Kind::GroupBox, id, {2, m_y, 196, 12}, NextText(), Style::Bold);
    m_y += 16;
}

void uiCarvingLayout::Title(int id)
{
    m_template.Add(Kind::Static, id, {6, m_y, 120, 8}, NextText(), Style::Bold);
    m_y += 12;
}

void uiCarvingLayout::Length(int fieldId, int unitsId)
{
    // Text 8 high, set 2 down, sits centred beside the field, which is 12 high.
    m_template.Add(Kind::Static, -1, {6, m_y + 2, 60, 8}, NextText());
    // A number field: the window gives it the formula field, whose tooltip shows a formula's value.
    m_template.Add(Kind::Edit, fieldId, {70, m_y, 50, 12}, 0, utControlStyle::Number);
    m_template.Add(Kind::Static, unitsId, {124, m_y + 2, 24, 8}, kMillimetres);
    m_y += 16;
}

void uiCarvingLayout::CheckedLength(int checkId, int fieldId, int unitsId)
{
    m_template.Add(Kind::CheckBox, checkId, {6, m_y, 60, 10}, NextText());
    m_template.Add(Kind::Edit, fieldId, {70, m_y, 50, 12}, 0, utControlStyle::Number);
    m_template.Add(Kind::Static, unitsId, {124, m_y + 2, 24, 8}, kMillimetres);
    m_y += 16;
}

void uiCarvingLayout::Tool(int labelId, int selectId, int editId)
{
    // Added without NextText, so it uses up no caption number; the tool's name is filled in at run
    // time.
    m_template.Add(Kind::Static, labelId, {6, m_y, 188, 10});
    m_y += 12;
    m_template.Add(Kind::Button, selectId, {6, m_y, 60, 14}, NextText());
    m_template.Add(Kind::Button, editId, {70, m_y, 60, 14}, NextText());
    m_y += 18;
}

void uiCarvingLayout::Check(int id)
{
    m_template.Add(Kind::CheckBox, id, {6, m_y, 160, 10}, NextText());
    m_y += 14;
}

void uiCarvingLayout::Button(int id)
{
    m_template.Add(Kind::Button, id, {70, m_y, 80, 14}, NextText());
    m_y += 18;
}

void uiCarvingLayout::Radios(int first, int second)
{
    m_template.Add(Kind::RadioButton, first, {6, m_y, 56, 10}, NextText(), Style::Group);
    // Has no Group style, which keeps it in the group the first button starts.
    m_template.Add(Kind::RadioButton, second, {66, m_y, 80, 10}, NextText());
    m_y += 14;
}

void uiCarvingLayout::Images(std::initializer_list<int> ids)
{
    // The images share one rectangle, so the form has to show one at a time. With the cursor at 60
    // they span 32 to 58, and the cursor does not move.
    for (int id : ids)
        m_template.AddImage(id, {150, m_y - 28, 40, 26});
}

utDialogTemplate uiCarvingLayout::Finish(int orderId, int safeZId, int homeId, int projectId, int nameId)
{
    Check(orderId);
    m_template.Add(Kind::Static, -1, {6, m_y, 40, 8}, NextText());
    m_template.Add(Kind::Static, safeZId, {50, m_y, 80, 8});
    m_y += 10;
    m_template.Add(Kind::Static, -1, {6, m_y, 40, 8}, NextText());
    m_template.Add(Kind::Static, homeId, {50, m_y, 140, 8});
    m_y += 14;
    // Without a project box no caption number is used, so the name's caption comes one earlier.
    if (projectId)
        Check(projectId);
    m_template.Add(Kind::Static, -1, {6, m_y + 2, 30, 8}, NextText());
    m_template.Add(Kind::Edit, nameId, {40, m_y, 150, 12});
    m_y += 16;
    m_template.Add(Kind::Button, 1, {6, m_y, 90, 14}, NextText(), Style::TaskPanelButton);
    m_template.Add(Kind::Button, 2, {104, m_y, 90, 14}, NextText(), Style::TaskPanelButton);
    // Replaces the height given to the constructor.
    m_template.cy = m_y + 20;
    return m_template;
}
