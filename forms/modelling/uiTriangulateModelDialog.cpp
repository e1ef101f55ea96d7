/*
 * Runs the panel that turns the composite relief into a triangle model and shows it in the 3D
 * view. OnCalculate drops the old model, reads the fields, refines a triangulator by number or by
 * error, builds the front mesh and adds the chosen back face. A null m_model means there is no
 * result, and UpdateControls enables the result controls accordingly. The display list is given a
 * plain pointer to the model, so the model is released through DiscardModel, which takes it off
 * the list first.
 */
#include "forms/modelling/uiTriangulateModelDialog.h"

#include <cstdio>
#include <string>
#include <utility>

#include "app/KorvaneApp.h"
#include "app/KorvaneIdentity.h"
#include "cad/kcCadObject.h"
#include "calc/models/triIndexedTriMesh.h"
#include "calc/models/triModel.h"
#include "components/KorvaneModelManager.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneCadDoc.h"
#include "document/k3dDocumentView.h"
#include "forms/common/DrawingFormPattern.h"
#include "foundation/ge/geMatrix4.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/uiProgressBar.h"
#include "foundation/settings/utEditValue.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"

namespace {

using Dlg = uiTriangulateModelDialog;

constexpr const char* kNoComposite = "Internal Error";
constexpr const char* kNoCompositeForBack = "Internal Error - failed to get composite mode;";

std::string ErrorText(double error)
{
    char value[32];
    std::snprintf(value, sizeof value, "%.4f", error);
    return FormatMessageId(Dlg::kTextByError, {value});
}

} // namespace

uiTriangulateModelDialog::uiTriangulateModelDialog(KorvaneCadDoc* document)
    : m_document(document), m_settings(uiTriangulateSettings::Read(IsMetric()))
{
    DeclareFormClass("uiTriangulateModelDialog");
    SetClearToolbox(true);
    KorvaneApp::AddFormAccelerators(*this);
    for (int id : {Number, MaxError}) {
        // Typing in either field makes the shown model out of date, so it is dropped at the first
        // change.
        MapCommand(id, utNotify::EditChange, [this] {
            DiscardModel();
            UpdateControls();
        });
        // Saving reads and checks the fields, and loading then writes the checked values back into
        // them.
        MapCommand(id, utNotify::KillFocus, [this] {
            UpdateData(true);
            UpdateData(false);
        });
    }
    // Changing the limiting method only switches the enabled fields; the model stays until a value
    // is edited or Calculate is pressed.
    MapCommand(ByError, [this] { UpdateControls(); });
    MapCommand(ByNumber, [this] { UpdateControls(); });
    MapCommand(NoBack, [this] { OnBackFace(0); });
    MapCommand(InvertedBack, [this] { OnBackFace(1); });
    MapCommand(FlatBack, [this] { OnBackFace(2); });
    MapCommand(Calculate, [this] { OnCalculate(); });
    MapCommand(Shaded, [this] {
        if (!m_model)
            return;
        UpdateData(true);
        m_model->SetWireframe(!m_shaded);
        Redraw();
    });
    MapCommand(Export, [] { ShowMessageId(kTextExport, kInformationStyle); });
    MapCommand(Close, [this] {
        KorvaneModelManager* models = m_document ? m_document->GetModelManager() : nullptr;
        if (models) {
            models->UpdateCompositeModel(false, false);
            m_document->InvalidateCadView(true);
        }
        CloseDrawingForm(*this, m_document);
    });
}

// Runs while m_list and m_model still exist, so the 3D view lets go of the form's list before the
// members are destroyed.
uiTriangulateModelDialog::~uiTriangulateModelDialog() { DiscardModel(); }

// The form refuses to open without a document, a model manager or a working model.
bool uiTriangulateModelDialog::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    KorvaneModelManager* models = m_document ? m_document->GetModelManager() : nullptr;
    if (!models || !models->GetWorkingModel())
        return false;
    Window().SetControlText(ErrorUnits, GetUnitsName());
    UpdateData(false);
    UpdateControls();
    return true;
}

