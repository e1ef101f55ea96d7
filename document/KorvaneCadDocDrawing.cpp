// The job document's drawing, selection, previews of components and toolpaths, the Undo and Redo
// items, and the toolpath code's services.
#include <algorithm>

#include "cad/kcCadLayer.h"
#include "cad/kcCadToolpathPreview.h"
#include "cad/keEntityGroup.h"
#include "components/ComponentPreviews.h"
#include "components/KorvaneModelManager.h"
#include "components/cmObjectNode.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "document/kcDrawingAids.h"
#include "document/kcdDrawDocEventCB.h"
#include "foundation/services/AppProgress.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utStringTable.h"
#include "toolpaths/mcJobServices.h"
#include "toolpaths/mcToolpath.h"

// -- The drawing

void KorvaneCadDoc::DrawDocument(IKorvaneGraphicsView* window)
{
    // The calls below run from the bottom of the picture to the top: grid, layers, selected
    // objects, sheets, guides, with the tool and the callbacks on both sides of the layers. Moving
    // a step changes what covers what.
    if (!window)
        return;
    if (m_grid)
        m_grid->Draw(window);
    // Callbacks and the active tool take part just in the document's own drawing view. Another
    // window gets the grid, layers, sheets and guides without them.
    const bool drawingView = GetCadView() && static_cast<IKorvaneGraphicsView*>(GetCadView()) == window;
    // Newest registration first; a callback that answers true stops the older ones.
    const auto callBack = [&](bool before) {
        // Walks a copy, because a callback may register or remove one while it draws, and that
        // would invalidate iterators into m_callbacks.
        const std::vector<kcdDrawDocEventCB*> callbacks = m_callbacks;
        for (auto it = callbacks.rbegin(); it != callbacks.rend(); ++it)
            if ((*it)->OnDraw(this, window, before))
                break;
    };
    // Fetched once, so the calls before and after the objects go to the same tool.
    kcCadTool* tool = GetActiveTool();
    if (drawingView) {
        callBack(true);
        if (tool)
            tool->OnViewDraw(window, true);
    }
    for (kcCadLayer* layer : m_layers.GetLayers())
        layer->DrawObjects(window, false);
    // A second pass over the layers draws the selected objects after the first pass has finished
    // with the last layer, so a selected object on an early layer isn't covered by a later one.
    if (!m_selection.IsEmpty())
        for (kcCadLayer* layer : m_layers.GetLayers())
            layer->DrawObjects(window, true);
    if (m_layers.GetSheetCount() > 1) {
        const std::string label = LoadStringId(TextSheetLabel), first = LoadStringId(TextFirstSheetLabel);
        m_layers.DrawSheets(window, &label, &first);
    }
    if (m_guides)
        m_guides->Draw(window);
    // The closing half mirrors the opening one: there the callbacks came before the tool, here the
    // tool comes before them.
    if (drawingView) {
        if (tool)
            tool->OnViewDraw(window, false);
        callBack(false);
    }
}

// The list holds plain pointers and doesn't own them, so a callback has to be removed before it is
// destroyed. Null and a second registration of the same pointer answer false; kcdDrawDocEventCB
// keeps that answer to know whether it has something to undo.
bool KorvaneCadDoc::AddEventCallback(kcdDrawDocEventCB* callback)
{
    if (!callback || std::find(m_callbacks.begin(), m_callbacks.end(), callback) != m_callbacks.end())
        return false;
    m_callbacks.push_back(callback);
    return true;
}

// Erasing keeps the order of the remaining callbacks, which DrawDocument relies on to call the
// newest first.
bool KorvaneCadDoc::RemoveEventCallback(kcdDrawDocEventCB* callback)
{
    const auto it = std::find(m_callbacks.begin(), m_callbacks.end(), callback);
    if (it == m_callbacks.end())
        return false;
    m_callbacks.erase(it);
    return true;
}

