#pragma once
// uiShapeForm: the create shape form of the modelling toolbox (template 509). It gives the closed
// vectors selected in the 2D view a relief shape (a rounded, angular or flat profile with an
// angle, a base height and an optional height limit) and shows it as a preview over the
// component being made; the close button writes the shown shape into the component, and so does
// a change of the selection, before the new selection is read. The component itself, its name
// and combine mode and its one undo step belong to the base (uiComponentCreationForm).
//
// The heights come from the shape engine (shpShapeCache), except for a flat profile without tilt,
// which the form fills from the 1-bit mask of the selection's closed vectors. Opened with Ctrl
// held (accumulate mode) the shapes combine into the component by Add or MergeHighest; otherwise
// each build starts from an empty component and the accumulate group is hidden, the block below
// it moved up.
//
// While a preview shows, the job's Undo and Redo drop it instead of stepping the history
// (kcIModellingFormUndo).

#include <memory>

#include "cad/kcSelectionList.h"
#include "document/KorvaneAppShell.h"
#include "document/umUndoRedoManager.h"
#include "forms/modelling/uiComponentCreationForm.h"
#include "foundation/ge/geBox.h"
#include "foundation/imaging/utMonoBitmap.h"
#include "shapes/shpShapeParameters.h"
#include "view2d/kcMeasureTool.h"

class keEntityGroup;
class shpShapeCache;