// Carries values both ways: saving fills m_settings from the controls, loading fills the controls
// from m_settings.
void uiTriangulateModelDialog::DoDataExchange(utDataExchange& dx)
{
    uiDrawingPanelDialog::DoDataExchange(dx);
    dx.Radio({ByError, ByNumber}, m_settings.limitingMethod);
    dx.Radio({NoBack, InvertedBack, FlatBack}, m_settings.backFace);
    dx.Check(Shaded, m_shaded);
    if (dx.IsSaving()) {
        // The edits are read through the checks; the checked values are written back when the
        // edit is left, not while it is typed in.
        m_settings.maxError = ReadField(Window(), MaxError);
        m_settings.triangles = ReadFieldInt(Window(), Number);
        // The check comes after both numbers have been read, so whoever saves the form goes on
        // with checked settings.
        m_settings.Check(IsMetric());
    } else {
        WriteField(Window(), MaxError, m_settings.maxError);
        Window().SetControlText(Number, std::to_string(m_settings.triangles));
    }
}

// Reads the controls first, so that the enabling below follows the radio button just pressed.
// Without a window there is nothing to update and the answer is still true, which lets the other
// methods call it at any time.
bool uiTriangulateModelDialog::UpdateControls()
{
    if (!HasWindow())
        return true;
    UpdateData(true);
    utIDialogWindow& window = Window();
    const bool byNumber = m_settings.limitingMethod == 1;
    window.EnableControl(NumberCaption, byNumber);
    window.EnableControl(Number, byNumber);
    for (int id : {ErrorCaption, MaxError, ErrorUnits})
        window.EnableControl(id, !byNumber);
    if (m_model) {
        window.SetControlText(CountResult, std::to_string(m_model->GetTriangleCount()));
        utControlText text(window, ErrorReached);
        WriteEditValueWithUnits(text, m_errorReached, IsMetric(), -1, true);
    } else {
        window.SetControlText(CountResult, "");
        window.SetControlText(ErrorReached, "");
    }
    for (int id : {CountCaption, CountResult, ReachedCaption, ErrorReached, Export, Shaded})
        window.EnableControl(id, m_model != nullptr);
    return true;
}

// The order matters: the model leaves the list, the view is told to drop the form's list, and only
// then is the model destroyed. Does nothing when there is no model.
void uiTriangulateModelDialog::DiscardModel()
{
    if (!m_model)
        return;
    m_list.Remove(m_model.get(), false);
    if (k3dIDocumentView* view = m_document ? m_document->Get3dView() : nullptr)
        view->ShowFormDisplayList(nullptr);
    m_model.reset();
}

void uiTriangulateModelDialog::ShowModel()
{
    m_model->SetWireframe(!m_shaded);
    // A model already in the list is not added again, so calling this twice for the same model is
    // harmless.
    if (!m_list.Contains(m_model.get()))
        m_list.Add(m_model.get(), false, false);
    if (!m_document)
        return;
    // The view is asked for again after Show3dView, since it may not have existed before.
    if (!m_document->Get3dView())
        m_document->Show3dView();
    if (k3dIDocumentView* view = m_document->Get3dView())
        view->ShowFormDisplayList(&m_list);
}

// The bounds are recomputed because a back face may have been added or removed since the last
// drawing.
void uiTriangulateModelDialog::Redraw()
{
    if (m_model) {
        m_model->InvalidateBounds();
        m_list.Redraw();
    }
}

void uiTriangulateModelDialog::OnCalculate()
{
    DiscardModel();
    UpdateData(true);
    UpdateData(false);
    KorvaneModelManager* models = m_document ? m_document->GetModelManager() : nullptr;
    const rlfDrawableRelief* grid = models ? models->GetCompositeRelief() : nullptr;
    if (!grid) {
        ShowMessage(kNoComposite);
        return;
    }
    // The triangulator measures errors in pixels. With a pixel of 0.5, a limit of 0.1 is passed as
    // 0.2, and a reached error of 0.18 is shown as 0.09. A size of zero or less is taken as 1,
    // which keeps the division valid.
    const double pixel = grid->GetPixelSize() > 0 ? grid->GetPixelSize() : 1.0;
    uiModelTriangulator triangulator;
    if (!triangulator.Start(*grid, false)) {
        UpdateControls();
        return;
    }
    if (m_settings.limitingMethod == 1) {
        uiProgressBar progress(LoadStringId(kTextByNumber), true);
        triangulator.RefineByNumber(FrontTriangleTarget(m_settings.triangles, m_settings.backFace),
                                    m_settings.triangles, &progress);
    } else {
        uiProgressBar progress(ErrorText(0.0001), true, true);
        triangulator.RefineByError(m_settings.maxError / pixel, &progress,
                                   [pixel](double error) { return ErrorText(error * pixel); });
    }
    m_errorReached = triangulator.MaxError() * pixel;
    // Without a useful triangle no model is made, and UpdateControls then leaves the result fields
    // empty.
    if (triangulator.CountUseful() > 0) {
        std::unique_ptr<triIndexedTriMesh> front = triangulator.BuildMesh(kFront);
        if (!front) {
            ShowMessageId(kTextNoMemory, kInformationStyle);
            UpdateControls();
            return;
        }
        m_model = std::make_unique<triModel>();
        m_model->AddMesh(std::move(front));
    }
    if (m_model) {
        // The back face is added before the normals are computed so that they cover it too. If it
        // cannot be made, the front is shown alone.
        if (m_settings.backFace == 1)
            AddInvertedBackFace();
        else if (m_settings.backFace == 2)
            AddFlatBackFace();
        m_model->ComputeNormals();
        ShowModel();
    }
    UpdateControls();
    // Reached only when the run gets to its end; the early returns above leave the stored settings
    // as they were.
    m_settings.Write(IsMetric());
}