kcdDrawDocEventCB::kcdDrawDocEventCB()
{
    // Without an active document the object is simply not registered, and the destructor then has
    // nothing to remove.
    if (KorvaneCadDoc* document = KorvaneCadDoc::GetActive())
        m_registered = document->AddEventCallback(this);
}

kcdDrawDocEventCB::~kcdDrawDocEventCB()
{
    // The active document is asked for again, not remembered from the constructor, since it may be
    // gone by now. A document that doesn't hold this callback answers false and stays unchanged.
    if (m_registered)
        if (KorvaneCadDoc* document = KorvaneCadDoc::GetActive())
            document->RemoveEventCallback(this);
    m_registered = false;
}

// -- The Undo and Redo items

namespace {

// A missing manager, a missing relief, an empty one and a transparent one all count as having no
// heights.
bool HasWorkingHeights(KorvaneModelManager* manager)
{
    const rlfDrawableRelief* relief = manager ? manager->GetWorkingRelief() : nullptr;
    return relief && !relief->IsEmpty() && !relief->IsTransparent();
}

} // namespace

kcCommandState KorvaneCadDoc::GetUndoCommandState()
{
    // A working count above zero disables the item before the toolbox or the undo list is asked.
    if (GetWorkingCount() > 0)
        return {false, m_undoText};
    // The modelling forms are shown in the modelling toolbox, and undo there is theirs.
    if (KorvaneAppToolbox* toolbox = GetAppShell().GetToolbox(IKorvaneAppShell::Toolbox::Modelling);
        toolbox && toolbox->HasForm()) {
        const bool heights = HasWorkingHeights(m_modelManager.get());
        // With heights in the working relief the shape form's undo is offered under its own text,
        // even if the document's undo list is empty. Without heights the code falls through to
        // that list.
        if (toolbox->ShowsFormOf(kShapeFormClass) && heights)
            return {true, LoadStringId(TextUndoShape)};
        if ((toolbox->ShowsFormOf(kTwoRailSweepFormClass) || toolbox->ShowsFormOf(kSweepFormBaseClass)) && heights)
            return {true, LoadStringId(TextUndoSweep)};
        // While sculpting, the item stays disabled although the document may have steps to undo.
        if (toolbox->ShowsFormOf(kSculptingFormClass))
            return {false, m_undoText};
    }
    // Three answers are told apart: no value means nothing to undo, an empty name means a step
    // without a name and gives the plain text, and a name such as "Move" is put into
    // m_undoNamedText.
    const std::optional<std::string> name = m_undo.UndoText();
    if (!name)
        return {false, m_undoText};
    return {true, name->empty() ? m_undoText : mcFormatText(m_undoNamedText, {*name})};
}

kcCommandState KorvaneCadDoc::GetRedoCommandState()
{
    if (GetWorkingCount() > 0)
        return {false, m_redoText};
    // Just the sculpting form blocks redo. The shape and sweep forms, which have undo texts of
    // their own above, leave redo to the document's list.
    if (KorvaneAppToolbox* toolbox = GetAppShell().GetToolbox(IKorvaneAppShell::Toolbox::Modelling);
        toolbox && toolbox->ShowsFormOf(kSculptingFormClass))
        return {false, m_redoText};
    const std::optional<std::string> name = m_undo.RedoText();
    if (!name)
        return {false, m_redoText};
    return {true, name->empty() ? m_redoText : mcFormatText(m_redoNamedText, {*name})};
}

// -- Selection

bool KorvaneCadDoc::AddToSelection(kcCadObject* object) { return object && m_selection.Add(object, true, false); }

// Like AddToSelection, this answers false for null and doesn't repaint; the caller invalidates the
// view when it is done.
bool KorvaneCadDoc::RemoveFromSelection(kcCadObject* object) { return object && m_selection.Remove(object, false); }

void KorvaneCadDoc::ClearSelection()
{
    {
        // Each selected preview would tint the composite again: one tint after the last will do.
        cmCompositeUpdateLock lock(m_modelManager.get(), false, false);
        m_selection.Clear();
    }
    // Stands after the inner block so that the lock is released before the panes are refreshed.
    GetAppShell().RefreshSelectionPanes();
}

