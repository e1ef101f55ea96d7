#pragma once
// The pocket form as far as editing needs it until its own form exists: it holds its records,
// loads them from a toolpath so that its calculation replaces that toolpath, and gives the
// toolbox its template and caption ids.

#include <memory>

#include "calc/creation/mcToolpathEditForms.h"
#include "toolpaths/mcEditingDialogs.h"

class mcTool;
class mcToolpath;
class mcToolpathPosData;
class utProgressBar;

// The pocket form; any inlay mode but 0 is the inlay pocket.
class uiPocketMachineForm : public mcToolpathEditForm {
public:
    uiPocketMachineForm(int flags, int inlayMode, bool headers);
    bool LoadFromToolpath(mcToolpath* toolpath) override;
    // 277 with the advanced layout (advanced options shown), else 600.
    int GetTemplateId() const override;
    // 691 in inlay mode, else 352.
    int GetCaptionId() const override;
    mcToolpath* Calculate(const mcToolpathPosData& posData, utProgressBar* progress);
    int GetFlags() const { return m_flags; }
    int GetInlayMode() const { return m_inlayMode; }
    bool ShowsHeaders() const { return m_headers; }

    mcPocketToolpathSettings m_settings;
    std::unique_ptr<mcTool> m_tool;
    std::unique_ptr<mcTool> m_clearanceTool;

private:
    int m_flags;
    int m_inlayMode;
    bool m_headers;
};
