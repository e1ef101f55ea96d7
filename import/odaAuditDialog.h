#pragma once
// odaAuditDialog: the modal list of what a recovering read of a drawing reported (template 147).
// Information reports fill list 1021 (one column, "Name"), errors list 1020 ("Name", "Value",
// "Validation", "Default value"); both are emptied first, then every report is added in order as
// a row of its list. Close (IDOK) or cancelling ends it. It is form logic over the control-id
// window; the application shell shows it (IKorvaneAppShell::RunModalDialog).

#include <vector>

#include "foundation/services/utTaskPanelDlg.h"
#include "import/DxfDrawing.h"

struct utDialogTemplate;

class odaAuditDialog : public utTaskPanelDlg {
public:
    static constexpr int kTemplateId = 147;
    enum Control : int { Close = 1, Errors = 1020, Information = 1021 };

    explicit odaAuditDialog(std::vector<odaAuditReport> reports);
    bool OnInitDialog() override;
    const std::vector<odaAuditReport>& GetReports() const { return m_reports; }

    static utDialogTemplate Template();

private:
    std::vector<odaAuditReport> m_reports;
};

// Registers template 147; calling it again does nothing.
void RegisterAuditDialogTemplate();
