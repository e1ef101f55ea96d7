#pragma once
// Lays out the carving forms' templates (V-bit 250, bevel 564) row by row, top to bottom: each
// row takes the next caption of the template's own text block and moves the cursor down.

#include <initializer_list>

#include "foundation/services/utDialogTemplate.h"

class uiCarvingLayout {
public:
    uiCarvingLayout(int templateId, int height) : m_template(templateId, 200, height) {}

    // A header group box, or a bold section title.
    void Header(int id);
    void Title(int id);
    // A caption, a length field and its units label.
    void Length(int fieldId, int unitsId);
    // A check box with a length field and its units label on the same row.
    void CheckedLength(int checkId, int fieldId, int unitsId);
    // The tool name label and its select and edit buttons.
    void Tool(int labelId, int selectId, int editId);
    void Check(int id);
    void Button(int id);
    // A pair of radio buttons (the first starts the group).
    void Radios(int first, int second);
    // Images drawn beside the rows above the cursor.
    void Images(std::initializer_list<int> ids);
    // The selection-order box, the safe Z and home labels, the project box (0: none), the name and
    // Calculate and Close; the height ends below them.
    utDialogTemplate Finish(int orderId, int safeZId, int homeId, int projectId, int nameId);

    utDialogTemplate& Template() { return m_template; }
    int& Y() { return m_y; }
    unsigned NextText() { return utTemplateTextId(m_template.id, ++m_text); }

private:
    utDialogTemplate m_template;
    int m_y = 4;
    int m_text = 0;
};
