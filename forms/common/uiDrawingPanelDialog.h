#pragma once
// uiDrawingPanelDialog: the base of the task-panel forms of the drawing toolbox (the shape forms,
// the transforms, the vector edits, most modelling forms). It adds one thing to utTaskPanelDlg:
// the themed header box across the top of the form, control 1986 of every derived template,
// styled as a header (style 2, caption RGB(240, 240, 240), client white, bold caption). The form
// is framed: the header box paints its background, and its task-panel buttons take the form's
// button colour.
//
// How the forms built on it meet the document, the 2D view's active tool and the toolbox is one
// set of steps, in DrawingFormPattern.h.

#include "app/utXPGroupBox.h"
#include "foundation/services/utTaskPanelDlg.h"

class uiDrawingPanelDialog : public utTaskPanelDlg {
public:
    static constexpr int kHeaderBoxId = 1986;

    uiDrawingPanelDialog();
    ~uiDrawingPanelDialog() override;

    // The base's initialisation (false when it fails), then the header box styled.
    bool OnInitDialog() override;

    utXPGroupBox& GetHeaderBox() { return m_headerBox; }
    // Always shown here; forms that bind 1986 themselves test it.
    bool IsHeaderShown() const { return m_headerShown; }

    // A second box of the form styled like the header (the arc form's 2158).
    void StyleAsHeader(utXPGroupBox& box, int controlId);

private:
    utXPGroupBox m_headerBox;
    bool m_headerShown = true;
};
