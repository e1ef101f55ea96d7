#pragma once
// SheetForm: the job setup form (template 595), in which a new job gets its material (width,
// height, thickness, units, Z zero, XY datum) and an existing job's material is changed later,
// together with the resolution of the job's composite relief. The datum, units, size and scale
// changes are live (uiJobDatumForm); thickness and Z zero reach the job block at OK or with the
// next size change. Typing in the width or height restarts a 1000 ms timer, and only its expiry
// applies the size. OK and Cancel differ for a new job (Cancel closes it), a job opened without
// material (Cancel closes it too) and the setup of an existing job.

#include <cstdint>

#include "forms/toolpath/uiJobDatumForm.h"

class KorvaneModelManager;

class SheetForm : public uiJobDatumForm {
public:
    static constexpr int kTemplateId = 595;
    enum Control : int {
        ZSurfaceImage = 208,
        ZBedImage = 209,
        SurfaceRadio = 1048,
        BedRadio = 1049,
        Thickness = 1050,
        ThicknessUnits = 1069,
        WidthUnits = 1071,
        HeightUnits = 1072,
        Width = 1073,
        Height = 1074,
        WidthLabel = 1076,
        HeightLabel = 1077,
        ZLabel = 1078,
        ThicknessLabel = 1079,
        SizeHeading = 1273,
        ScaleHeading = 1383,
        ZHeading = 1735,
        ResolutionHeading = 1737,
        Resolution = 1740,
        ScaleGroup = 1987,
        AppearanceGroup = 1988,
        ZGroup = 1989,
        Material = 1019,
        MaterialHeading = 1632,
        ColourLabel = 1741,
        Colour = 1742,
    };
    static constexpr int kRefreshTimer = 1234321;
    static constexpr int kSizeTimer = 1234322;
    static constexpr int kCloseFile = 57602;
    static constexpr int kApplyWindowLayout = 33250;
    static constexpr const char* kSection = "uiSheetForm";
    static constexpr const char* kNewFileSection = "NewFileMaterialBlock";

    static utDialogTemplate Template();

    struct Arguments {
        bool newJob = false;
        int commandAfterOk = 32800;
        bool openedWithoutMaterial = false;
        bool unitsChangeable = true;
        bool scaleOnUnitsChange = false;
        bool allowScalingContents = false;
        bool doNotMarkModified = false;
    };
    SheetForm(mcMaterialBlock* block, const Arguments& arguments);
    ~SheetForm() override;

    // The arguments of the form the job setup command and the job's opening make (MakeSheetForm):
    // a new job while no job is open or the open one has no layer yet (it is being set up), one
    // opened without material while its block is undefined, else the setup of an existing job.
    static Arguments ArgumentsForOpenJob();
    const Arguments& GetArguments() const { return m_arguments; }

    // The resolution level kept between openings (0 at first).
    static int& ResolutionLevel();
    // The material's appearance kept between openings: the entry of the material list (0 a solid
    // colour, then the simulation materials; 6 at first) and the solid colour (0x00BBGGRR).
    static int& MaterialIndex();
    static std::uint32_t& MaterialColour();
    static constexpr std::uint32_t kDefaultMaterialColour = 0x327878; // red 120, green 120, blue 50

    // The chosen appearance reaches the relief: the colour and no texture for entry 0, else the
    // entry's name as the texture. Only entry 0 enables the colour picker.
    void ApplyMaterialAppearance();

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    // OK only while width and height read as finite numbers above 0.
    bool UpdateControls() override;
    void OnUnitsChanged() override;
    void OnOK() override;
    void OnCancel() override;

protected:
    // Takes the form out of its toolbox (last thing OK and Cancel do: the toolbox deletes it); a
    // new job accepted (OK) then switches the main window from the start page to the job layout.
    virtual void CloseForm(bool accepted = false);
    // The relief whose material the form sets: the open job's model manager; none without one.
    virtual KorvaneModelManager* Models();

private:
    // The field's number when it is a finite number; false otherwise.
    bool ReadField(int id, double& value) const;
    bool SizeIsValid() const;
    void OnSizeEdited(bool width);
    void RestartTimer(int which);
    void OnTimer(int which);
    void KillTimers();
    void OnColourChosen();
    void FillMaterialList();
    // At OK: the working relief remade at the chosen level's cell budget when its level differs,
    // or for a new job when the block was resized or moved.
    void ApplyResolution(bool blockMoved);

    Arguments m_arguments;
    bool m_widthTyped = false, m_heightTyped = false, m_thicknessTyped = false;
    // The user picked a Z zero radio: a middle Z origin is kept until then.
    bool m_zPicked = false;
    bool m_updating = false;
    bool m_busy = false;
    // The resolution list is open to change (an existing job's relief without heights).
    bool m_resolutionChangeable = true;
    int m_refreshTimer = 0, m_sizeTimer = 0;
};
