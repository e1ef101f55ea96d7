#pragma once
// The tabs form: puts holding tabs on the selected vectors, a number per vector or by spacing, and
// keeps the tab tool of the 2D view active meanwhile so single tabs can be added, moved and deleted
// with the mouse. Opened from the profile form it holds that form's parcel, and Close builds the
// profile form again from it (in the same mode and under the same template); opened on its own,
// Close just closes it. The tabs belong to the vectors: the form keeps no list of its own.

#include <memory>

#include "foundation/services/utTaskPanelDlg.h"
#include "toolpaths/mcTabsData.h"
#include "view2d/kcToolpathTabTool.h"

class uiToolpathDialogData;
class utXPGroupBox;
struct utDialogTemplate;

class uiTabForm : public utTaskPanelDlg, public kcIToolpathTabFormLink {
public:
    static constexpr int kTemplateId = 275;
    static constexpr int kCaptionId = 347;
    static constexpr int kIconId = 275;
    static constexpr unsigned kTextMillimetres = 125, kTextInches = 126;
    enum Control : int {
        CloseButton = 2,
        TabAtStart = 1000,
        ByNumber = 1001,
        BySpacing = 1004,
        Spacing = 1005,
        Minimum = 1006,
        Maximum = 1007,
        DeleteTabs = 1220,
        NumberSpin = 1221,
        MinimumSpin = 1222,
        AddTabs = 1223,
        CaptionNumber = 1224,
        MaximumSpin = 1225,
        CaptionSpacing = 1226,
        CaptionMinimum = 1227,
        CaptionMaximum = 1228,
        TitleNumber = 1229,
        TitleSpacing = 1230,
        Number = 1231,
        SpacingUnits = 1232,
        Header = 1986,
    };
    static utDialogTemplate Template();

    // The parcel of the profile form it was opened from, or none.
    explicit uiTabForm(std::unique_ptr<uiToolpathDialogData> data);
    ~uiTabForm() override;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    // The controls read into the record; false (and Add disabled) without a job.
    bool UpdateControls() override;
    void OnCancel() override;
    void OnAddTabs();
    void OnDeleteTabs();

    void OnTabToolDeactivated() override { m_toolActive = false; }

    const mcTabsData& GetTabs() const { return m_tabs; }
    bool HasDialogData() const { return m_data != nullptr; }

private:
    void Step(int edit, bool up);
    bool HaveJob();

    std::unique_ptr<uiToolpathDialogData> m_data;
    mcTabsData m_tabs;
    std::unique_ptr<utXPGroupBox> m_header;
    // Whether the tab tool this form made active still is (the tool says when it stops).
    bool m_toolActive = false;
};
