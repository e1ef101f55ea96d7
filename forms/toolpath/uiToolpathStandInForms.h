#pragma once
// The pocket and V-bit carving forms as far as editing needs them until their own forms exist:
// each holds its records, loads them from a toolpath so that its calculation replaces that
// toolpath, and gives the toolbox its template and caption ids.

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

// The V-bit carving form.
class uiChamfrelForm : public mcToolpathEditForm {
public:
    explicit uiChamfrelForm(bool headers);
    bool LoadFromToolpath(mcToolpath* toolpath) override;
    int GetTemplateId() const override { return 250; }
    int GetCaptionId() const override { return 117; }
    mcToolpath* Calculate(const mcToolpathPosData& posData, utProgressBar* progress);
    bool ShowsHeaders() const { return m_headers; }

    mcChamfrelToolpathSettings m_settings;
    std::unique_ptr<mcTool> m_carvingTool;
    std::unique_ptr<mcTool> m_flatTool;

private:
    bool m_headers;
};
