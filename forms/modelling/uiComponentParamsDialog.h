#pragma once
// uiComponentParamsDialog: the component properties form of the modelling toolbox (template 613).
// It shows and edits the properties of the components selected in the job's component tree
// (inside groups too): name, combine mode, height, base height, tilt, fade, colour mode with the
// own colour or a material texture, and the 3D view's highlight of the selection. There is no
// Apply button: every change goes to the tree at once, as one undo record and one rebuild of the
// composite (each edit and each timer action runs under the composite update lock).
//
// The four number fields apply 2000 ms after the last keystroke, at once when the text ends in a
// blank, and when the field loses the focus; the name applies 1000 ms after its last change,
// trimmed, and a blank name is refused. Close applies whatever is still pending before the form
// goes, since the task-panel button takes no focus from the field.
//
// The records leave out the active component (the node under the fixed active-component id): a
// selection of only that node records nothing and changes nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "cad/kcSelectionList.h"
#include "components/cmModelTree.h"
#include "forms/common/uiDrawingPanelDialog.h"
#include "foundation/ge/gePoint.h"
#include "view2d/kcMeasureTool.h"

class KorvaneCadDoc;
class KorvaneModelManager;
class cmObjectNode;
struct utDialogTemplate;

class uiComponentParamsDialog : public uiDrawingPanelDialog,
                                public kcSelectionMonitor,
                                public cmModelTreeMonitor,
                                public kcMeasureToolMonitor {
public:
    enum Control : int {
        CloseButton = 2,
        ResetButton = 3,
        BakeButton = 4,
        NoSelection = 1625,
        ModeAdd = 1920,
        ModeSubtract = 1921,
        ModeMergeHighest = 1922,
        ModeMergeLowest = 1923,
        ModeMultiply = 1924,
        Name = 1912,
        HeightSlider = 1990,
        Height = 1992,
        HeightZero = 1989,
        HeightFull = 1991,
        HeightCaption = 1988,
        HeightUnits = 1692,
        BaseSlider = 1983,
        BaseHeight = 1593,
        BaseMinus = 1984,
        BasePlus = 1985,
        BaseZeroMark = 1653,
        BaseUnits = 1689,
        NameCaption = 1913,
        BaseCaption = 1978,
        TiltCaption = 1592,
        Tilt = 1000,
        PickTilt = 1682,
        TiltAngle = 1684,
        TiltAngleLabel = 1685,
        Fade = 1004,
        PickFade = 1683,
        FadeAmount = 1690,
        FadeLabel = 1691,
        ColourCaption = 1632,
        ColourMode = 1702,
        OwnColour = 1633,
        Texture = 1019,
        Highlight = 2003,
        PropertiesBox = 1925,
        ColourBox = 1926,
    };
    static constexpr int kModeButtons[5] = {ModeAdd, ModeSubtract, ModeMergeHighest, ModeMergeLowest, ModeMultiply};
    static constexpr int kModeLabels[5] = {1704, 1705, 1706, 1707, 1708};
    static constexpr int kModeImages[5] = {640, 639, 641, 642, 636};
    static constexpr int kSectionImages[4] = {645, 662, 661, 664};
    // The timers' delays.
    static constexpr int kFieldDelayMs = 2000;
    static constexpr int kRenameDelayMs = 1000;
    // Undo names.
    static constexpr int kUndoMode = 607, kUndoTilt = 608, kUndoFade = 609, kUndoHeight = 610, kUndoBase = 611,
                         kUndoColour = 613, kUndoName = 614;
    // Some components cannot take a texture.
    static constexpr unsigned kTextNoTexture = 869;
    static constexpr int kTemplateId = 613;
    static utDialogTemplate Template();

    explicit uiComponentParamsDialog(KorvaneCadDoc* document);
    ~uiComponentParamsDialog() override;
    // Attach is the window's; the monitors' are reached by their classes.
    using uiDrawingPanelDialog::Attach;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;
    void OnLButtonDblClk(int x, int y) override;

    // The selection's values into the controls.
    void LoadValues();

    // -- Queries over the selection (inside groups too).
    std::vector<cmObjectNode*> GetSelection() const;
    bool HasSelection(bool* several = nullptr) const;
    cmObjectNode* GetFirstSelected() const;
    // -1 when nothing is selected or the modes differ.
    int GetCommonCombineMode() const;
    // Highest less lowest height of the node with tilt and fade off, kNoHeight when it has none;
    // 0 without a node or model manager. The node is left as it was.
    double GetHeightRange(cmObjectNode* node) const;
    double GetMaxHeight() const;
    double GetMaxBaseHeight() const;

    // -- The edits.
    void SetCombineMode(int mode);
    // The tallest selected component takes the value, the others keep their proportion to it.
    void ScaleHeights(double value);
    // The highest base height becomes the value, the others keep their distance to it.
    void ShiftBaseHeights(double value);
    void ApplyHeight();
    void ApplyBaseHeight();
    void ApplyTilt();
    void ApplyFade();
    bool SetTiltOnSelection(const gePoint2& start, const gePoint2& end, double angle, bool use);
    bool SetFadeOnSelection(const gePoint2& start, const gePoint2& end, double fraction, bool use);
    void ApplyColourMode(int mode);
    void ApplyOwnColour();
    void ApplyTexture(bool fromMaterialList);
    void Rename();
    void Reset();
    // The close button: pending fields applied, then the form removed (which deletes it).
    void Close();

    // A slider's message with its scroll code (kScrollThumbTrack while dragging).
    void OnSliderMessage(int id, int code);

    // kcSelectionMonitor: the 2D selection moved.
    void Transformed() override;
    // cmModelTreeMonitor
    void OnNodeChanged(cmObjectNode*) override;
    void OnNodeNameChanged(cmObjectNode*) override;
    void OnNodeSelected(cmObjectNode*) override;
    void OnNodeDeselected(cmObjectNode*) override;
    // kcMeasureToolMonitor: the points picked for the tilt or fade line.
    void OnMeasureChanged(kcMeasureTool* tool) override;
    bool OnMeasureDone(kcMeasureTool* tool) override;
    // The measure tool's points while measuring (dragging) or when it finished.
    void OnMeasure(const gePoint2& first, const gePoint2& second, bool dragging);

    // Which line the measure tool's points fill: the tilt's, else the fade's (the start).
    void SetPickTarget(bool tilt) { m_pickTilt = tilt; }
    bool PicksTilt() const { return m_pickTilt; }
    // The stored pick points (unset while none was picked).
    const gePoint2& GetTiltStart() const { return m_tiltStart; }
    const gePoint2& GetTiltEnd() const { return m_tiltEnd; }
    const gePoint2& GetFadeStart() const { return m_fadeStart; }
    const gePoint2& GetFadeEnd() const { return m_fadeEnd; }
    bool IsPending(int fieldId) const;
    double GetCurrentHeight() const { return m_currentHeight; }
    double GetCurrentBaseHeight() const { return m_currentBase; }

private:
    enum Field { FieldHeight, FieldBase, FieldTilt, FieldFade, FieldCount };
    struct FieldTimer {
        int editId;
        bool pending = false;
        int timer = 0;
    };

    KorvaneModelManager* Models() const;
    // The selection less the active component, for a record.
    std::vector<cmObjectNode*> RecordNodes() const;
    void RecordChange(int nameId, const std::vector<cmObjectNode*>& nodes, uint32_t mask);
    void RefreshModel();
    void SetUnitLabels();
    void FillTextureList();
    void PlaceHeightSlider();
    void PlaceBaseSlider();
    void ForgetPickPoints();
    // The slider's value (the current height or base height) applied to the selection.
    void ApplySlider(int id);
    void OnSelectionNotice(bool deselected);
    // The measure tool made active to pick the tilt (or fade) line.
    void StartPick(bool tilt);
    void OnFieldChanged(Field field);
    void OnFieldKillFocus(Field field);
    void ApplyField(Field field);
    // The height or base height field applied.
    void ApplyLevel(Field field);
    // The tilt or fade field applied.
    void ApplyEffect(Field field);
    bool SetEffectOnSelection(bool tilt, const gePoint2& start, const gePoint2& end, double value, bool use);
    void KillFieldTimer(Field field);
    void StartFieldTimer(Field field);
    void KillRenameTimer();
    void OnNameChanged();
    // Runs an action under the composite update lock.
    template <class F> void Locked(F&& action);

    KorvaneCadDoc* m_document;
    bool m_updating = false;
    uint8_t m_refreshing = 0;
    bool m_pickTilt = false; // the measure tool fills the tilt line, else the fade line
    gePoint2 m_tiltStart, m_tiltEnd, m_fadeStart, m_fadeEnd;
    FieldTimer m_fields[FieldCount] = {{Height}, {BaseHeight}, {TiltAngle}, {FadeAmount}};
    int m_renameTimer = 0;
    double m_currentHeight = 0;
    double m_currentBase = 0;
    std::uint32_t m_ownColour = 0;
};
