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
#include "forms/drawing/DrawingFormPattern.h"
#include "foundation/ge/geMatrix4.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/uiProgressBar.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/settings/utEditValue.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"

namespace {

using Dlg = uiTriangulateModelDialog;

constexpr unsigned Text(int n) { return utTemplateTextId(Dlg::kTemplateId, n); }
constexpr const char* kNoComposite = "Internal Error";
constexpr const char* kNoCompositeForBack = "Internal Error - failed to get composite mode;";

std::string ErrorText(double error)
{
    char value[32];
    std::snprintf(value, sizeof value, "%.4f", error);
    return FormatMessageId(Dlg::kTextByError, {value});
}

} // namespace

utDialogTemplate uiTriangulateModelDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 122, 268);
    t.Add(Kind::GroupBox, kHeaderBoxId, {0, 0, 122, 14}, Text(1));
    t.Add(Kind::Static, Heading1, {6, 20, 110, 10}, Text(2), Style::Bold);
    t.Add(Kind::RadioButton, ByError, {6, 32, 110, 10}, Text(3), Style::Group);
    t.Add(Kind::Static, ErrorCaption, {18, 46, 40, 8}, Text(4));
    t.Add(Kind::Edit, MaxError, {60, 44, 36, 12}, 0, Style::Number).className = "CCalcEdit";
    t.Add(Kind::Static, ErrorUnits, {98, 46, 20, 8});
    t.Add(Kind::RadioButton, ByNumber, {6, 60, 110, 10}, Text(5));
    t.Add(Kind::Static, NumberCaption, {18, 74, 40, 8}, Text(6));
    t.Add(Kind::Edit, Number, {60, 72, 50, 12});
    t.Add(Kind::Static, Heading2, {6, 92, 110, 10}, Text(7), Style::Bold);
    t.Add(Kind::RadioButton, NoBack, {6, 104, 110, 10}, Text(8), Style::Group);
    t.Add(Kind::RadioButton, InvertedBack, {6, 116, 110, 10}, Text(9));
    t.Add(Kind::RadioButton, FlatBack, {6, 128, 110, 10}, Text(10));
    t.Add(Kind::Button, Calculate, {6, 146, 110, 14}, Text(11), Style::TaskPanelButton);
    t.Add(Kind::Static, CountCaption, {6, 166, 60, 8}, Text(12));
    t.Add(Kind::Static, CountResult, {68, 166, 48, 8});
    t.Add(Kind::Static, ReachedCaption, {6, 178, 60, 8}, Text(13));
    t.Add(Kind::Static, ErrorReached, {68, 178, 48, 8});
    t.Add(Kind::CheckBox, Shaded, {6, 192, 110, 10}, Text(14));
    t.Add(Kind::Button, Export, {6, 208, 110, 14}, Text(15), Style::TaskPanelButton);
    t.Add(Kind::Button, Close, {6, 246, 110, 14}, Text(16), Style::TaskPanelButton);
    return t;
}

uiTriangulateModelDialog::uiTriangulateModelDialog(KorvaneCadDoc* document)
    : m_document(document), m_settings(uiTriangulateSettings::Read(IsMetric()))
{
    DeclareFormClass("uiTriangulateModelDialog");
    SetClearToolbox(true);
    KorvaneApp::AddFormAccelerators(*this);
    for (int id : {Number, MaxError}) {
        MapCommand(id, utNotify::EditChange, [this] {
            DiscardModel();
            UpdateControls();
        });
        MapCommand(id, utNotify::KillFocus, [this] {
            UpdateData(true);
            UpdateData(false);
        });
    }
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

uiTriangulateModelDialog::~uiTriangulateModelDialog() { DiscardModel(); }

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
        m_settings.Check(IsMetric());
    } else {
        WriteField(Window(), MaxError, m_settings.maxError);
        Window().SetControlText(Number, std::to_string(m_settings.triangles));
    }
}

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
    if (!m_list.Contains(m_model.get()))
        m_list.Add(m_model.get(), false, false);
    if (!m_document)
        return;
    if (!m_document->Get3dView())
        m_document->Show3dView();
    if (k3dIDocumentView* view = m_document->Get3dView())
        view->ShowFormDisplayList(&m_list);
}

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
        if (m_settings.backFace == 1)
            AddInvertedBackFace();
        else if (m_settings.backFace == 2)
            AddFlatBackFace();
        m_model->ComputeNormals();
        ShowModel();
    }
    UpdateControls();
    m_settings.Write(IsMetric());
}

bool uiTriangulateModelDialog::AddInvertedBackFace()
{
    if (!m_model)
        return false;
    if (m_model->HasMesh(kInverted))
        return true;
    m_model->RemoveMeshes(kFlat);
    const triIndexedTriMesh* front = m_model->FindMesh(kFront);
    if (!front)
        return false;
    std::unique_ptr<triIndexedTriMesh> back = front->Clone();
    if (!back)
        return false;
    back->SetName(kInverted);
    back->Transform(geMatrix4::scaling(gePoint3(1, 1, -1)), false);
    back->FlipFaces();
    m_model->AddMesh(std::move(back));
    return true;
}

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
    back->Transform(geMatrix4::scaling(gePoint3(1, 1, 0)), false);
    back->FlipFaces();
    m_model->AddMesh(std::move(back));
    return true;
}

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
