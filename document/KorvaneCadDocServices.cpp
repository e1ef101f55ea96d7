// The job document's services for the simulation, the rotary display of the material, the 2D
// view's zooms, moving every object, toolpath tabs, the job's window layout, the undo lists and
// the toolboxes.
#include <algorithm>
#include <filesystem>

#include "cad/kcCadBitmap.h"
#include "cad/kcCadLayer.h"
#include "components/KorvaneModelManager.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "document/kcdDrawDocEventCB.h"
#include "document/kwmState.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/text/utMessages.h"
#include "output/mcSimulationController.h"
#include "platform/Text.h"
#include "toolpaths/RotaryWrapState.h"
#include "toolpaths/mcDrawableMaterialBlock.h"
#include "toolpaths/mcJobServices.h"
#include "tools/mcMaterialBlock.h"

namespace {

constexpr unsigned PlainInformation = 128; // the message box flags of a plain information box
constexpr double ZoomMargin = 0.05;

// The job's windows in the program's list.
constexpr const char* LayerManagementName = "LayerManagementDialog";
constexpr const char* ToolpathManagementName = "ToolpathManagementDialog";
constexpr const char* NotesName = "NoteEditingDialog";
constexpr const char* MainWindowName = "MainWindow";
constexpr const char* View2dName = "2dView";
constexpr const char* View3dName = "3dView";

bool HasPositiveSize(const utPixelRect& rect) { return rect.right > rect.left && rect.bottom > rect.top; }

kwmState StateOf(const char* name, const kwmIWindow& window, bool placed)
{
    kwmState state(name);
    state.visible = window.IsVisible();
    state.maximised = window.IsMaximised();
    state.placed = placed;
    state.rect = window.GetRect();
    return state;
}

} // namespace

// -- The simulation

void KorvaneCadDoc::GetSimulationGrid(geBox3& box, int& columns, int& rows, bool border, int cellCount)
{
    ::GetSimulationGrid(GetJobMaterialBlockInfo(), GetSimulationQuality(), box, columns, rows, border, cellCount);
}

int KorvaneCadDoc::GetSimulationQuality() const
{
    // Unset, it is what the simulation's settings hold, so that its form and the grid agree.
    return mcSimulationController::StoredSimulationQuality();
}

bool KorvaneCadDoc::SimulateToolpath()
{
    if (!m_modelManager)
        return false;
    geBox3 box;
    int columns = 0, rows = 0;
    GetSimulationGrid(box, columns, rows, true, 0);
    const bool made =
        !box.isUnset() && m_modelManager->CreateSimulation(columns, rows, box.max.x - box.min.x, box.max.y - box.min.y,
                                                           box.min.x, box.min.y, 0.0);
    if (!made) {
        ShowMessage("KorvaneCadDoc::SimulateToolpath error", PlainInformation);
        return false;
    }
    return true;
}

// -- The rotary display

void KorvaneCadDoc::ClearWrapAxis()
{
    if (GetParameters().Exists("WrapAxis", utParameter::Int))
        GetParameters().SetInt("WrapAxis", 0);
}

bool KorvaneCadDoc::IsWrappedCylinderAlongX()
{
    // Scripts set it with whatever type they like: only its presence counts.
    const utParameterList& parameters = GetParameters();
    for (size_t i = 0; i < parameters.GetCount(); ++i)
        if (EqualsNoCase(parameters.GetAt(i)->GetName(), "luaWrappedCylinderAlongXAxis"))
            return true;
    return false;
}

bool KorvaneCadDoc::GetWrapSettings(double* diameter, bool* zOnSurface, bool* axisIsX, bool* userMayChange)
{
    if (!diameter || !zOnSurface || !axisIsX || !userMayChange)
        return false;
    return GetRotarySetup(*diameter, *zOnSurface, *axisIsX, *userMayChange);
}

void KorvaneCadDoc::UpdateWrappedMaterialDisplay()
{
    const RotaryWrapState& wrap = GetRotaryWrapState();
    if (m_flatMaterial && m_rotaryMaterial) {
        if (wrap.IsActive()) {
            const bool flatShown = m_flatMaterial->IsVisible();
            if (flatShown)
                m_flatMaterial->SetVisible(false, false);
            if (!m_rotaryMaterial->IsActive() || m_rotaryMaterial->GetWrapType() != wrap.axis) {
                m_rotaryMaterial->SetWrapType(wrap.axis);
                double diameter = 0.0;
                bool zOnSurface = false, axisIsX = false, userMayChange = false;
                GetWrapSettings(&diameter, &zOnSurface, &axisIsX, &userMayChange);
                SetRotaryWrapping(wrap.axis, GetJobMaterialBlock(), zOnSurface ? 0.0 : diameter);
            }
            if (flatShown)
                m_rotaryMaterial->SetVisible(true, true);
        } else if (m_rotaryMaterial->IsVisible()) {
            m_rotaryMaterial->SetVisible(false, false);
            m_flatMaterial->SetVisible(true, true);
        }
    }
    m_manager->InvalidateAllBounds();
}

