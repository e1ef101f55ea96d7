#pragma once
// The V-bit carving form: a V-bit (or engraving tool) follows the selected vectors at the depth
// where its flanks touch both sides; with a flat depth the carving stops there and a second tool
// may clear the flat areas left. One layout; the calculation is mcCreateChamfrelToolpath, which
// also saves the form's settings and default tools after an interactive success.

#include <memory>
#include <string>

#include "calc/creation/ChamfrelToolpathCreation.h"
#include "forms/toolpath/ToolpathFormPattern.h"
#include "toolpaths/mcToolpathPosData.h"

class mcTool;
class mcToolpath;
struct utDialogTemplate;

class uiChamfrelForm : public ToolpathFormPattern, public uiToolSectionIds {
public:
    static constexpr int kTemplateId = 250, kCaptionId = 117, kNameFormat = 122;
    static constexpr int UseAreaClearTool = 1000, ProjectToolpath = 1001, RampDistance = 1005, StartUnits = 1085,
                         SelectAreaClearTool = 1179, EditAreaClearTool = 1180, FlatBottom = 1181, StartDepth = 1182,
                         FlatDepth = 1183, FlatUnits = 1184, TitleDepths = 1185, AreaClearToolText = 1189,
                         RampUnits = 1191, TitleFlatArea = 1192, DirectionClimb = 1194, DirectionConventional = 1195,
                         DirectionCaption = 1196, StrategyOffset = 1454, StrategyRaster = 1455,
                         RasterAngleCaption = 1456, RasterAngle = 1457, RasterAngleUnits = 1458, Ramping = 1460,
                         RampCaption = 1464, UseSelectionOrder = 1973, HeaderCarveTool = 1988, HeaderFlat = 1989,
                         HeaderDepths = 2177, HeaderBottom = 2216;
    // The flat-bottom pictures, and the flat-area strategy diagrams as the pocket form's.
    static constexpr int kImageFlatBottom = 276, kImageNoFlatBottom = 277;
    static int StrategyImage(const mcPocketParameterData& pocket);

    explicit uiChamfrelForm(bool headers);
    ~uiChamfrelForm() override;

    // The settings without the default tools, then ReadChamfrelParameters, the stored formulas
    // evaluated. False without a toolpath or when the pair cannot be read.
    bool LoadFromToolpath(mcToolpath* toolpath) override;

    bool OnInitDialog() override;
    bool UpdateWindowControls(utIDialogWindow& w) override;
    std::string GetImageToolTip(int id) override;
    // The carving tool, and FlatDepth while the flat bottom is on (else 0).
    const mcTool* GetSelectedTool(double* cutDepth) const override;

    // "uiChamfrelForm" (CutDirection clamped to 0..1) and, when asked, "\Chamfrel.default": both
    // tools taken only when the whole file was read.
    void LoadSettings(bool withDefaultTools);
    // The controls read and the tools and flat depth checked (262 for a flat depth not above 0);
    // message 276 warns of an area clearance tool with the larger angle.
    bool ValidateTools();
    mcToolpath* OnCalculate();
    void OnFlatBottom();

    static utDialogTemplate Template();

    mcChamfrelToolpathSettings m_settings;
    mcToolpathPosData m_posData;
    std::unique_ptr<mcTool> m_carvingTool;
    std::unique_ptr<mcTool> m_flatTool;

private:
    void ChooseTool(bool areaClear, bool edit);
    void ReadSaving(utDataExchange& dx) override;
    void WriteLoading() override;
    bool AreaClearInUse() const;

    int m_direction = 0;
};
