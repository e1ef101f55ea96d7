// The job document's command table and the rules that enable its commands.
#include "document/kcdCommandTable.h"

#include <algorithm>

#include "cad/kcCadContour.h"
#include "cad/kcCadObjectGroup.h"
#include "components/ComponentPreviews.h"
#include "components/KorvaneModelManager.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/services/AppProgress.h"
#include "geometry/kdContour.h"
#include "geometry/kdSpan.h"

namespace {

using D = KorvaneCadDoc;
using R = kcdRule;

// A command with its handler.
constexpr kcdCommandRow Cmd(int id, R rule, kcdHandler handler, kcdStateHandler state = nullptr)
{
    // The values follow the field order of the row: id, rule, the flag, handler, state handler,
    // reason. A state handler is optional; Update calls it after the rule has been applied.
    return {id, rule, true, handler, state, nullptr};
}
// A command whose handler is still to come.
constexpr kcdCommandRow Waits(int id, R rule, kcdStateHandler state = nullptr)
{
    // The null handler makes Execute answer false for the id, while the rule is still there for
    // Update to apply. When a handler exists, the row becomes a Cmd with the same id and rule.
    return {id, rule, true, nullptr, state, kNotYetConnected};
}
// An id that only shows a state.
constexpr kcdCommandRow StateOnly(int id, R rule) { return {id, rule, false, nullptr, nullptr, nullptr}; }

// The rows must stay in ascending order of id, because Find searches by halving; a row out of
// place could hide itself or others from it. Ids may share a handler, as 33088, 33089, 33106 and
// 33632 do. Where one function serves variants, the template argument carries the variant, since a
// handler is called without arguments.
const kcdCommandRow kRows[] = {
    Cmd(32787, R::None, &D::OnOpenForm<32787>),
    Cmd(32826, R::None, &D::OnDrawSmoothPolyline),
    Cmd(32827, R::None, &D::OnOpenForm<32827>),
    Cmd(32828, R::None, &D::OnOpenForm<32828>),
    Cmd(32829, R::None, &D::OnOpenForm<32829>),
    Cmd(32830, R::None, &D::OnOpenForm<32830>),
    Cmd(32831, R::None, &D::OnTextForm),
    Cmd(32848, R::None, &D::OnOpenForm<32848>),
    Cmd(32861, R::None, &D::OnBooleanCommand<D::BooleanWeld>),
    Cmd(32862, R::None, &D::OnBooleanCommand<D::BooleanSubtract>),
    Cmd(32863, R::None, &D::OnBooleanCommand<D::BooleanIntersect>),
    Cmd(32864, R::None, &D::OnBooleanCommand<D::BooleanExclusiveOr>),
    Cmd(32867, R::None, &D::OnOpenForm<32867>),
    Cmd(32923, R::None, &D::OnSelectTool),
    Cmd(32924, R::None, &D::OnEditNodes),
    Cmd(32925, R::None, &D::OnOpenForm<32925>),
    Cmd(32926, R::None, &D::OnSizeForm),
    Cmd(32927, R::None, &D::OnOpenForm<32927>),
    Cmd(32928, R::None, &D::OnOpenForm<32928>),
    Cmd(32929, R::None, &D::OnOpenForm<32929>),
    Waits(32937, R::W), // the job setup form, the application's
    Cmd(32938, R::None, &D::OnCentreOnMaterial),
    Cmd(32945, R::W, &D::OnAlignSelection<5>),
    Cmd(32946, R::W, &D::OnAlignSelection<6>),
    Cmd(32947, R::W, &D::OnAlignSelection<7>),
    Cmd(32948, R::W, &D::OnCentreOnMaterialBoth),
    Cmd(32949, R::W, &D::OnAlignSelection<3>),
    Cmd(32950, R::W, &D::OnAlignSelection<4>),
    Cmd(32953, R::W, &D::OnAlignSelection<12>),
    Cmd(32954, R::W, &D::OnAlignSelection<13>),
    Cmd(32958, R::None, &D::OnZoomToSelection),
    Cmd(32981, R::W, &D::OnSelectAll),
    Cmd(32994, R::W, &D::OnOpenForm<32994>),
    Cmd(32995, R::W, &D::OnSelectOpenVectors),
    Cmd(33002, R::W, &D::OnSelectDuplicates),
    Cmd(33055, R::None, &D::OnAutoLayoutTextForm),
    Cmd(33058, R::None, &D::OnTextEditTool),
    Cmd(33061, R::S, &D::OnEditDelete),
    Cmd(33077, R::None, &D::OnTextToCurves, &D::OnUpdateAlwaysEnabled),
    Cmd(33078, R::G, &D::OnGroup),
    Cmd(33082, R::W, &D::OnClearSelection),
    Cmd(33088, R::None, &D::OnImportModel),
    Cmd(33089, R::None, &D::OnImportModel),
    Cmd(33091, R::J, &D::OnJoin<0>),
    Cmd(33092, R::J, &D::OnJoin<1>),
    Cmd(33093, R::J, &D::OnJoin<2>),
    Cmd(33095, R::C, &D::OnClose<1>),
    Cmd(33096, R::C, &D::OnClose<0>),
    Cmd(33097, R::C, &D::OnClose<2>),
    Cmd(33101, R::W, &D::OnCentreOnMaterialX),
    Cmd(33102, R::W, &D::OnCentreOnMaterialY),
    Cmd(33106, R::None, &D::OnImportModel),
    Cmd(33125, R::None, &D::OnImportBitmap),
    Cmd(33126, R::W, &D::OnOpenForm<33126>),
    Cmd(33127, R::None, &D::OnOpenForm<33127>),
    Cmd(33130, R::None, &D::OnPlateProduction, &D::OnUpdateAlwaysEnabled),
    Cmd(33133, R::None, &D::OnOpenForm<33133>),
    Cmd(33134, R::None, &D::OnOpenForm<33134>),
    Cmd(33141, R::W, &D::SelectActiveLayerObjects),
    Cmd(33142, R::None, &D::OnSelectToolMode),
    Cmd(33144, R::None, &D::OnOpenForm<33144>),
    Cmd(33151, R::W, &D::OnSnappingDialog),
    Cmd(33155, R::None, &D::OnOpenForm<33155>),
    Cmd(33159, R::Own, &D::OnShowGuideLines, &D::OnUpdateGuideLines),
    Cmd(33160, R::None, &D::OnDeleteGuideLines),
    Cmd(33161, R::None, &D::OnOpenForm<33161>),
    Cmd(33172, R::W, &D::OnOpenForm<33172>),
    Cmd(33175, R::M, &D::OnShapeForm),
    Cmd(33179, R::M, &D::OnTwoRailSweepForm),
    Cmd(33182, R::M, &D::OnNewComponent),
    Cmd(33188, R::Own, &D::OnToggleTransparentModel, &D::OnUpdateTransparentModel),
    Cmd(33189, R::W, &D::OnSwitchToolbox),
    StateOnly(33194, R::W),
    StateOnly(33195, R::W),
    Cmd(33196, R::M, &D::OnDeleteModelInside),
    Cmd(33197, R::M, &D::OnDeleteModelOutside),
    Cmd(33202, R::Own, &D::OnToggleMaterialBlock3d, &D::OnUpdateMaterialIn3d),
    Cmd(33211, R::M, &D::OnImportComponent),
    Cmd(33218, R::M, &D::OnImportGreyscaleBitmap),
    Cmd(33219, R::None, &D::OnToggleReliefIn2DView, &D::OnUpdateWorkingPreview),
    Cmd(33221, R::W, &D::OnOpenForm<33221>),
    Cmd(33227, R::M, &D::OnSmoothComponent),
    Cmd(33228, R::M, &D::OnScaleModelForm),
    Cmd(33229, R::M, &D::OnTriangulateModelForm),
    Cmd(33237, R::M, &D::OnSlicingForm),
    Cmd(33246, R::M, &D::OnIgnoredCommand),
    Cmd(33247, R::V, &D::OnComponentFromSimulation),
    Waits(33251, R::W), // program options, the application's
    Cmd(33252, R::None, &D::OnOpenForm<33252>),
    Cmd(33255, R::W, &D::OnJobNotes),
    Cmd(33265, R::M, &D::OnOpenForm<33265>),
    Cmd(33332, R::M, &D::CreateBakedComponent),
    Cmd(33340, R::M, &D::OnComponentParamsForm),
    Cmd(33341, R::M, &D::OnSplitComponent),
    Cmd(33354, R::None, &D::OnToolpathTiling),
    Cmd(33355, R::M, &D::OnCreateComponentBoundary),
    Cmd(33362, R::W, &D::OnSelectByGeometry),
    Cmd(33370, R::U, &D::OnUngroup),
    Cmd(33374, R::None, &D::OnImportPhotoOrModelFile), // a photo-carving or older model file
    Cmd(33385, R::None, &D::OnModelVolume),
    Cmd(33607, R::M, &D::OnExtrudeForm),
    Cmd(33608, R::M, &D::OnAddDraftForm),
    Cmd(33610, R::None, &D::OnDepthCameraWizard),
    Cmd(33613, R::None, &D::OnOpenForm<33613>),
    Cmd(33614, R::None, &D::OnOpenForm<33614>),
    Cmd(33632, R::None, &D::OnImportModel),
    Cmd(33633, R::None, &D::OnModellingLayout),
    Cmd(33634, R::None, &D::OnDrawingLayout),
    Cmd(33643, R::M, &D::OnCreateBaseComponent),
    Cmd(33645, R::L, &D::OnActivateSelectionLayer),
    Cmd(33653, R::None, &D::OnCircularCopyForm),
    Cmd(33675, R::W, &D::OnAlignSelection<16>),
    Cmd(33676, R::W, &D::OnAlignSelection<17>),
    Cmd(33677, R::W, &D::OnAlignSelection<15>),
    Cmd(33678, R::W, &D::OnAlignSelection<14>),
    Cmd(33689, R::None, &D::OnEmbossComponent),
    Cmd(33691, R::None, &D::OnOpenForm<33691>),
    Cmd(33692, R::M, &D::OnIgnoredCommand),
    Cmd(57603, R::None, &D::OnFileSaveCommand),
    Cmd(57604, R::None, &D::OnFileSaveAsCommand),
    Cmd(57634, R::S, &D::OnEditCopy),
    Cmd(57635, R::S, &D::OnEditCut),
    Cmd(57637, R::P, &D::OnEditPaste),
    Cmd(57643, R::Own, &D::OnEditUndo, &D::OnUpdateEditUndo),
    Cmd(57644, R::Own, &D::OnEditRedo, &D::OnUpdateEditRedo),
};

// A count and not a flag, so nested or overlapping work keeps the commands disabled until the last
// piece has ended.
bool IsBusy() { return GetWorkingCount() > 0; }

// Answers false when there is no modelling toolbox at all, so its absence does not block the rules
// that ask.
bool ModellingFormShown()
{
    KorvaneAppToolbox* toolbox = GetAppShell().GetToolbox(IKorvaneAppShell::Toolbox::Modelling);
    return toolbox && toolbox->HasForm();
}

// The cast gives null for any other kind of object, so a group or a text in the selection counts
// as not open instead of being an error.
bool IsOpenContour(const kcCadObject* object)
{
    const auto* contour = dynamic_cast<const kcCadContour*>(object);
    return contour && !contour->IsClosed();
}

// Straight kinds and the links and leads: a lone span of these is no curve to join or close.
bool IsRefusedLoneSpan(int32_t code)
{
    // Codes 1 to 4, 7 to 10, 14 and 15 are refused; 5, 6, 11 to 13 and anything above 15 pass. A
    // new span kind is therefore accepted unless it is added here.
    return (code >= 1 && code <= 4) || (code >= 7 && code <= 10) || code == 14 || code == 15;
}

bool SelectToolActive(KorvaneCadDoc& document) { return document.IsSelectToolActive(nullptr); }

// Compares every object's layer id with that of the head. One selected object is enough for true.
bool SameLayer(const kcSelectionList& selection)
{
    // Must come before GetHead, which is dereferenced next; it also makes an empty selection
    // answer false, where all_of over nothing would answer true.
    if (selection.IsEmpty())
        return false;
    const GUID& layer = selection.GetHead()->GetLayerId();
    return std::all_of(selection.begin(), selection.end(),
                       [&layer](const kcCadObject* object) { return object->GetLayerId() == layer; });
}

// One group or component preview is enough, whatever else is selected with it; an empty selection
// gives false.
bool HoldsGroupOrPreview(const kcSelectionList& selection)
{
    return std::any_of(selection.begin(), selection.end(), [](const kcCadObject* object) {
        return dynamic_cast<const kcCadObjectGroup*>(object) != nullptr || kcIsComponentPreview(object);
    });
}

} // namespace