// Builds the back from a copy of the front mesh, so it needs no new triangulation. True also when
// the mesh is already there, which makes a repeated call harmless.
bool uiTriangulateModelDialog::AddInvertedBackFace()
{
    if (!m_model)
        return false;
    if (m_model->HasMesh(kInverted))
        return true;
    // A model carries one kind of back face at a time.
    m_model->RemoveMeshes(kFlat);
    const triIndexedTriMesh* front = m_model->FindMesh(kFront);
    if (!front)
        return false;
    std::unique_ptr<triIndexedTriMesh> back = front->Clone();
    if (!back)
        return false;
    back->SetName(kInverted);
    // A vertex at (2, 3, 5) goes to (2, 3, -5). Negating Z leaves the corner order seen from above
    // unchanged, so the faces are flipped to look the opposite way from the front.
    back->Transform(geMatrix4::scaling(gePoint3(1, 1, -1)), false);
    back->FlipFaces();
    m_model->AddMesh(std::move(back));
    return true;
}

// Triangulates the composite a second time rather than using the front mesh. Existing back faces
// are removed first, so after a false answer the model has none.
bool uiTriangulateModelDialog::AddFlatBackFace()
{
    if (!m_model)
        return false;
    m_model->RemoveMeshes(kInverted);
    m_model->RemoveMeshes(kFlat);
    KorvaneModelManager* models = m_document ? m_document->GetModelManager() : nullptr;
    const rlfDrawableRelief* grid = models ? models->GetCompositeRelief() : nullptr;
    if (!grid) {
        ShowMessage(kNoCompositeForBack);
        return false;
    }
    uiModelTriangulator triangulator;
    if (!triangulator.Start(*grid, true))
        return false;
    triangulator.RefineFlat();
    if (triangulator.CountUseful() == 0)
        return false;
    std::unique_ptr<triIndexedTriMesh> back = triangulator.BuildMesh(kFlat);
    if (!back) {
        ShowMessageId(kTextNoMemory, kInformationStyle);
        return false;
    }
    // Scaling Z by 0 lays every vertex on the plane Z = 0, so (2, 3, 5) becomes (2, 3, 0); the
    // flip then turns the cap away from the front.
    back->Transform(geMatrix4::scaling(gePoint3(1, 1, 0)), false);
    back->FlipFaces();
    m_model->AddMesh(std::move(back));
    return true;
}

// Keeps the front mesh where it is still valid and changes only the back. The front's triangle
// target depends on the back face chosen, so when limiting by number, choices 0 and 1 drop the
// model and wait for a new calculation. A flat back is added to an existing model under either
// method.
void uiTriangulateModelDialog::OnBackFace(int backFace)
{
    m_settings.backFace = backFace;
    const bool byError = m_settings.limitingMethod == 0;
    if (backFace == 0) {
        if (m_model && byError) {
            if (m_model->HasMesh(kInverted))
                m_model->RemoveMeshes(kInverted);
            else
                m_model->RemoveMeshes(kFlat);
            Redraw();
        } else {
            DiscardModel();
        }
    } else if (backFace == 1 && m_model && byError) {
        if (AddInvertedBackFace()) {
            m_model->ComputeNormals();
            Redraw();
        } else {
            // A model whose back face could not be made would not match the chosen option, so it
            // is dropped.
            DiscardModel();
        }
    } else if (backFace == 2 && m_model) {
        if (AddFlatBackFace()) {
            m_model->ComputeNormals();
            Redraw();
        } else {
            DiscardModel();
        }
    } else {
        DiscardModel();
    }
    UpdateControls();
}
