#pragma once
// uiTemplateMissingLayersDialog: the modal question that loading toolpath templates asks when the
// job lacks layers they name: create the layers, leave out the templates whose layers are
// missing, or keep them all. The window belongs to the application, whose modal loop shows it
// and sets the choice (RunModalDialog); without a loop the dialog answers cancel at once with
// the choice the user made last time (section "uiTemplateMissingLayersDialog", "DefaultOption";
// keep all when none), so loading runs headless. A choice made in the dialog is remembered there.

#include <string>
#include <vector>

#include "foundation/services/utModalDialog.h"

class uiTemplateMissingLayersDialog : public utModalDialog {
public:
    static constexpr int TemplateId = 627;
    int GetTemplateId() const override { return TemplateId; }

    enum Choice : int { CreateLayers = 0, LeaveOutTemplates = 1, KeepAll = 2 };

    explicit uiTemplateMissingLayersDialog(std::vector<std::string> missingLayers);
    int DoModal();

    const std::vector<std::string>& GetMissingLayers() const { return m_missing; }
    // 0 create the layers, 1 leave out the templates, anything else keep them all.
    int GetChoice() const { return m_choice; }
    void SetChoice(int choice) { m_choice = choice; }

private:
    std::vector<std::string> m_missing;
    int m_choice;
};
