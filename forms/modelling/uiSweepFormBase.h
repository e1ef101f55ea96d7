#pragma once
// uiSweepFormBase: the base of the two forms that give a component heights by sweeping cross
// section vectors along drive rails: the extrude form (every selected vector a rail of its own) and
// the two-rail sweep form (the selected vectors in pairs, first and second rail). It holds the
// rails collected from the selection and the sections placed on them, which the user picks and
// edits in the 2D view through the sweep selector tool (it asks the form through
// kcISweepSelectorLink), the shape grid each calculation writes and the model manager previews,
// the span option and the exact-height scaling, and the steps of select rails, clear, calculate,
// reset and close. Commits and discards of the shown shape run under one busy flag shared by every
// form of this base.
//
// While a shape shows, the job's Undo and Redo discard it instead of stepping the history
// (kcIModellingFormUndo).

#include <memory>
#include <string>
#include <vector>

#include "cad/kcSelectionList.h"
#include "document/KorvaneAppShell.h"
#include "document/kcdDrawDocEventCB.h"
#include "forms/modelling/uiComponentCreationForm.h"
#include "forms/modelling/uiSweepRails.h"
#include "view2d/kcSweepSelectorTool.h"

class KorvaneModelManager;
class cmMeshModel;
class kcCadObject;
class kdContour;
class shpCrossSection;
class shpDriveRail;
struct utDialogTemplate;

// True when the job's model manager previews a relief that holds data.
bool HasPendingPreview(KorvaneCadDoc* document);
// The shape of a sweep form kept: combined into the edit relief with the mode when the composite
// relief has the grid's size, the composite rebuilt and the job marked modified. A grid of another
// size (the material or resolution changed since) is not kept and the user is told (934). The
// grid is emptied and no longer previewed either way; true when it was kept.
bool CommitShapeGrid(KorvaneModelManager* models, cmMeshModel& grid, int mode);
// The shape dropped: the grid emptied, no longer previewed, the composite rebuilt.
void DiscardShapeGrid(KorvaneModelManager* models, cmMeshModel* grid);
// Multiplies the heights of the grid so that they span the height: a finite height of 0 or more
// over a grid whose heights have a range. Answers the factor, 1 when nothing changed.
double ScaleShapeToHeight(cmMeshModel& grid, double height);

