#pragma once
// ToolpathSaveForm: the form of the toolpath toolbox that saves toolpaths through a post
// processor. The saver (mcToolpathSaver.h) does the work; the form chooses the current or every
// visible toolpath, tells why they cannot go into one file with the chosen post processor, shows
// what will be written, proposes the file name and asks the rotary set-up before saving through
// a wrapping post processor.

#include <string>

#include "output/forms/mcToolpathSaver.h"
#include "toolpaths/mcToolpathManager.h"

class ToolpathSaveForm : public mcToolpathSaver, public mcToolpathMonitor {
public:
    enum ControlId {
        IdGroupBox = 1986,
        IdVisibleToolpaths = 1065,
        IdFormHeading = 1067,
        IdHelpText = 1902,
        IdSummary = 1448,
        IdClose = 2,
    };
    static constexpr const char* kFormSection = "ToolpathSaveForm";
    // The dialog template the toolbox shows the form with (ToolpathSaveFormTemplate.cpp).
    static constexpr int kTemplateId = 207;
    static utDialogTemplate Template();

    // With groupBox the form is framed in a group box.
    ToolpathSaveForm(mcToolpathManager* manager, WindowHandle parent, bool groupBox);
    ~ToolpathSaveForm() override;
    // Both bases attach: the form to its window, the monitor to a toolpath manager.
    using mcToolpathMonitor::Attach;
    using utTaskPanelDlg::Attach;

    // True when the chosen toolpaths can be saved; reason says why not.
    bool CheckToolpaths(std::string& reason);
    // The text of the summary edit.
    std::string SummaryText();

    // -- mcToolpathSaver.

    bool OutputVisibleToolpaths() override;
    bool CanSave() override;
    bool PrepareRotaryOutput(bool wrapX, mcToolpathInfo* info) override;
    bool SetDefaultFileName(mcToolpathSaveRequest& request) override;

    // -- utTaskPanelDlg.

    bool OnInitDialog() override;
    bool UpdateControls() override;

    // -- mcToolpathMonitor.

    void OnToolpathChanged(mcToolpath*) override { UpdateControls(); }
    void OnCurrentChanged(mcToolpath*) override { UpdateControls(); }
    void OnToolpathsChanged() override { UpdateControls(); }

    // The process-wide "OutputVisibleToolpaths" setting.
    static bool& VisibleToolpathsSetting();

private:
    void OnVisibleToolpaths();
    bool m_groupBox;
};
