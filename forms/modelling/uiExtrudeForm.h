#pragma once
// uiExtrudeForm: the extrude and weave form of the modelling toolbox (template 964). Every vector
// selected as a rail is swept on its own and all the results go into one shape grid that becomes
// part of the component being edited. The profile swept along a rail is a blend of the cross
// section vectors placed on it (vector mode) or a component repeated or stretched along it
// (component mode); optionally the rails are woven, one passing over the other where they cross.
//
// A build writes into a scratch grid and takes it as the shape only when every rail swept: a
// failure leaves the shape and preview that were there. Sections placed for one build alone
// (no section on any rail, one section vector selected) leave the rails on every way out.

#include <vector>

#include "forms/modelling/uiSweepFormBase.h"
#include "geometry/shpZMCB_Data.h"

class cmObjectNode;
class shpZModCurveBuilder;
class utProgressBar;

class uiExtrudeForm : public uiSweepFormBase {
public:
    enum ExtrudeControl : int {
        ModeFrame = 2215,
        ModeHeading = 2134,
        VectorMode = 2135,
        VectorLabel = 2144,
        SquareCorners = 1239,
        ComponentMode = 2136,
        ComponentList = 2138,
        OneCopy = 2140,
        Tile = 2141,
        FitExactly = 2142,
        OverlapLabel = 1213,
        Overlap = 1936,
        OverlapUnits = 1795,
        Mirror = 2143,
        WeaveFrame = 1928,
        Weave = 2122,
        PlainWeave = 2166,
        AddBase = 2167,
        UnderLabel = 2123,
        UnderUnits = 2126,
        UnderScale = 2125,
        OverLabel = 2124,
        OverUnits = 2128,
        OverScale = 2127,
    };
    static constexpr int kTemplateId = 964;
    static constexpr int kUndoName = 880;
    static constexpr unsigned TextNoRails = 951;
    static constexpr unsigned TextNoComponent = 950;
    static constexpr unsigned TextNoSection = 933;
    static utDialogTemplate Template();

    // The component chosen in the list when the form opens (nil for none).
    uiExtrudeForm(KorvaneCadDoc* document, const GUID& component);
    ~uiExtrudeForm() override;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;

    void LoadSettings() override;
    void SaveSettings() override;
    void AfterRailsCollected() override;
    bool BuildShape(int mode) override;
    void EnableModeControls(bool enable) override;
    bool IsSectionReady() override;
    bool IsSpanOptionAvailable() override { return m_vectorMode; }

    // The component of the list's chosen entry; none in vector mode.
    cmObjectNode* ChosenComponent() const;
    void FillComponentList();
    // Component sections at 0 and 1 of the rail, or of every rail (none): every rail's sections
    // go first when all are placed.
    bool PlaceComponentSections(shpDriveRail* rail);
    void UpdateComponentSectionOptions();
    // Placement by mouse, in component mode once components are placed: the first rail whose
    // polygon starts or ends within the distance of the point (none), and whether it holds
    // sections.
    shpDriveRail* HitPlacementEnd(const gePoint2& point, double distance, bool* holdsSections) const;
    // A click there: a rail without sections gets the chosen component at both ends, a rail with
    // sections loses them. False when no rail end is hit or nothing changed.
    bool TogglePlacementAt(const gePoint2& point, double distance);
    // The selector tool's placement mode: a hover over a rail end answers true with the cursor
    // telling what a click does (the tool's own for placing, the section cursor for removing);
    // a press there places or removes.
    bool PlacementPick(kcICadView* view, const gePoint2& point, bool& handled) override;

    bool IsVectorMode() const { return m_vectorMode; }
    bool AreComponentsPlaced() const { return m_componentsPlaced; }
    bool GetSquareCorners() const { return m_squareCorners; }
    double GetOverlap() const { return m_overlap; }
    bool GetWeave() const { return m_weave; }
    bool GetAddBase() const { return m_addBase; }
    const shpWeaveSettings& GetWeaveParameters() const { return m_shown; }
    const std::vector<GUID>& GetComponentIds() const { return m_componentIds; }

private:
    // The remembered settings, one row a key, walked by a utSettingsLoad or a utSettingsSave.
    template <class Self, class Walk> static void WalkSettings(Self& self, Walk& walk);
    bool SweepVectorSections(cmMeshModel& grid, shpZModCurveBuilder& builder, bool addBase, double cell,
                             utProgressBar* progress);
    bool SweepComponents(cmMeshModel& grid, shpZModCurveBuilder& builder, bool addBase, double cell,
                         utProgressBar* progress);
    void OnVectorMode();
    void OnComponentMode();
    void OnComponentChosen();
    void OnAddBase(bool addBase);
    void SetWeaveRanges();
    void OnOverlapValue();
    void OnOverlapText();

    bool m_vectorMode = true;
    bool m_squareCorners = true;
    bool m_tile = true;
    double m_overlap = 0.0;
    bool m_fitExactly = true;
    bool m_mirror = false;
    bool m_componentsPlaced = false;
    std::vector<GUID> m_componentIds;
    GUID m_preset{};
    bool m_weave = false;
    bool m_addBase = false;
    shpWeaveSettings m_shown;
    shpWeaveSettings m_plain{0.7, 1.3, 0.3, true};
    shpWeaveSettings m_withBase{0.7, 1.3, 0.3, false};
};