bool KorvaneCadDoc::IsMaterialBlockShown3d() const
{
    if (!m_flatMaterial || !m_rotaryMaterial)
        return false;
    return GetRotaryWrapState().IsActive() ? m_rotaryMaterial->IsVisible() : m_flatMaterial->IsVisible();
}

void KorvaneCadDoc::SetMaterialBlockShown3d(bool shown, bool redraw)
{
    if (!m_flatMaterial || !m_rotaryMaterial)
        return;
    const bool wrapped = GetRotaryWrapState().IsActive();
    k3dDrawable* matching = wrapped ? static_cast<k3dDrawable*>(m_rotaryMaterial.get()) : m_flatMaterial.get();
    k3dDrawable* other = wrapped ? static_cast<k3dDrawable*>(m_flatMaterial.get()) : m_rotaryMaterial.get();
    other->SetVisible(false, false);
    matching->SetVisible(shown, redraw);
}

void KorvaneCadDoc::OnToggleMaterialBlock3d()
{
    if (m_flatMaterial && m_rotaryMaterial)
        SetMaterialBlockShown3d(!IsMaterialBlockShown3d(), true);
}

bool KorvaneCadDoc::IsOriginShown3d() const { return Get3dViewDrawOrigin(); }

void KorvaneCadDoc::SetOriginShown3d(bool shown, bool redraw)
{
    if (shown == Get3dViewDrawOrigin())
        return;
    Set3dViewDrawOrigin(shown);
    if (redraw)
        k3dDisplayList::Get().RedrawAll();
}

// -- The 2D view and the objects

void KorvaneCadDoc::ZoomToMaterial(double margin)
{
    kcICadView* view = GetCadView();
    const mcMaterialBlock* block = GetJobMaterialBlock();
    if (!view || !block || block->GetBox().isUnset())
        return;
    const geBox3& box = block->GetBox();
    geBox2 area(gePoint2(box.min.x, box.min.y), gePoint2(box.max.x, box.max.y));
    area.extend(gePoint2(0, 0));
    view->ZoomToBox(area, margin);
}

void KorvaneCadDoc::OnZoomToSelection()
{
    kcICadView* view = GetCadView();
    if (!view)
        return;
    if (m_selection.IsEmpty()) {
        ZoomToMaterial(ZoomMargin);
        return;
    }
    const geBox2 extents = m_selection.GetExtents();
    if (!extents.isUnset())
        view->ZoomToBox(extents, ZoomMargin);
}

void KorvaneCadDoc::TransformAllObjects(const geMatrix3& matrix)
{
    cmCompositeUpdateLock lock(m_modelManager.get(), false, false);
    for (kcCadLayer* layer : m_layers.GetLayers())
        for (kcCadObject* object : layer->GetObjects())
            object->Transform(matrix);
}

void KorvaneCadDoc::UpdateSheetsFromMaterial()
{
    const mcMaterialBlock* block = GetJobMaterialBlock();
    if (!block || block->GetBox().isUnset())
        return;
    const geBox3& box = block->GetBox();
    m_layers.SetSheetLayout(gePoint2(box.min.x, box.min.y), block->GetWidth(), block->GetHeight());
}

// -- Toolpath tabs and the selection

bool KorvaneCadDoc::SelectionHasToolpathTabs() { return JobSelectionHasTabs(m_selection); }

bool KorvaneCadDoc::TransferToolpathTabs(kdContourGroup* contours, double offset, double tabLength, double tabThickness,
                                         bool tabs3d)
{
    return TransferJobTabs(m_layers, contours, offset, tabLength, tabThickness, tabs3d);
}

bool KorvaneCadDoc::HasNoSelectionOrBusy()
{
    return GetWorkingCount() > 0 || IsJobSetupOpen() || m_selection.IsEmpty();
}

// -- The job's window layout

void KorvaneCadDoc::SaveWindowLayout()
{
    IKorvaneAppShell& shell = GetAppShell();
    kwmStateList& list = GetWindowStateList();
    using Window = IKorvaneAppShell::LayoutWindow;
    if (GetWindowPreserveDialogLayout()) {
        if (const kwmIWindow* layers = shell.GetLayoutWindow(Window::LayerManagement))
            list.Set(StateOf(LayerManagementName, *layers, true));
        if (const kwmIWindow* toolpaths = shell.GetLayoutWindow(Window::ToolpathManagement))
            list.Set(StateOf(ToolpathManagementName, *toolpaths, true));
        kwmState notes(NotesName);
        if (HasPositiveSize(m_noteRect))
            notes.rect = m_noteRect;
        list.Set(notes);
    }
    if (GetWindowPreserveViewLayout()) {
        if (const kwmIWindow* main = shell.GetLayoutWindow(Window::Main))
            list.Set(StateOf(MainWindowName, *main, false));
        if (const kwmIWindow* view = shell.GetLayoutWindow(Window::View2dFrame))
            list.Set(StateOf(View2dName, *view, false));
        if (const kwmIWindow* view = shell.GetLayoutWindow(Window::View3dFrame))
            list.Set(StateOf(View3dName, *view, false));
    }
}