// The group replaces the selection. A null group is refused first, which leaves the present
// selection alone.
bool KorvaneCadDoc::SelectGroup(keEntityGroup* group)
{
    if (!group)
        return false;
    ClearSelection();
    group->SelectInDocument(this, true);
    InvalidateCadView(true);
    return true;
}

void KorvaneCadDoc::SelectComponentPreview(kcCadObject* preview)
{
    if (!preview)
        return;
    // Adds to what is selected already; nothing is cleared here.
    m_selection.Add(preview, true, false);
    // The mode is set just when the tool could be made active and really is a kcSelectTool.
    // Otherwise the preview is still selected and the view repainted.
    if (m_tools.SetActive(m_tools.Find("kcSelectTool"), GetCadView()))
        if (auto* select = dynamic_cast<kcSelectTool*>(GetActiveTool()))
            select->SetSelectionMode(1);
    InvalidateCadView(true);
}

// -- Toolpath previews

kcCadToolpathPreview* KorvaneCadDoc::FindToolpathPreview(const GUID& toolpathId)
{
    return FindJobToolpathPreview(m_layers, toolpathId);
}

// The answer tells whether a preview was deleted, whatever refresh says. A caller that repaints
// later itself, as SetToolpathPreview does, passes false to avoid a double repaint.
bool KorvaneCadDoc::DeleteToolpathPreviewsOf(const GUID& toolpathId, bool refresh)
{
    const bool any = DeleteJobToolpathPreviews(m_layers, m_selection, toolpathId);
    if (any && refresh)
        InvalidateCadView(true);
    return any;
}

void KorvaneCadDoc::DeleteToolpathPreviews(const GUID& toolpathId, bool refresh)
{
    DeleteToolpathPreviewsOf(toolpathId, refresh);
}

// Takes the contours over: when it answers false they are destroyed with the parameter or the
// preview that held them.
bool KorvaneCadDoc::SetToolpathPreview(std::unique_ptr<kdContourGroup> contours, const GUID& toolpathId, int kind,
                                       double toolDiameter, bool metric, bool startMarker)
{
    // An empty group leaves the previews the toolpath has.
    if (!contours || contours->GetCount() == 0)
        return false;
    // Older previews go first, so that a recalculated toolpath isn't drawn twice. The repaint
    // waits until the new one is in its layer.
    DeleteToolpathPreviewsOf(toolpathId, false);
    kcCadLayer* layer = m_layers.GetToolpathPreviewLayer(true);
    if (!layer)
        return false;
    auto preview = std::make_unique<kcCadToolpathPreview>(toolpathId, std::move(contours), kind, toolDiameter, metric,
                                                          startMarker);
    if (!layer->AddObject(std::move(preview), false))
        return false;
    InvalidateCadView(true);
    return true;
}

// Must be called while the toolpath still exists, because its id is read here.
void KorvaneCadDoc::OnToolpathRemoved(mcToolpath* toolpath)
{
    if (toolpath)
        DeleteToolpathPreviewsOf(toolpath->GetId(), true);
}

// -- The component tree's previews

namespace {

// Top level means a direct child of the tree's root, compared by address. The root itself has no
// such parent and answers false.
bool IsTopLevel(const cmObjectNode* node, const cmModelTree* tree)
{
    return node && tree && node->GetParent() == &tree->GetRoot();
}

} // namespace

kcCadObject* KorvaneCadDoc::FindComponentPreview(const cmObjectNode* node)
{
    return KorvaneModelManager::FindComponentPreview(node, this);
}

// A node without a preview in the drawing is passed over without a repaint.
void KorvaneCadDoc::OnNodeChanged(cmObjectNode* node)
{
    kcCadObject* object = FindComponentPreview(node);
    if (kcComponentPreview* preview = object ? kcGetComponentPreview(object) : nullptr) {
        preview->UpdatePicture();
        InvalidateCadView(true);
    }
}

