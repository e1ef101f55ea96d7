#pragma once
// What the 3D finishing and roughing forms share: one tool (chosen from the same kinds, its label
// and buttons, its tooltip), kept in the form's default tool file, no cut depth, and the name of an
// edited toolpath trimmed of blanks.

#include <memory>
#include <string>

#include "forms/toolpath/ToolpathFormPattern.h"
#include "toolpaths/mcToolpathPosData.h"

class mcTool;
struct utDialogTemplate;

class uiReliefMachineForm : public ToolpathToolForm {
public:
    using ToolControls = uiToolControls;
    // The form's template and caption, the controls of the tool and the default tool file's name.
    uiReliefMachineForm(bool headers, int templateId, int captionId, ToolControls controls, const char* toolFile);
    ~uiReliefMachineForm() override;

    // The tool of the default tool file, when it holds one.
    void ReadToolFile();
    void WriteToolFile() const;
    // The tool label and buttons; Calculate (1) only with a tool. Answers whether there is one.
    bool ShowTool();
    // The controls read, a tool set and its cutting data checked (their messages shown).
    bool ControlsAndToolPass(bool exchangeFailed);

    static std::string TrimmedName(const std::string& name);

    // The options section both templates end with: the boundary offset (1459, units 1461) under
    // header 2219 and title 1901, the vectors, position, name, Calculate and Close; captions
    // numbered from firstText. Sets the template's height.
    static void AddBoundaryAndEnd(utDialogTemplate& t, int firstText, int y);

private:
    const char* m_toolFile;
};
