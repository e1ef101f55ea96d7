#pragma once
// The V-bit carving form as far as editing needs it until its own form exists: it holds its
// records, loads them from a toolpath so that its calculation replaces that toolpath, and gives
// the toolbox its template and caption ids.

#include <memory>

#include "calc/creation/mcToolpathEditForms.h"
#include "toolpaths/mcEditingDialogs.h"

class mcTool;
class mcToolpath;
class mcToolpathPosData;
class utProgressBar;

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