void KorvaneCadDoc::OnNodeSelected(cmObjectNode* node)
{
    if (!IsTopLevel(node, m_modelManager.get()))
        return;
    kcCadObject* preview = FindComponentPreview(node);
    // Asking IsSelected first spares a repaint and a second entry when the drawing already has the
    // preview selected.
    if (preview && !preview->IsSelected()) {
        m_selection.Add(preview, true, false);
        InvalidateCadView(true);
    }
}

void KorvaneCadDoc::OnNodeDeselected(cmObjectNode* node)
{
    if (!IsTopLevel(node, m_modelManager.get()))
        return;
    kcCadObject* preview = FindComponentPreview(node);
    if (preview && preview->IsSelected()) {
        m_selection.Remove(preview, false);
        InvalidateCadView(true);
    }
}

void KorvaneCadDoc::OnNodeShown(cmObjectNode* node) { ShowPreviewState(node, true); }

void KorvaneCadDoc::OnNodeHidden(cmObjectNode* node) { ShowPreviewState(node, false); }

// Handles three cases: a node with its own preview, a top-level node without one, and a deeper
// node. The root, which has no parent, is ignored.
void KorvaneCadDoc::ShowPreviewState(cmObjectNode* node, bool shown)
{
    if (!node || !node->GetParent())
        return;
    if (kcCadObject* preview = FindComponentPreview(node)) {
        // An object flagged AlwaysDrawn keeps its state whatever the tree says.
        if (!preview->HasFlag(kcCadObject::AlwaysDrawn))
            preview->SetStateFlag(kcCadObject::Shown, shown);
    } else if (IsTopLevel(node, m_modelManager.get())) {
        // A shown component without a preview gets one, under the id it carries; nothing else.
        if (shown && m_modelManager)
            m_modelManager->CreatePreviewObject(node, this, node->GetPreviewId());
        return;
    } else {
        // A deeper node is seen through the preview of its top-level component, so that picture is
        // made again instead of a flag being set.
        kcCadObject* top = FindComponentPreview(node->GetTopLevelNode());
        if (kcComponentPreview* ancestor = top ? kcGetComponentPreview(top) : nullptr)
            ancestor->UpdatePicture();
        else
            return;
    }
    InvalidateCadView(true);
}

// -- The toolpath code's services, shared with the tests' job fake

std::unique_ptr<kdContourGroup> KorvaneCadDoc::ContoursFromGroup(keEntityGroup* group, bool interactive, bool countOpen,
                                                                 bool countOverlap, int* openCount, int* overlapCount)
{
    return JobContoursFromGroup(this, group, interactive, countOpen, countOverlap, openCount, overlapCount);
}

bool KorvaneCadDoc::TransferTabs(kdContourGroup* paths, double offset, double tabLength, double tabThickness, bool is3d)
{
    return TransferJobTabs(m_layers, paths, offset, tabLength, tabThickness, is3d);
}

bool KorvaneCadDoc::SelectionHasTabs() { return JobSelectionHasTabs(m_selection); }

kcCadLayer* KorvaneCadDoc::FindGroupLayer(keEntityGroup* group, bool any) { return GetEntityGroupLayer(group, any); }

bool KorvaneCadDoc::IsWrapped() { return IsJobWrapped(GetParameters()); }

bool KorvaneCadDoc::GetRotarySetup(double& diameter, bool& zOnSurface, bool& axisIsX, bool& userMayChange)
{
    return GetJobRotarySetup(GetParameters(), diameter, zOnSurface, axisIsX, userMayChange, m_rotaryMaterial.get());
}

// This overload hands m_lastError to the helper for the failure, while the one taking a path
// reports numbered codes.
bool KorvaneCadDoc::WriteToolpaths(utSSFile& file, bool has3dData)
{
    return WriteJobToolpaths(*m_manager, file, has3dData, m_lastError);
}

bool KorvaneCadDoc::ReadToolpaths(utSSFile& file) { return ReadJobToolpaths(*m_manager, file, m_lastError); }