class uiSweepFormBase : public uiComponentCreationForm,
                        public kcSelectionMonitor,
                        public kcdDrawDocEventCB,
                        public kcISweepSelectorLink,
                        public kcIModellingFormUndo {
public:
    enum SweepControl : int {
        FrameA = 1926,
        FrameB = 1927,
        SweepHeading = 2133,
        ClearButton = 2014,
        SelectRails = 2015,
        BetweenSpans = 1672,
        ExactHeight = 1668,
        HeightLabel = 1598,
        Height = 1005,
        HeightUnits = 1674,
    };
    // Texts: the other caption of 2015 and the messages.
    static constexpr unsigned TextEditRails = 962;
    static constexpr unsigned TextNoRailsTwoRail = 1021;
    static constexpr unsigned TextNoRailsExtrude = 1022;
    static constexpr unsigned TextOddRails = 1023;
    static constexpr unsigned TextSpansDiffer = 960;
    static constexpr unsigned TextShapeNotKept = 934;
    static constexpr unsigned kMessageStyle = 128;
    // The menus of a section and of a rail, and their commands.
    static constexpr int kSectionMenu = 983;
    static constexpr int kRailMenu = 984;
    enum MenuCommand : int {
        MenuSmooth = 33646,
        MenuDeleteSection = 33647,
        MenuCopyToSpanEnds = 33658,
        MenuReverseRail = 33650,
        MenuStartAtNode = 33652,
        MenuClearRail = 33660,
        MenuSwapRails = 33661,
        MenuClosedRail = 33662,
        MenuStartHere = 33663,
    };

    // Appends the base's controls at y (dialog units); answers the y below them.
    static int AddSweepBlock(utDialogTemplate& t, int y);

    uiSweepFormBase(KorvaneCadDoc* document, bool twoRailMode, int textId);
    ~uiSweepFormBase() override;
    using uiComponentCreationForm::Attach;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;
    void OnBeforeApply() override;
    void OnAfterApply() override;

    virtual void LoadSettings() = 0;
    virtual void SaveSettings() = 0;
    virtual bool CanPickContour(kcCadObject* object, kcSweepSelectorTool* tool);
    virtual bool PlacementPick(kcICadView* view, const gePoint2& point, bool& handled);
    virtual void AfterRailsCollected() {}
    virtual bool BuildShape(int mode) = 0;
    virtual void EnableModeControls(bool enable) = 0;
    virtual bool IsSectionReady() = 0;
    virtual bool IsSpanOptionAvailable() { return true; }

    // kcSelectionMonitor
    void Changed() override;
    void Transformed() override;
    // kcdDrawDocEventCB
    bool OnDraw(KorvaneCadDoc* document, IKorvaneGraphicsView* view, bool before) override;
    // kcIModellingFormUndo
    bool IsEditing() const override;
    void ResetForUndo() override { DiscardPendingShape(); }

    // kcISweepSelectorLink, as the selector tool asks it.
    bool CanSelectObject(kcCadObject* object, kcSweepSelectorTool* tool) override
    {
        return CanPickContour(object, tool);
    }
    void OnSelectorDeactivated() override { OnToolDeactivated(); }
    bool TestPoint(const gePoint2& point, double tolerance, bool& consumed, shpDriveRail** rail) override;
    int HitSectionHandle(const gePoint2& point, double tolerance, shpCrossSection** section) override;
    bool HitRail(const gePoint2& point, double tolerance, shpDriveRail** rail) override;
    shpDriveRail* GetSectionRail(shpCrossSection* section, int kind) override;
    bool SetSectionPosition(shpCrossSection* section, shpDriveRail* rail, int kind, const gePoint2& point) override;
    bool ClickAt(const gePoint2& point, double tolerance) override { return AddSectionAt(point, tolerance); }
    bool ShowSectionMenu(shpCrossSection* section, kcICadView* view, int32_t x, int32_t y) override;
    bool ShowRailMenu(shpDriveRail* rail, kcICadView* view, int32_t x, int32_t y, const gePoint2& point) override;
    bool OnCustomMouse(kcICadView* view, const gePoint2& point, bool& takesCursor) override
    {
        return PlacementPick(view, point, takesCursor);
    }

    // The rails and sections (see uiSweepRails.h for the rules without a form).
    struct RailHit {
        bool found = false;
        shpDriveRail* rail = nullptr;
        double position = 0.0;
        bool sameSection = false;
    };
    RailHit HitRailPoint(const gePoint2& point, double distance);
    // The rail nearest the point within the distance, with the point's position along it.
    shpDriveRail* FindRailAt(const gePoint2& point, double distance, double* position);
    shpDriveRail* HitRailEnd(const gePoint2& point, double distance);
    shpDriveRail* FindDragRail(shpCrossSection* section, int part);
    void MoveSection(shpCrossSection* section, shpDriveRail* rail, int part, const gePoint2& point);
    bool AddSectionAt(const gePoint2& point, double distance);
    bool AddSectionAtRail(const gePoint2& point, double distance);
    bool AddTwoRailSectionAt(const gePoint2& point, double distance);
    bool AddSectionToAllRails(const kdContour* contour, const GUID& id, uint32_t revision, double tolerance);
    bool DeleteSection(shpCrossSection* section, shpDriveRail* rail);
    bool CopySectionToSpanEnds(shpCrossSection* section, shpDriveRail* rail);
    void ClearRailSections(shpDriveRail* rail);
    void ReverseRail(shpDriveRail* rail, bool moveVector);
    bool SetRailStart(shpDriveRail* rail, const gePoint2& point);
    void SwapRails(shpDriveRail* rail);
    bool RefreshSections();
    void GatherSectionData();
    const sweeprails::uiEF_SectionData* GetSectionData(const GUID& id) const;

    // A section candidate: an open kcCadContour that is no rail's source.
    const kdContour* IsSectionCandidate(kcCadObject* object) const;
    struct Candidate {
        const kdContour* contour = nullptr;
        GUID id{};
        uint32_t revision = 0;
        double tolerance = 0.0;
    };
    // The object given, or the one selected object; false when it is no candidate or the
    // composite relief holds no data.
    bool GetSectionCandidate(kcCadObject* object, Candidate& candidate) const;

    // The steps of the buttons.
    int CollectRails();
    void ReportCode(int code);
    bool EnsurePicking();
    bool RefreshRails();
    void ClearRails();
    void OnSelectRails();
    void OnClear();
    // Reads the controls and builds; false when the build failed.
    bool Rebuild();
    void OnCalculate();
    void OnReset();
    void OnClose();
    void OnHeightChanged();
    bool CommitPendingShape();
    void DiscardPendingShape();
    void ApplyExactHeight();
    bool SetToolMode(int mode);
    void OnToolDeactivated();

    bool IsTwoRailMode() const { return m_twoRail; }
    bool IsPicking() const { return m_picking; }
    int GetPendingMode() const { return m_pendingMode; }
    bool GetBetweenSpans() const { return m_betweenSpans; }
    bool GetScaleToHeight() const { return m_scaleToHeight; }
    double GetHeight() const { return m_height; }
    const std::vector<std::unique_ptr<shpDriveRail>>& GetRails() const { return m_rails; }
    const std::vector<sweeprails::uiEF_SectionData>& GetSectionRecords() const { return m_records; }
    bool EqualSpanCounts() const { return m_equalSpans; }
    cmMeshModel* GetShapeGrid() const { return m_grid.get(); }
    static bool IsBusy() { return s_busy != 0; }

protected:
    // Settings of the base in the derived form's section.
    void LoadBaseSettings(const char* section);
    void SaveBaseSettings(const char* section) const;
    // The base's rows, walked by a utSettingsLoad or a utSettingsSave.
    template <class Self, class Walk> static void WalkBaseSettings(Self& self, Walk& walk);
    // The sweep selector tool when it is the active tool.
    kcSweepSelectorTool* ActiveSelector() const;
    void Redraw2dView(bool erase = true) const;
    // A scratch grid of the shape grid's size, every cell no-data; none without a shape grid.
    std::unique_ptr<cmMeshModel> MakeScratchGrid() const;
    // Takes a successfully built scratch grid as the shape grid.
    void TakeShape(std::unique_ptr<cmMeshModel> built);
    // The shape grid previewed with the mode.
    void ShowPreview(int mode);

    void DrawRail(IKorvaneGraphicsView* view, const shpDriveRail& rail, double markerSize, double spacing) const;
    void DrawExtrudeSections(IKorvaneGraphicsView* view, const shpDriveRail& rail, double markerSize) const;
    void DrawTwoRailSweepSections(IKorvaneGraphicsView* view, const shpDriveRail& first, const shpDriveRail& second,
                                  double markerSize) const;
    void DrawSectionMarker(IKorvaneGraphicsView* view, const shpCrossSection& section, const gePoint2& a,
                           const gePoint2& b, bool withCentre, double markerSize) const;

    std::vector<std::unique_ptr<shpDriveRail>> m_rails;
    std::vector<sweeprails::uiEF_SectionData> m_records;
    std::unique_ptr<cmMeshModel> m_grid;
    // The shape grid replaced by a build, kept until the preview has moved off it.
    std::unique_ptr<cmMeshModel> m_retiredGrid;
    int m_pendingMode = -1;
    bool m_picking = false;
    bool m_updatingText = false;
    bool m_closing = false;
    bool m_twoRail;
    bool m_betweenSpans = true;
    bool m_scaleToHeight = false;
    double m_height = 1.0;
    bool m_equalSpans = true;
    std::string m_pickingCaption;
    std::string m_editingCaption;
    // One flag for every form of this base.
    static uint8_t s_busy;
};
