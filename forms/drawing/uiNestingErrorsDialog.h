#pragma once
// uiNestingErrorsDialog: the modal panel (template 1012) that lists the parts a nesting run could
// not place. It only shows a text, in a read-only edit (2226), and closes with its one button (1);
// it changes nothing in the job and answers no choice. The nesting form and the importers that nest
// their parts build the text with BuildNestingReport, so every report reads the same.
//
// The report: each distinct part number among the errors gets a running number from 1 in the order
// of the list (errors of no part keep -1); each error is one line "%s (%d).\r\n  %s\r\n" of its
// heading (text 967 for a part that could not be nested, 968 for one too large for every sheet,
// 970 for an error of no part, each taking the running number), its code and the kit's message.

#include <memory>
#include <string>
#include <vector>

#include "foundation/services/utTaskPanelDlg.h"

struct nestPN_ErrorData;
struct utDialogTemplate;

struct uiNestingReport {
    std::string text;
    std::vector<int> numbers; // the running number of each error, in the list's order
};
uiNestingReport BuildNestingReport(const std::vector<std::unique_ptr<nestPN_ErrorData>>& errors);

class uiNestingErrorsDialog : public utTaskPanelDlg {
public:
    enum Control : int {
        Ok = 1,
        Report = 2226,
    };
    static constexpr int kTemplateId = 1012;
    static constexpr unsigned kPartText = 967, kTooLargeText = 968, kGeneralText = 970;
    static utDialogTemplate Template();

    explicit uiNestingErrorsDialog(std::string report);

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;

    const std::string& GetReport() const { return m_report; }
    // Runs the panel through the shell's modal loop.
    void DoModal();

private:
    std::string m_report;
    bool m_filled = false;
};
