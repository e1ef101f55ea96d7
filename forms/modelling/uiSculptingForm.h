#pragma once
// uiSculptingForm: the modelling toolbox's sculpting form (template 508). The composite relief
// shows the active component alone while the form is open, and the five brushes (smoothing,
// smudge, deposit, subtract, eraser) reshape it directly under the pointer in the 3D view; a
// circle painted into the composite's texture shows where the brush is and, while the button is
// held, how hard the pen presses. The reference relief, a copy taken when the form opened, is
// what the eraser pulls back to and what restore (4) puts back; 1139 replaces it.
//
// OK writes the composite into the edit relief; Cancel throws the edit away. Closing folds the
// activation, the strokes and the deactivation into one undo step named 627; after a Cancel that
// step is undone at once, through the history itself (the job's Undo does nothing while the form
// shows).

#include <array>
#include <memory>

#include "forms/common/uiDrawingPanelDialog.h"
#include "forms/modelling/SculptingMaths.h"
#include "foundation/ge/geBox.h"
#include "foundation/ge/gePoint.h"

class KorvaneCadDoc;
class KorvaneModelManager;
class cmMeshModel;
class k3dGraphicsView;
class k3dIGraphicsView;
class k3dReliefPictures;
class k3dTextureImage;
class rlfDrawableRelief;
class sculptTool;
class umUndoRedoState;
struct k3dViewEventDetail;
struct utDialogTemplate;

class uiSculptingForm : public uiDrawingPanelDialog {
public:
    enum Control : int {
        Ok = 1,
        Cancel = 2,
        Restore = 4,
        TakeReference = 1139,
        Heading = 1499,
        NoBrushButton = 1665,
        NoBrushLabel = 1762,
        RadiusHeading = 1529,
        RadiusSlider = 1659,
        RadiusLabel = 1660,
        StrengthHeading = 1661,
        StrengthSlider = 1662,
        StrengthLabel = 1663,
        BlendHeading = 1664,
        BlendSlider = 1666,
        BlendLabel = 1667,
        ProtectEmpty = 1000,
        ModeHeading = 1763,
        ModeBoth = 1694,
        ModeRaise = 1695,
        ModeLower = 1696,
        Hint = 1644,
    };
    static constexpr int kBrushButtons[5] = {1654, 1655, 1656, 1657, 1658};
    static constexpr int kBrushLabels[5] = {1757, 1758, 1759, 1760, 1761};
    static constexpr unsigned kBrushNames[6] = {599, 600, 601, 602, 603, 604};
    static constexpr int kTemplateId = 508;
    static constexpr int kUndoName = 627;
    static constexpr unsigned TextDiscard = 642, TextOperation = 544;
    static constexpr const char* kSection = "Sculpting";
    static utDialogTemplate Template();

    uiSculptingForm(KorvaneCadDoc* document, std::unique_ptr<umUndoRedoState> startRecord);
    ~uiSculptingForm() override;

    bool OnInitDialog() override;
    bool UpdateControls() override;
    void OnOK() override;
    void OnCancel() override;

    // -- Brushes and sliders.
    void ChooseBrush(Sculpting::Brush brush);
    Sculpting::Brush GetBrush() const { return m_brush; }
    // The brush the sliders and strokes act on: the eraser while the pen's eraser end is in use.
    sculptTool* ShownBrush() const;
    sculptTool* GetTool(Sculpting::Brush brush) const;
    void OnRadiusSlider();
    void OnStrengthSlider();
    void OnBlendSlider();
    // The key table; true when the key was used.
    bool OnKey(k3dIGraphicsView* view, unsigned key, bool shift);

    // -- The pointer, as the 3D view's callbacks hand it over (also for tests). flags: left button
    // 1, Shift 4, Ctrl 8. pressure 1 for the mouse; eraser: the pen's eraser end.
    bool OnMouseMove(k3dIGraphicsView* view, unsigned flags, int x, int y, double pressure, bool eraser,
                     bool forced = false);
    bool OnButtonDown(k3dIGraphicsView* view, unsigned flags, int x, int y, double pressure, bool eraser);
    bool OnButtonUp(k3dIGraphicsView* view, unsigned flags, int x, int y, bool eraser);
    bool OnWheel(k3dIGraphicsView* view, unsigned flags, int delta, int x, int y);
    // What a move does once the relief is picked at a cell: the stroke with the button held, the
    // circle painted, the cursor state kept. pixel is the view pixel of the move.
    bool MoveAt(const gePoint3& point, int column, int row, unsigned flags, double pressure, bool eraser, int pixelX,
                int pixelY, k3dIGraphicsView* view);
    // The circle taken away and the cursor state reset.
    void EraseCursor();
    // 1139: the reference takes the composite's heights (negated with Alt held); 4: the
    // composite takes the reference's back, asking first when strokes would be lost.
    void OnTakeReference();
    void OnRestore();

    bool GetProtectEmpty() const { return m_protectEmpty; }
    bool IsModified() const { return m_modified; }
    const cmMeshModel* GetReference() const { return m_reference.get(); }
    const std::array<uint32_t, 100>& GetColourTable() const { return m_colours; }
    // The picture the circle is erased from (a snapshot of the shown one taken at opening).
    const k3dTextureImage* GetCleanPicture() const;
    bool IsClosed() const { return m_closed; }

private:
    KorvaneModelManager* Models() const;
    rlfDrawableRelief* Composite() const;
    Sculpting::Texture ShownTexture() const;
    Sculpting::Texture CleanTexture() const;
    void BuildColourTable();
    void ResetCursorState();
    // The composite's point under the pixel (on its base inside the grid where the ray meets no
    // cell); the brush's cells and region are MoveAt's.
    bool Pick(k3dIGraphicsView* view, int x, int y, gePoint3& point) const;
    // The region rendered into the view's cached frame and its rectangle, grown by grow pixels,
    // presented.
    void Redraw(const geBox3& region, k3dIGraphicsView* view, int grow);
    bool FrameCached(k3dIGraphicsView* view) const;
    // Whether the pen's eraser end is in use, the controls shown again when that changes.
    void UseEraser(bool eraser);
    // The press (begin) or release of a stroke at the pixel; false when the form does not take it.
    bool BeginOrEndStroke(k3dIGraphicsView* view, int x, int y, bool eraser, bool begin);
    void Close();
    void AddViewCallbacks();
    void RemoveViewCallbacks();

    KorvaneCadDoc* m_document;
    std::unique_ptr<umUndoRedoState> m_startRecord;
    std::array<std::unique_ptr<sculptTool>, Sculpting::kBrushCount> m_brushes;
    Sculpting::Brush m_brush = Sculpting::None;
    std::unique_ptr<cmMeshModel> m_reference;
    std::unique_ptr<k3dReliefPictures> m_pictures;
    std::array<uint32_t, 100> m_colours{};
    bool m_protectEmpty = true;
    bool m_useEraser = false;
    bool m_active = false;
    bool m_stroking = false;
    bool m_modified = false;
    bool m_referenceReplaced = false;
    bool m_undoOnClose = false;
    bool m_busy = false;
    bool m_closed = false;
    bool m_hasLastPoint = false;
    gePoint3 m_lastPoint;
    Sculpting::CellBox m_lastBox;
    geBox3 m_lastRegion;
    int m_lastRadius = 5;
    float m_lastStrength = 1.0f;
    int m_lastX = 0, m_lastY = 0;
    k3dGraphicsView* m_view = nullptr;
};