class uiShapeForm : public uiComponentCreationForm,
                    public kcSelectionMonitor,
                    public kcIModellingFormUndo,
                    public umUndoRedoMonitor,
                    public kcMeasureToolMonitor {
public:
    enum ShapeControl : int {
        ProfileBox = 2214,
        AngleBox = 1927,
        LimitBox = 1928,
        TiltBox = 1930,
        CombineBox = 1931,
        ProfileHeading = 1589,
        AngleHeading = 1592,
        LimitHeading = 1594,
        CombineHeading = 1599,
        Rounded = 1588,
        Angular = 1590,
        Flat = 1591,
        AngleLabel = 1153,
        Angle = 1604,
        AngleSlider = 1642,
        BaseHeight = 1593,
        BaseUnits = 1689,
        BaseSlider = 1983,
        BaseMinus = 1984,
        BasePlus = 1985,
        BaseZeroMark = 1653,
        LimitNone = 1595,
        Limit1 = 1596,
        Limit2 = 1597,
        Limit3 = 1600,
        LimitLabel = 1598,
        LimitHeight = 1005,
        LimitUnits = 1690,
        LimitSliderLabel = 1980,
        LimitSlider = 1982,
        LimitEnd = 1981,
        Tilt = 1000,
        PickTilt = 1682,
        TiltAngle = 1684,
        TiltAngleLabel = 1685,
        CombineAdd = 1976,
        CombineHighest = 1977,
    };
    // The marks of the angle slider, top to bottom (1649 and 1650 mark zero).
    static constexpr int kAngleMarks[6] = {1648, 1647, 1649, 1650, 1651, 1652};
    // The profile radios with their images (plain and chosen), the height limit radios with theirs.
    static constexpr int kProfiles[3] = {Rounded, Angular, Flat};
    static constexpr int kLimits[4] = {LimitNone, Limit1, Limit2, Limit3};
    static constexpr int kProfileImages[3] = {503, 502, 504};
    static constexpr int kProfileChosenImages[3] = {505, 507, 506};
    static constexpr int kLimitImages[3] = {646, 645, 644};
    static constexpr int kTemplateId = 509;
    static constexpr int kUndoName = 621;
    static utDialogTemplate Template();

    uiShapeForm(KorvaneCadDoc* document, bool accumulate);
    ~uiShapeForm() override;
    // Attach is the window's; the selection monitor's is reached by its class.
    using uiComponentCreationForm::Attach;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;
    void OnBeforeCreate() override;
    void OnAfterReset() override;

    // kcSelectionMonitor
    void Changed() override { OnSelectionChanged(true); }
    void Transformed() override;
    // umUndoRedoMonitor: the form's own preview records (852) step the form's settings and
    // preview back and forth between the lists, without the job undoing anything.
    bool OnUndo(umUndoRedoManager* manager, umUndoRedoState* record) override;
    bool OnRedo(umUndoRedoManager* manager, umUndoRedoState* record) override;
    // kcIModellingFormUndo: a preview with heights shows; dropping it.
    bool IsEditing() const override { return PreviewShown(); }
    void ResetForUndo() override { DiscardPreview(); }

    // A slider's message with its scroll code (the nice slider's release is
    // kNiceSliderReleasedCapture): the numbers follow, and the line, page and end steps and the
    // release rebuild the shape.
    void OnSliderMessage(int id, int code);
    // A double click in the form: near the base slider's zero mark the base height becomes 0,
    // near the angle slider's zero marks the angle; then the shape is rebuilt.
    void OnDoubleClick(int x, int y);
    void OnLButtonDblClk(int x, int y) override { OnDoubleClick(x, y); }

    // The measure tool's result while the tilt line is picked (first and second point, and
    // whether the tool still drags): the tilt line follows; when measuring ends on a line of two
    // distinct points the selection tool comes back and the shape is built tilted.
    void OnMeasureResult(const gePoint2& first, const gePoint2& second, bool dragging);
    // kcMeasureToolMonitor, while the tilt is on: the tool drags while its first point waits for
    // the second; a change with no first point waiting ends the measuring. The end of the tool
    // (right click, Esc) is left to the others.
    void OnMeasureChanged(kcMeasureTool* tool) override;

    // The build: a preview, or (apply) the shape written into the component's heights. A preview
    // with recordUndo pushes the form's record of the settings before and after.
    void BuildShape(bool apply, bool recordUndo = true);
    bool HasShape() const;
    bool RebuildMask();
    void DiscardPreview();
    void ApplyShapeToComponent();
    void OnSelectionChanged(bool updateControls);

    const shpShapeParameters& GetSettings() const { return m_settings; }
    const utMonoBitmap* GetMask() const { return m_mask.get(); }
    shpShapeCache* GetCache() const { return m_cache.get(); }
    bool HasClosedVectors() const { return m_hasClosed; }
    // How much shorter than its template the form is (0, or negative with the group hidden).
    int GetHeightChange() const { return m_heightChange; }
    // Half the material block's thickness, 0 while the block is unset.
    static double GetHalfMaterialThickness();

private:
    void HideCombineGroup();
    void UpdateUnitLabels();
    void SaveSettings();
    bool ReadSelectionSettings(bool& hasClosed);
    // Save the controls, build a preview, save the settings.
    void Rebuild();
    // The profile or limiting button clicked: its group shows it alone; rebuilt when a shape shows.
    void OnChoice(const int* group, int count, int clicked);
    void OnEditChanged(int id);
    void FollowSlider(int id);
    bool PreviewShown() const;
    void SetPreview(bool on);
    void MakeCache();
    // The record of a shape written into the component, when the write changed its cells.
    void RecordShapeApply(bool emptyBefore);
    // Undo (false: redo) of one of the form's records.
    bool StepRecord(umUndoRedoState* record, bool undo);

    shpShapeParameters m_settings;
    shpShapeParameters m_previous;
    // The vectors the last build was made from.
    std::unique_ptr<keEntityGroup> m_shapeVectors;
    std::unique_ptr<shpShapeCache> m_cache;
    std::unique_ptr<utMonoBitmap> m_mask;
    geBox2 m_maskBox;
    bool m_accumulate;
    bool m_scrollGuard = false;
    bool m_hasClosed = false;
    bool m_busy = false;
    bool m_undoing = false;
    // Rebuilding after the selected vectors moved: the move's record joins the build's.
    bool m_transforming = false;
    int m_heightChange = 0;
};
