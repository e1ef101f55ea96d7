#pragma once
// The missing-layers dialog (template 627): lists the layers that loading toolpath templates found
// missing in the job and asks whether to create them, leave out the templates that need them, or
// keep all. The choice starts as the one stored last time ("DefaultOption", the first button when
// none); only OK reads and stores the buttons, so after Cancel the caller gets the stored choice.

#include <string>
#include <vector>

#include "foundation/services/utTaskPanelDlg.h"

struct utDialogTemplate;

class uiTemplateMissingLayersDialog : public utTaskPanelDlg {
public:
    static constexpr int kTemplateId = 627;
    enum Control : int {
        Ok = 1,
        Cancel = 2,
        CreateLayers = 1001,
        LeaveOut = 1002,
        KeepAll = 1003,
        LayerList = 1190,
        TextTop = 1971,
        TextBottom = 1972,
    };
    static utDialogTemplate Template();

    explicit uiTemplateMissingLayersDialog(std::vector<std::string> missingLayers);

    bool OnInitDialog() override;
    void OnOK() override;

    int GetChoice() const { return m_choice; }
    const std::vector<std::string>& GetMissingLayers() const { return m_missing; }

    // The question as loading asks it: the dialog shown modally, its choice answered; without a
    // main frame the stored choice, as loading answers headless.
    static int Ask(const std::vector<std::string>& missingLayers);

private:
    std::vector<std::string> m_missing;
    int m_choice;
};