// The span views the static array, so it and the row pointers that Find returns stay valid for the
// whole run.
std::span<const kcdCommandRow> kcdCommandTable::Rows() { return kRows; }

const kcdCommandRow* kcdCommandTable::Find(int id)
{
    // Finds the first row whose id is not less than the one asked for. For 33000 that is the row
    // of 33002, and for an id above 57644 it is the end.
    const auto it = std::lower_bound(std::begin(kRows), std::end(kRows), id,
                                     [](const kcdCommandRow& row, int value) { return row.id < value; });
    // The end has to be tested before the id is read. In the example 33002 differs from 33000, so
    // the answer is null.
    return it != std::end(kRows) && it->id == id ? &*it : nullptr;
}

// Runs the handler without asking the rule: Allows is consulted only in Update. True says that a
// handler was called, not that it changed anything; false covers both an unknown id and a row
// without a handler, so a caller can offer the command elsewhere.
bool kcdCommandTable::Execute(KorvaneCadDoc& document, int id)
{
    const kcdCommandRow* row = Find(id);
    if (!row || !row->handler)
        return false;
    (document.*row->handler)();
    return true;
}

// Answers false, with the state untouched, for an unknown id or a row that takes no part in
// updating. Otherwise the rule and the row's own state handler are applied in turn.
bool kcdCommandTable::Update(KorvaneCadDoc& document, int id, kcICommandState& state)
{
    const kcdCommandRow* row = Find(id);
    if (!row || !row->HasUpdate())
        return false;
    // None and Own skip the call although Allows would answer true for both: the state keeps what
    // the caller put in it, and an Own row leaves the enabling to its state handler.
    if (row->rule != kcdRule::None && row->rule != kcdRule::Own)
        state.Enable(Allows(document, row->rule));
    // Runs after the rule, so that what the handler sets has the last word.
    if (row->state)
        (document.*row->state)(state);
    return true;
}

