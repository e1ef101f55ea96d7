#pragma once
// ui3dModelOrientateDialog: the task-panel form (template 524) in which a 3D model read from a
// file is placed before it becomes relief components: which face is up, the turn about Z or a
// trackball turn in the 3D view, its width, height and depth, how deep it sits below the material
// surface, and an optional perspective distortion. Every step rewrites the model's vertices in
// place: the model is taken back to its state as read by the inverse of the placement matrix M,
// M changed (step x M), and the model moved by M again; the centre button and the perspective
// move the vertices without M.
//
// While the form is open the 3D view shows the form's own scene (a copy of the material block in
// red, the model, a translucent floor plane under it) and hands the form its button and move
// events; the destructor gives the view the job's display list back.
//
// OK renders the placed model into one component (or two: its top and, turned over, its bottom)
// as one undo step (ModelRelief); a model that gives no relief is refused with a message and the
// form stays open.

#include <memory>
#include <string>
#include <vector>

#include "forms/common/uiDrawingPanelDialog.h"
#include "foundation/ge/geBox.h"
#include "foundation/ge/geMatrix4.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "foundation/services/k3dDisplayList.h"
#include "tools/mcMaterialBlock.h"

class CBallController;
class KorvaneCadDoc;
class cmMeshModel;
class k3dGraphicsView;
class k3dIGraphicsView;
class k3dPlane;
class mcDrawableMaterialBlock;
class triModel;
class utProgressBar;
struct k3dViewEventDetail;
struct utDialogTemplate;

class ui3dModelOrientateDialog : public uiDrawingPanelDialog {
public:
    enum Control : int {
        Ok = 1,
        Cancel = 2,
        // Orientation radios, 0 to 5 in this order.
        Orient0 = 1001,
        Orient1 = 1002,
        Orient2 = 1006,
        Orient3 = 1004,
        Orient4 = 1005,
        Orient5 = 1007,
        TurnLabel = 1907,
        TurnMinus180 = 1909,
        TurnMinus90 = 1905,
        Turn0 = 1906,
        Turn90 = 1908,
        Turn180 = 1910,
        // Mouse modes.
        RotateView = 2240,
        RotateFree = 1003,
        RotateX = 2237,
        RotateY = 2238,
        RotateZ = 2239,
        Width = 1265,
        Height = 1266,
        Depth = 1267,
        KeepProportions = 1272,
        WidthUnits = 1268,
        HeightUnits = 1269,
        DepthUnits = 1270,
        SizeSpare = 1274,
        Millimetres = 1331,
        Inches = 1332,
        UnitFactor = 1333,
        ApplySize = 1139,
        TopHeightEdit = 1284,
        TopHeightText = 1293,
        DepthSlider = 1289,
        CentreZ = 1286,
        BottomOnZero = 1292,
        CutLabel = 1345,
        CutBelowZero = 1000,
        TwoSides = 2065,
        CentreModel = 2014,
        Perspective = 2350,
        PerspectiveSlider = 2358,
        PerspectiveValue = 2382,
        PerspectiveHeading1 = 1275,
        PerspectiveHeading2 = 1276,
    };
    static constexpr int kOrientationRadios[6] = {Orient0, Orient1, Orient2, Orient3, Orient4, Orient5};
    static constexpr int kMouseModes[5] = {RotateView, RotateFree, RotateX, RotateY, RotateZ};
    static constexpr int kSizeEdits[3] = {Width, Height, Depth};
    static constexpr int kTemplateId = 524;
    static constexpr unsigned kUndoName = 617;
    // Texts: the sizes not applied, the wrapped job's question, its Z origin, the two sides' suffixes.
    static constexpr unsigned TextSizesNotApplied = 766, TextImportWrapped = 767, TextWrappedZOrigin = 768;
    static constexpr unsigned TextTopSuffix = 908, TextBottomSuffix = 909, TextNoRelief = 564;
    static constexpr int kFlatCellBudget = 1000000;
    static utDialogTemplate Template();

    ui3dModelOrientateDialog(KorvaneCadDoc* document, std::string path, std::shared_ptr<triModel> model);
    ~ui3dModelOrientateDialog() override;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;
    void OnOK() override;
    void OnCancel() override;

