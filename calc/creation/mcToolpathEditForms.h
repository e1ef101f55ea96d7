#pragma once
// Editing and recalculating the kinds this library calculates (profile, pocket, V-bit carving):
// the parameter readers that fill a kind's records and tools from a toolpath and select its
// vectors again, and the forms that editing opens, as far as editing needs them until the
// toolpath forms exist: each holds its records, loads them from a toolpath so that its
// calculation replaces that toolpath, and gives the toolbox its template and caption ids.
// RegisterCalculationEditingDialogs puts the three kinds into the "EditingDialog" table
// (mcEditingDialogs.h); RegisterCalcClasses calls it.

#include <memory>

#include "calc/creation/ChamfrelToolpathCreation.h"
#include "calc/creation/PocketToolpathCreation.h"
#include "calc/creation/mcCreateProfileToolpath.h"
#include "toolpaths/mcEditingDialogs.h"

class mcTool;
class mcToolpath;
class mcToolpathPosData;
class utProgressBar;

// Selects the toolpath's vectors in the active job: those its stored geometry filter matches
// when the filter is in use and can choose anything, else its source-vector group. False without
// a job, a toolpath or anything to select by.
bool SelectToolpathVectors(mcToolpath* toolpath, const kcGeometryFilter& filter);

// The readers: false for no toolpath, one without a tool, or (V-bit carving) one outside a
// calculation group of 1 or 2 members. Otherwise the records are filled from the toolpath's
// parameters (Read…ToolpathSettings), the record takes the id of the toolpath that its
// calculation replaces, every tool handed out is a copy the caller owns, and the toolpath's
// vectors are selected (SelectToolpathVectors).
bool ReadProfileParameters(mcToolpath* toolpath, mcProfileToolpathSettings& settings, std::unique_ptr<mcTool>& tool);
// The area-clearance tool stays none: pockets are calculated with one tool here.
bool ReadPocketParameters(mcToolpath* toolpath, mcPocketToolpathSettings& settings, std::unique_ptr<mcTool>& tool,
                          std::unique_ptr<mcTool>& clearanceTool);
// Any member of the group will do: the carving member (the one that is no "AreaClearToolpath")
// gives the records, the carving tool and the id to replace, the flat member the flat tool.
bool ReadChamfrelParameters(mcToolpath* toolpath, mcChamfrelToolpathSettings& settings,
                            std::unique_ptr<mcTool>& carvingTool, std::unique_ptr<mcTool>& flatTool);

// The profile form: inlay mode 0 plain, 1 male, 2 stepped male, 3 female.
class uiProfileMachineForm : public mcToolpathEditForm {
public:
    uiProfileMachineForm(int flags, int inlayMode, bool headers);
    bool LoadFromToolpath(mcToolpath* toolpath) override;
    // 563 in stepped male inlay mode, 276 with advanced options shown, else 598.
    int GetTemplateId() const override;
    // 688 male, 698 stepped male, 689 female inlay, else 348.
    int GetCaptionId() const override;
    // The form's Calculate: the interactive creation from the selection with the form's records
    // (in the loaded toolpath's place after LoadFromToolpath); none when nothing was made.
    mcToolpath* Calculate(const mcToolpathPosData& posData, utProgressBar* progress);
    int GetFlags() const { return m_flags; }
    int GetInlayMode() const { return m_inlayMode; }
    bool ShowsHeaders() const { return m_headers; }

    mcProfileToolpathSettings m_settings;
    std::unique_ptr<mcTool> m_tool;

private:
    int m_flags;
    int m_inlayMode;
    bool m_headers;
};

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

// Registers the profile, pocket and V-bit carving rows: their forms as editing opens them (flags
// 0, inlay mode 0, headers on) and their recalculations.
void RegisterCalculationEditingDialogs();
