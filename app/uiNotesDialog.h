#pragma once
// The job's notes (template 606): a multi-line edit of the text the job keeps, opened where it
// last stood. The document's notes command makes it by class name "uiNotesDialog" and reads the
// text, whether the user changed it, and the window's rectangle after OK.

#include <string>
#include <vector>

#include "document/kcINotesDialog.h"
#include "foundation/services/utTaskPanelDlg.h"

class kwmIWindow;
struct utDialogTemplate;

class uiNotesDialog : public utTaskPanelDlg, public kcINotesDialog {
public:
    static constexpr int kTemplate = 606;
    static constexpr int kText = 1891;
    static constexpr int kHint = 1892;
    static constexpr const char* kClassName = "uiNotesDialog";
    static utDialogTemplate Template();
    // Registers the template (once).
    static void Register();

    uiNotesDialog();

    // -- kcINotesDialog
    void SetNotes(const std::string& text, const utPixelRect& rect) override;
    bool IsTextChanged() const override { return m_modified; }
    std::string GetNotes() const override { return m_text; }
    utPixelRect GetRect() const override { return m_rect; }

    // The dialog's frame on the screen and the screens' available areas (the first the primary
    // one); none again before the frame goes.
    void PlaceWith(kwmIWindow* frame, std::vector<utPixelRect> screens);

    bool OnInitDialog() override;

private:
    void OnOk();

    std::string m_text;
    utPixelRect m_rect{-1, -1, -1, -1};
    bool m_modified = false;
    kwmIWindow* m_frame = nullptr;
    std::vector<utPixelRect> m_screens;
};

// The rectangle moved (and shrunk where it is larger) to lie inside the screen area it overlaps
// most, the first area when it overlaps none; unchanged without areas.
utPixelRect PullInsideScreens(const utPixelRect& rect, const std::vector<utPixelRect>& screens);