void KorvaneCadDoc::RestoreWindowLayout()
{
    IKorvaneAppShell& shell = GetAppShell();
    kwmStateList& list = GetWindowStateList();
    using Window = IKorvaneAppShell::LayoutWindow;
    if (GetWindowPreserveDialogLayout()) {
        if (const kwmState* layers = list.Find(LayerManagementName); layers && HasPositiveSize(layers->rect)) {
            if (kwmIWindow* window = shell.GetLayoutWindow(Window::LayerManagement))
                window->MoveTo(layers->rect);
            else
                shell.CreateLayerManagementWindow(layers->rect, layers->visible);
        }
        if (const kwmState* toolpaths = list.Find(ToolpathManagementName);
            toolpaths && HasPositiveSize(toolpaths->rect))
            if (kwmIWindow* window = shell.GetLayoutWindow(Window::ToolpathManagement))
                window->MoveTo(toolpaths->rect);
        if (const kwmState* notes = list.Find(NotesName))
            m_noteRect = notes->rect;
    }
    if (GetWindowPreserveViewLayout()) {
        // View frames are placed only into the main window they were stored in, and never when
        // one of them filled it: a maximised frame's rectangle says nothing of the others.
        const kwmState* main = list.Find(MainWindowName);
        const kwmState* view2d = list.Find(View2dName);
        const kwmState* view3d = list.Find(View3dName);
        kwmIWindow* mainWindow = shell.GetLayoutWindow(Window::Main);
        if (!main || !view2d || !view3d || !mainWindow || view2d->maximised || view3d->maximised)
            return;
        const utPixelRect now = mainWindow->GetRect();
        if (main->rect.right - main->rect.left != now.right - now.left ||
            main->rect.bottom - main->rect.top != now.bottom - now.top)
            return;
        shell.CascadeWindows();
        if (kwmIWindow* frame = shell.GetLayoutWindow(Window::View2dFrame))
            frame->MoveTo(view2d->rect);
        if (kwmIWindow* frame = shell.GetLayoutWindow(Window::View3dFrame))
            frame->MoveTo(view3d->rect);
    }
}

// -- Odds and ends

std::string KorvaneCadDoc::GetNotes() { return std::string(GetParameters().GetString("Notes", "", false)); }

void KorvaneCadDoc::SetTitleFromPath()
{
    if (!m_path.empty())
        m_title = std::filesystem::path(m_path).stem().string();
}

int KorvaneCadDoc::GetWorkingPreviewFade()
{
    const kcCadBitmap* preview = m_modelManager ? m_modelManager->GetWorkingPreview() : nullptr;
    return preview ? preview->GetFade() : kcCadBitmap::DefaultFade;
}

void KorvaneCadDoc::ResetEditingToolboxes()
{
    IKorvaneAppShell& shell = GetAppShell();
    KorvaneAppToolbox* drawing = shell.GetToolbox(IKorvaneAppShell::Toolbox::Drawing);
    if (!drawing || !drawing->HasForm())
        return;
    drawing->RemoveAll();
    if (KorvaneAppToolbox* modelling = shell.GetToolbox(IKorvaneAppShell::Toolbox::Modelling))
        modelling->RemoveAll();
    shell.BuildDrawingToolbox();
    shell.BuildModellingToolbox();
}

bool KorvaneCadDoc::CloseFormsAndJob()
{
    IKorvaneAppShell& shell = GetAppShell();
    for (IKorvaneAppShell::Toolbox which : {IKorvaneAppShell::Toolbox::Drawing, IKorvaneAppShell::Toolbox::Modelling,
                                            IKorvaneAppShell::Toolbox::Toolpaths})
        if (KorvaneAppToolbox* toolbox = shell.GetToolbox(which))
            toolbox->RemoveForm();
    return shell.CloseActiveJob(true);
}

// -- Drawing callbacks

bool kcdDrawDocEventCB::Register()
{
    if (m_registered)
        return true;
    KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
    m_registered = document && document->AddEventCallback(this);
    return m_registered;
}

bool kcdDrawDocEventCB::Unregister()
{
    if (!m_registered)
        return false;
    KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
    if (document && document->RemoveEventCallback(this))
        m_registered = false;
    return !m_registered;
}
