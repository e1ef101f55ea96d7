#pragma once
// The inlay launcher: a small form of the toolpaths toolbox from which the toolpaths of an inlay
// are started: the male part as a profile (plain or stepped), the female part as a profile, and the
// pocket of the female part. Each button replaces the launcher by that form in its inlay mode.

#include <memory>

#include "app/utXPGroupBox.h"
#include "foundation/services/utTaskPanelDlg.h"

struct utDialogTemplate;

class uiInlayForm : public utTaskPanelDlg {
public:
    static constexpr int kTemplateId = 562, kCaptionId = 687, kIconId = 562;
    // The command that the position form resumes once the model sits in the material.
    static constexpr int kPocketCommand = 33029;
    enum : int {
        CloseButton = 2,
        SteppedMale = 1026,
        Male = 1835,
        MaleHeading = 1836,
        FemaleHeading = 1837,
        FemalePocket = 1838,
        Female = 1839,
        Unused1 = 1840,
        Unused2 = 1841,
        Note = 1842,
        Header = 1986,
    };

    explicit uiInlayForm(bool headers);
    ~uiInlayForm() override;
    int GetTemplateId() const override { return kTemplateId; }
    bool OnInitDialog() override;
    bool ShowsHeaders() const { return m_headers; }
    const utXPGroupBox* GetHeader() const { return m_header.get(); }

    // The profile buttons: the profile form in that inlay mode (1 male, 2 stepped male, 3 female).
    void OpenProfile(int mode);
    // The pocket button: the inlay pocket, without headers while Ctrl is held.
    void OpenPocket();

    static utDialogTemplate Template();

private:
    bool m_headers;
    std::unique_ptr<utXPGroupBox> m_header;
};
