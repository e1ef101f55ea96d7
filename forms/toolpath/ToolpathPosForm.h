#pragma once
// ToolpathPosForm: the material-setup form of the toolpaths toolbox. The user sets the material
// thickness and where Z zero lies, places the model inside the material (by the gap above or below
// it, or the slider) and sets the default position data (safe and start Z gaps, home point).
// Material and model changes take effect while typing; OK keeps them and stores the position data
// as the default, Cancel puts back what was there when the form opened.
//
// A job whose Z zero lies in the middle of the material keeps that origin unless the user picks
// the surface or the bottom; the form shows it with the bottom radio, as both count the material
// from below.
//
// The process-wide functions are those of output/mcMaterialSetup.h under the form's names.
//
// It is a job datum panel (uiJobDatumForm): the XY datum radios and offset edit the job's datum
// live, Cancel undoes them, and while it exists job setup does not open beside it. It draws its
// own picture of the model inside the material (uiModelZPositionControl), which the window paints
// as the owner-drawn ModelPicture.

#include <functional>
#include <string>

#include "components/cmModelTree.h"
#include "forms/toolpath/uiJobDatumForm.h"
#include "forms/toolpath/uiModelZPositionControl.h"
#include "output/mcMaterialSetup.h"
#include "toolpaths/mcToolpathPosData.h"

class Archive;
struct utDialogTemplate;

class ToolpathPosForm : public uiJobDatumForm, public cmModelTreeMonitor {
public:
    enum PositionControl : int {
        SurfaceRadio = 1048,
        BottomRadio = 1049,
        ThicknessEdit = 1050,
        ModelPicture = 1744,
        Slider = 1745,
        GapAboveRadio = 1748,
        GapAboveEdit = 1749,
        GapBelowRadio = 1750,
        GapBelowEdit = 1751,
        ModelHeightText = 1747,
        FitText = 1754,
        FitZBaseText = 1755,
        NoFitText = 1752,
        NoFitHelp = 1753,
        SafeZEdit = 1046,
        StartZEdit = 1894,
        HomeXEdit = 1043,
        HomeYEdit = 1044,
        HomeZEdit = 1045,
        DetailedSummaryCheck = 2197,
        OkButton = 1,
        CancelButton = 2,
    };
    static constexpr int kUnitTexts[] = {1069, 1071, 1072, 1070, 1073};
    // The dialog template the toolbox shows the form with (ToolpathPosFormTemplate.cpp).
    static constexpr int kTemplateId = 594;
    static utDialogTemplate Template();

    // Where the form finds and moves the model: its Z range without the Z base (false when there
    // is no model), the Z base, and the move. By default the active document's model manager.
    struct ModelAccess {
        std::function<bool(double& low, double& high)> zRange;
        std::function<double()> zBase;
        std::function<void(double)> setZBase;
    };

    explicit ToolpathPosForm(bool flag = false, ModelAccess model = {});
    ~ToolpathPosForm() override;

    // -- Process-wide.
    static double GetMaterialThickness() { return ::GetMaterialThickness(); }
    static bool IsZeroAtSurface() { return ::IsZeroAtSurface(); }
    static bool ValidatePositionData() { return ::ValidatePositionData(); }
    static bool ModelFitsMaterial() { return ::ModelFitsMaterial(); }
    static void Serialize(Archive& ar) { SerializePositionDefaults(ar); }
    // The default position data in section "Material"; saving writes "ShowDetailedSummary" into
    // section "Toolpaths" too.
    static void ReadPositionDefaults();
    static void SavePositionDefaults();
    static bool& ShowDetailedSummary();
    // 0: the gap above the model is typed; 1: the gap below. Kept between openings.
    static int& GapInputMode();

    void SetFollowUpCommand(int command) { m_followUp = command; }
    int GetFollowUpCommand() const { return m_followUp; }
    int GetZOrigin() const { return m_zOrigin; }
    double GetThickness() const { return m_thickness; }
    const mcToolpathPosData& GetPositionData() const { return m_pos; }

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    void OnOK() override;
    void OnCancel() override;

    // The model-tree monitor's notification: the model is moved inside the material when it sticks
    // out, then the values and the slider follow.
    void OnModelChanged();
    // The composite was made again (the model changed, or moved): as OnModelChanged, unless the
    // form's own placement moved it.
    void OnCompositeUpdated() override;
    // Places the model from the typed gap (above, or below); with apply it moves there.
    void ApplyModelPosition(bool fromGapAbove, bool apply, bool updateSlider);
    mcModelPosition GetModelPosition() const;
    // Closed by OK or Cancel.
    bool IsClosed() const { return m_closed; }
    // The picture of the model in the material, kept in step with every placement.
    uiModelZPositionControl& ModelZControl() { return m_modelZ; }

private:
    struct Summary {
        bool valid = false;
        int zOrigin = 0;
        double thickness = 0, safeZ = 0, homeX = 0, homeY = 0, homeZ = 0, zBase = 0;
    };

    double EditValue(int id, bool* trailingBlanks = nullptr, bool* valid = nullptr) const;
    void WriteValue(int id, double value);
    void ShowModelPosition(const mcModelPosition& position, bool both);
    void UpdateSlider(const mcModelPosition& position);
    void UpdateGapEdits();
    void ApplyMaterial();
    // Thickness and Z origin into the job's block, and into the datum panel's blocks so that a
    // later datum change keeps them.
    void SetBlock(double thickness, int zOrigin);
    void OnGapEdit(int id);
    void OnGapKillFocus(int id);
    void OnThicknessEdit(bool killFocus);
    void OnOriginRadio(int zOrigin);
    void OnSliderScroll(bool released);
    void ShowModelZ(const mcModelPosition& position);

    ModelAccess m_model;
    uiModelZPositionControl m_modelZ;
    int m_followUp = 0;
    int m_zOrigin = 0; // the material's Z origin code: 0 surface, 1 middle, 2 bottom
    double m_thickness = 0;
    mcToolpathPosData m_pos;
    Summary m_saved;
    bool m_updating = false;
    bool m_inModelChange = false;
    bool m_closed = false;
};
