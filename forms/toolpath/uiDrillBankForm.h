#pragma once
// The drill bank form: a multi-spindle head (a drill bank template, tool kind 13) drills the holes
// of the selected vectors from a start depth down by a cut depth. Editing opens it for toolpaths
// it made; new drill bank toolpaths otherwise come from the drilling form. It writes its head into
// the drilling form's default tool file, so that the drilling form then starts with it.

#include <memory>
#include <string>

#include "calc/creation/mcDrillBankTemplate.h"
#include "forms/toolpath/ToolpathFormPattern.h"
#include "toolpaths/mcDrillParameterData.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcToolpathPosData.h"

class mcToolpath;
struct utDialogTemplate;

class uiDrillBankForm : public ToolpathFormPattern {
public:
    static constexpr int kTemplateId = 1015, kCaptionId = 1000, kIconId = 1015;
    static constexpr const char* kSection = "uiDrillBankForm";
    static constexpr int StartUnits = 1085, SelectTemplate = 1177, EditTemplate = 1178, StartDepth = 1182,
                         CutDepth = 1183, TitleDepths = 1185, TemplateText = 1188, TitleHead = 1189, EmptyLabel = 2014,
                         ShowTemplateData = 2015, HeaderHead = 2302, CaptionSpindles = 2303, ReferenceSpindle = 2304,
                         SecondSpindleCount = 2305, FirstSpindleCount = 2306, CaptionFirst = 2307, CaptionSecond = 2308,
                         CaptionReference = 2309, CaptionPitch = 2310, PitchUnits = 2311, CutUnits = 2312, Pitch = 2313;

    explicit uiDrillBankForm(bool headers);
    ~uiDrillBankForm() override;

    // False unless the toolpath is a drill bank toolpath whose tool is a drill bank head; the form
    // then holds a copy of the head in place of its own.
    bool LoadFromToolpath(mcToolpath* toolpath) override;

    bool OnInitDialog() override;
    bool UpdateWindowControls(utIDialogWindow& w) override;
    bool ReadyWithoutWindow() const override { return m_template != nullptr; }
    std::string GetImageToolTip(int id) override;
    bool SupportsDepthFromVectors() const override { return true; }
    const mcTool* GetSelectedTool(double* cutDepth) const override;

    void SaveSettings() const;
    // Calculate (command 1): the toolpath made, or none.
    mcToolpath* OnCalculate();
    bool ShowsTemplateData() const { return m_showTemplate; }

    static utDialogTemplate Template();

    mcDrillParameterData m_record;
    mcSequencingData m_sequencing;
    mcToolpathPosData m_posData;
    std::unique_ptr<mcDrillBankTemplate> m_template;

private:
    void ReadSaving(utDataExchange& dx) override;
    void WriteLoading() override;
    void ChooseTemplate(bool edit);

    bool m_showTemplate = false;
};