    // -- Placement steps.
    // False when the orientation and angle are the ones already set.
    bool SetOrientation(int orientation, double turnAngle);
    void SetDepthFraction(double fraction);
    void SetTopHeight(double height);
    void ApplySizes();
    // amount 0..1; undoOnly takes the last distortion back and stops there.
    void ApplyPerspective(double amount, bool undoOnly = false);
    void RebuildFloorPlane();
    // Enter in a size edit applies the sizes, in the top-height edit the height; true when used.
    bool OnEnter(int controlId);

    // -- The reliefs of OK.
    std::unique_ptr<cmMeshModel> MakeRelief(int cellBudget, bool centre, utProgressBar* progress);
    std::unique_ptr<cmMeshModel> MakeWrappedRelief(KorvaneCadDoc* document, bool centre, utProgressBar* progress);

    // -- The 3D view's mouse, from its callbacks (also for tests): true when the form used it.
    bool OnViewButtonDown(k3dIGraphicsView* view, int x, int y);
    bool OnViewMouseMove(k3dIGraphicsView* view, int x, int y);
    bool OnViewButtonUp(k3dIGraphicsView* view, int x, int y);

    triModel& GetModel() const { return *m_model; }
    const std::string& GetPath() const { return m_path; }
    const geMatrix4& GetPlacement() const { return m_placement; }
    int GetOrientation() const { return m_orientation; }
    double GetTurnAngle() const { return m_turnAngle; }
    double GetFocalDistance() const { return m_focal; }
    int GetUnitFactorState() const { return m_unitFactorState; }
    bool SizesEdited() const { return m_sizesEdited; }
    bool IsFormMetric() const { return m_formMetric; }
    const k3dDisplayList& GetScene() const { return m_scene; }
    const k3dPlane* GetFloorPlane() const { return m_floor.get(); }
    const mcMaterialBlock& GetMaterialCopy() const { return m_materialCopy; }
    // OK or Cancel asked the toolbox to close the form (which then deletes it).
    bool IsClosed() const { return m_closed; }

private:
    // Model back by M's inverse, change M, model by M.
    void ChangeMatrix(const geMatrix4& step);
    void RotateViewMode();
    void OnOrientationRadio(int orientation);
    void OnTurnButton(double angle);
    void OnSizeChanged(int controlId);
    void OnUnitFactor();
    void OnUnits(bool metric);
    void OnTopHeightChanged();
    void OnDepthSlider();
    void OnCentreModel();
    void OnPerspectiveBox();
    void OnPerspectiveSlider();
    void OnTwoSides();
    void SliderFromModel();
    void TopHeightTexts();
    void UnitTexts();
    void Redraw();
    void FitView();
    geBox3 Bounds() const;
    void AttachView();
    void DetachView();
    bool AddComponent(std::unique_ptr<cmMeshModel> relief, const std::string& name, bool select);
    void Close();

    KorvaneCadDoc* m_document;
    std::string m_path;
    std::shared_ptr<triModel> m_model;
    int m_orientation = 0;
    double m_turnAngle = 0;
    geMatrix4 m_placement = geMatrix4::identity();
    geMatrix4 m_drag = geMatrix4::identity();
    std::unique_ptr<CBallController> m_trackball;
    bool m_dragging = false;
    bool m_mouseGuard = false;
    double m_width = 0, m_height = 0, m_depth = 0;
    bool m_cutBelowZero = true;
    bool m_twoSides = false;
    bool m_rotateView = true;
    int m_mouseMode = 0; // index among 2240, 1003, 2237, 2238, 2239
    bool m_keepProportions = true;
    bool m_sizesEdited = false;
    bool m_sizeGuard = false;
    bool m_formMetric = true;
    int m_unitFactorState = 0;
    bool m_perspective = false;
    geBox3 m_perspectiveBox;
    double m_focal = 0;
    // The model as it was when the perspective was ticked: taking a distortion back restores it.
    std::vector<k3dVertex> m_undistorted;
    bool m_zEditGuard = false;
    bool m_zEditPending = false;
    mcMaterialBlock m_materialCopy;
    std::unique_ptr<mcDrawableMaterialBlock> m_materialDrawing;
    std::unique_ptr<k3dPlane> m_floor;
    k3dDisplayList m_scene;
    k3dGraphicsView* m_view = nullptr;
    bool m_closed = false;
};