// True for exactly one selected object that is an open contour, unless it consists of a single
// span of a refused kind. The rules for joining and closing both build on it.
bool kcdCommandTable::IsSingleVectorSelected(KorvaneCadDoc& document)
{
    kcSelectionList& selection = document.GetSelection();
    if (selection.GetCount() != 1)
        return false;
    auto* contour = dynamic_cast<kcCadContour*>(selection.GetHead());
    if (!contour || contour->IsClosed())
        return false;
    // The kind matters only for a lone span. One span of code 1 is refused, but a contour of two
    // such spans passes, as it can be closed into a shape. A null span is not refused either.
    if (contour->GetSpanCount() == 1)
        if (const kdSpan* span = contour->GetContour()->GetSpan(0); span && IsRefusedLoneSpan(span->GetTypeCode()))
            return false;
    return true;
}

// Turns a rule into a yes or no from the state at this moment; nothing is cached, so it has to be
// asked again whenever the selection, the tool or a running job changes.
bool kcdCommandTable::Allows(KorvaneCadDoc& document, kcdRule rule)
{
    kcSelectionList& selection = document.GetSelection();
    // A lambda, so that only the rules that call it pay for the three checks. W is this alone; M
    // and V add conditions to it.
    const auto idle = [&document] { return !IsJobSetupOpen() && !IsBusy() && !document.IsSculpting(); };
    switch (rule) {
    case kcdRule::None:
    case kcdRule::Own: return true;
    case kcdRule::W: return idle();
    case kcdRule::M: return idle() && !ModellingFormShown();
    // Looser than idle in one respect: an open job setup does not disable copy, cut and delete.
    case kcdRule::S: return !IsBusy() && !selection.IsEmpty() && !document.IsSculpting();
    // Looks at the clipboard and not at the selection, as pasting needs nothing selected.
    case kcdRule::P: return !IsBusy() && KorvaneCadDoc::IsClipboardPasteAvailable();
    case kcdRule::J:
        // With the select tool active the answer is final here, and the handle edit case below is
        // not reached. Two open contours pass without the lone span test, so two single lines can
        // be joined, while one of them selected alone cannot.
        if (SelectToolActive(document))
            return (selection.GetCount() == 2 && std::all_of(selection.begin(), selection.end(), IsOpenContour)) ||
                   IsSingleVectorSelected(document);
        // In handle editing only the one-vector form of the command is offered; a selection of two
        // is refused.
        return document.IsHandleEditToolActive() && IsSingleVectorSelected(document);
    // Either tool will do, but there is no case for two vectors as there is for joining.
    case kcdRule::C:
        return (SelectToolActive(document) || document.IsHandleEditToolActive()) && IsSingleVectorSelected(document);
    // Grouping starts at two objects: a count of 1 gives false.
    case kcdRule::G: return SelectToolActive(document) && selection.GetCount() > 1;
    case kcdRule::U: return SelectToolActive(document) && !selection.IsEmpty() && HoldsGroupOrPreview(selection);
    case kcdRule::L: return SameLayer(selection);
    // The conditions of M, and in addition a simulation relief to make the component from. The
    // manager is tested before it is used because it may be null. The braces keep the variable out
    // of the other cases.
    case kcdRule::V: {
        KorvaneModelManager* manager = document.GetModelManager();
        return idle() && !ModellingFormShown() && manager && manager->GetSimulationRelief();
    }
    }
    // Reached only by a rule value that has no case above; such a command stays disabled.
    return false;
}
