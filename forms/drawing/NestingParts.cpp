/*
 * Turns selected objects into parts for nesting and later puts the nested parts back into the
 * document. The builder handles components, closed text and groups one object at a time, but pools
 * loose vectors until the end, when contours lying in or across a larger outline join it as one
 * part. Contours carry the id of the object they came from, and each part carries a source kind.
 * PlaceNestedPart depends on both: the kind picks between cloning objects, making vectors from the
 * outline and pasting a component, and the id finds the source again.
 */
#include "forms/drawing/NestingParts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObject.h"
#include "cad/kcCadObjectGroup.h"
#include "cad/umVectorUndoRedoState.h"
#include "components/ComponentPreviews.h"
#include "components/KorvaneModelManager.h"
#include "components/cmGroupNode.h"
#include "components/cmObjectNode.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcClipboard.h"
#include "foundation/params/utParameter.h"
#include "foundation/params/utParameterList.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "geometry/GroupBoundaries.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourGroupList.h"
#include "geometry/kdContourTree.h"
#include "text/txtBlock.h"

namespace {

// Filters out contours without extent before they reach the pool, where they could neither be an
// outline nor add to one.
bool IsUsable(const kdContour* contour) { return contour && !contour->IsEmpty() && !contour->IsPoint(); }

bool HasClosedContour(const kdContourGroup& group)
{
    for (const kdContour* contour : group.GetContourList())
        if (contour && contour->IsClosed())
            return true;
    return false;
}

// The id goes on the group and on its contours because placement and Finish look the source up
// through either.
void StampGuid(kdContourGroup& group, const GUID& id)
{
    group.SetGuid(id);
    for (kdContour* contour : group.GetContourList())
        if (contour)
            contour->SetGuid(id);
}

// Whether the contour lies inside or across the outline, whose polygon is given.
bool InsideOrAcross(const kdContour& contour, const kdContourSampler& outline, double tolerance, double step)
{
    // The box test is cheap and spares most distant contours the polygon work below.
    if (!contour.GetBounds().overlaps(outline.GetBounds(), true, 0))
        return false;
    for (const kdSpan* span : contour.GetSpanList()) {
        const gePoint3& start = span->GetStart();
        const gePoint3& end = span->GetEnd();
        if (outline.IsInside({start.x, start.y}) || outline.IsInside({end.x, end.y}))
            return true;
    }
    // Reached when no span end lies inside, as with a long line that runs right through the
    // outline with both ends beyond it.
    const kdContourSampler polygon(&contour, tolerance, step);
    return polygon.IsValid() && polygon.Crosses(outline);
}

// The member of the group (depth first, members in order) whose collected contour runs as the
// contour does: as many spans, the same start and every span end within the tolerance, closed
// alike; a closed member running the other way is compared reversed.
kcCadObject* MatchMember(const kcCadObjectGroup& group, const kdContour& contour, double tolerance)
{
    const double tolerance2 = tolerance * tolerance;
    // Compares squared distances in x and y: at a tolerance of 0.01, a gap of 0.006 both ways
    // gives 0.000072, under 0.0001, and matches.
    auto near = [tolerance2](const gePoint3& a, const gePoint3& b) {
        const double dx = a.x - b.x, dy = a.y - b.y;
        return dx * dx + dy * dy < tolerance2;
    };
    for (kcCadObject* member : group.GetChildren()) {
        if (auto* inner = dynamic_cast<kcCadObjectGroup*>(member)) {
            if (kcCadObject* found = MatchMember(*inner, contour, tolerance))
                return found;
            continue;
        }
        kdContourGroup collected;
        // Must collect at the same five tolerances as AddObject does for the whole group, or
        // curves could break into different spans and no longer match.
        member->AppendContours(collected, tolerance * 5, nullptr);
        for (kdContour* candidate : collected.GetContourList()) {
            if (!candidate || candidate->GetSpanCount() != contour.GetSpanCount() ||
                candidate->IsClosed() != contour.IsClosed())
                continue;
            if (candidate->IsClosed() && candidate->IsClockwise() != contour.IsClockwise())
                candidate->Reverse();
            if (!near(candidate->StartPoint(), contour.StartPoint()))
                continue;
            bool same = true;
            auto a = candidate->GetSpanList().begin();
            auto b = contour.GetSpanList().begin();
            for (; same && a != candidate->GetSpanList().end() && b != contour.GetSpanList().end(); ++a, ++b)
                same = near((*a)->GetEnd(), (*b)->GetEnd());
            if (same)
                return member;
        }
    }
    return nullptr;
}

// A null object and one whose layer is not found both end on the active layer, so the result is
// null only when there is none.
kcCadLayer* LayerOf(KorvaneCadDoc& document, const kcCadObject* object)
{
    kcCadLayerManager& layers = document.GetLayers();
    kcCadLayer* layer = object ? layers.FindLayerById(object->GetLayerId()) : nullptr;
    return layer ? layer : layers.GetActiveLayer();
}

// The object onto the layer of like (else the active layer) with its creation record; false
// without a layer.
bool AddPlacedObject(KorvaneCadDoc& document, const kcCadObject* like, std::unique_ptr<kcCadObject> object)
{
    kcCadLayer* layer = LayerOf(document, like);
    // The pointer is kept because the undo state needs it after ownership has moved to the layer.
    kcCadObject* placed = object.get();
    if (!layer || !layer->AddObject(std::move(object), false))
        return false;
    document.AddUndoState(std::make_unique<umVectorCreateState>(kNestUndoName, placed));
    return true;
}

// Removes both forms that NestCopiesOf reads. Otherwise five placed copies that each still asked
// for 5 would count as 25 when nested again.
void DropCopies(kcCadObject& object)
{
    object.RemoveParameter(kNestCopiesParameter, utParameter::Int);
    object.RemoveParameter(kNestCopiesParameter, utParameter::String);
}

// The transformed clone of the part's outline as vectors on the layer (none: the active one).
bool AddOutlineAsVectors(const nestNestedPart& nested, const geMatrix3& matrix, int32_t sheet, kcCadObject* source,
                         KorvaneCadDoc& document)
{
    const kdContourGroup* outline = nested.Part->GetOutline();
    // One part may be placed many times, so the transform is applied to a clone and the part's
    // outline stays as it was nested.
    std::unique_ptr<kdContourGroup> group = outline ? outline->Clone() : nullptr;
    if (!group || !group->Transform2D(matrix))
        return false;
    kcCadLayer* layer = source ? document.GetLayers().FindLayerById(source->GetLayerId()) : nullptr;
    kcCadObjectList made(false);
    if (!document.AddContourGroup(std::move(group), false, true, kNestUndoName, false, &made, sheet,
                                  layer ? layer->GetId() : GUID{}))
        return false;
    if (source)
        for (kcCadObject* object : made) {
            // Copying the parameters brings the source's copy count along, so the count is dropped
            // afterwards.
            object->CopyParameters(source, true, true);
            DropCopies(*object);
        }
    return true;
}

} // namespace

// Reads the wanted number of copies from an integer parameter or, failing that, from a text one,
// and falls back to 1 for whatever cannot be used.
int NestCopiesOf(const kcCadObject* object)
{
    const utParameterList* list = object ? object->GetParameters() : nullptr;
    if (!list)
        return 1;
    long long copies = 1;
    if (const utParameter* value = list->Find(kNestCopiesParameter, utParameter::Int)) {
        copies = value->GetInt();
    } else if (const utParameter* text = list->Find(kNestCopiesParameter, utParameter::String)) {
        const std::string written = text->GetString();
        long long parsed = 0;
        const auto [end, error] = std::from_chars(written.data(), written.data() + written.size(), parsed);
        // The whole text must be a number: "12" gives 12, while "12x" stops early at the x and
        // leaves the count at 1.
        if (error == std::errc() && end == written.data() + written.size())
            copies = parsed;
    }
    // The wide type lets a count too big for an int be seen and refused: 0, -4 and 3000000000 all
    // give 1.
    return copies < 1 || copies > INT32_MAX ? 1 : static_cast<int>(copies);
}

// A step of 360 leaves the part in its one orientation. The negated comparison also catches a step
// that is not a number; usable steps below 1 are raised to 1, so 0.25 gives 1 and 90 stays 90.
double NestRotationStep(const nestPartOptions& options)
{
    if (!options.canRotate || !(options.rotationStep > 0) || !std::isfinite(options.rotationStep))
        return 360;
    return std::max(options.rotationStep, 1.0);
}

// -- the parts

uiNestingPartsBuilder::uiNestingPartsBuilder(KorvaneCadDoc& document, const nestPartOptions& options,
                                             utProgressBar* progress)
    : m_document(document), m_options(options), m_tolerance(document.GetUnitsTolerance()), m_progress(progress)
{
}

// Loose vectors become parts last, since any of them may belong with one that comes later in the
// list. On failure the pool is dropped, but parts already added stay in the caller's list.
bool uiNestingPartsBuilder::Build(const std::vector<kcCadObject*>& sources, nestJob::PartList& parts)
{
    m_pool.clear();
    for (kcCadObject* object : sources)
        if (object && !AddObject(*object, parts)) {
            m_pool.clear();
            return false;
        }
    PartsFromPool(parts);
    return true;
}

// Sorts one object by its type. False, which stops the whole build, can come only from a
// component; an object that yields no part is passed over with true.
bool uiNestingPartsBuilder::AddObject(kcCadObject& object, nestJob::PartList& parts)
{
    if (auto* preview = dynamic_cast<kcComponentPreview*>(&object))
        return AddComponent(object, *preview, parts);
    if (auto* vector = dynamic_cast<kcCadContour*>(&object)) {
        const kdContour* contour = vector->GetContour();
        if (!IsUsable(contour))
            return true;
        std::unique_ptr<kdContour> copy = contour->Clone();
        // The clone bears the object's id, by which the placement finds the object to copy.
        copy->SetGuid(object.GetId());
        m_pool.push_back(std::move(copy));
        return true;
    }
    if (auto* text = dynamic_cast<txtBlock*>(&object)) {
        kdContourGroupList lines;
        text->AppendOutlineGroups(lines);
        // One open contour anywhere in the text sends the entire text to the pool, where its
        // strokes are treated as loose vectors.
        bool open = false;
        for (const kdContourGroup* line : lines.GetGroups())
            for (const kdContour* contour : line->GetContourList())
                open = open || (contour && !contour->IsClosed());
        if (open) {
            for (const kdContourGroup* line : lines.GetGroups())
                for (const kdContour* contour : line->GetContourList())
                    if (IsUsable(contour)) {
                        std::unique_ptr<kdContour> copy = contour->Clone();
                        copy->SetGuid(object.GetId());
                        m_pool.push_back(std::move(copy));
                    }
            return true;
        }
        for (std::unique_ptr<kdContourGroup>& line : lines.RemoveAll()) {
            if (!line || line->IsEmpty())
                continue;
            // A line that does not own its contours is cloned, because the part will outlive the
            // text's list of lines.
            if (!line->OwnsContours())
                line = line->Clone();
            StampGuid(*line, object.GetId());
            // Kind 1 has the text placed as vectors, and the subpart flag keeps the holes of its
            // letters.
            PartsFromGroup(std::move(line), 1, &object, true, true, parts);
        }
        return true;
    }
    if (auto* group = dynamic_cast<kcCadObjectGroup*>(&object)) {
        auto contours = std::make_unique<kdContourGroup>();
        group->AppendContours(*contours, m_tolerance * 5, nullptr);
        if (contours->IsEmpty())
            return true;
        StampGuid(*contours, object.GetId());
        // An imported group is kept as one piece under a single boundary, while another group may
        // be split into its separate outlines.
        if (object.GetBoolParameter("_importedGroup", false, false))
            PartsFromGroup(std::move(contours), 5, &object, false, false, parts);
        else
            PartsFromGroup(std::move(contours), 0, &object, true, false, parts);
        return true;
    }
    return true; // not nested
}

bool uiNestingPartsBuilder::AddComponent(kcCadObject& object, kcComponentPreview& preview, nestJob::PartList& parts)
{
    cmObjectNode* component = preview.GetComponent();
    KorvaneModelManager* models = m_document.GetModelManager();
    rlfDrawableRelief* relief = models ? models->GetWorkingRelief() : nullptr;
    // Without a component or a working relief there is no pixel size to trace the outline at, and
    // the build fails.
    if (!component || !relief)
        return false;
    std::unique_ptr<kdContourGroup> outline = component->CreateOutline(relief->GetPixelSize(), m_progress);
    if (!outline)
        return false;
    std::unique_ptr<kdContour> boundary = BoundaryContourOfGroup(outline.get(), true);
    if (!boundary)
        return true; // nothing to nest it by: it stays where it is
    boundary->SetGuid(object.GetId());
    auto group = std::make_unique<kdContourGroup>();
    group->SetGuid(object.GetId());
    group->AddContour(std::move(boundary));
    // The part holds just the boundary; kind 4 makes the placement paste the component itself
    // rather than draw this contour.
    auto part = std::make_unique<nestPartData>(std::move(group), 4, 1, 1, false, 0);
    if (!part->GetOutline())
        return true;
    Finish(*part, &object, nullptr, parts);
    parts.push_back(std::move(part));
    return true;
}

// Makes one part of the group, or one for each top-level outline when split is set. A subpart is
// placed from its own contours, so it keeps its inner ones and remembers its source. False means
// that some piece gave no part, which AddObject does not treat as an error.
bool uiNestingPartsBuilder::PartsFromGroup(std::unique_ptr<kdContourGroup> group, int kind, kcCadObject* source,
                                           bool split, bool subPart, nestJob::PartList& parts)
{
    // Open contours alone enclose no area to nest by, so at least one closed contour is required.
    if (!group || group->IsEmpty() || !HasClosedContour(*group))
        return false;
    if (split && group->GetCount() > 1) {
        kdContourTreeOptions options;
        options.doNotOrient = true;
        options.nestCrossingOuterContours = true;
        kdContourTree tree(group.get(), options, group->FirstContour()->GetTolerance() * 10, nullptr);
        if (!tree.HasFailed())
            tree.BoxCrossingOutlines(); // an outline crossed by a contour it holds is nested by their box
        // A group holding a ring and a separate square has two top-level outlines and gives two
        // parts: the ring with its hole, and the square. A failed tree leaves the group whole.
        if (!tree.HasFailed() && tree.GetTopLevelCount() >= 2) {
            bool made = true;
            for (kdContourTreeNode* outer = tree.GetRoot()->GetFirstChild(); outer; outer = outer->GetNextSibling()) {
                auto piece = std::make_unique<kdContourGroup>();
                piece->SetGuid(group->GetGuid());
                // Clones are taken because the tree still refers to the contours of the group.
                piece->AddContour(outer->GetContour()->Clone());
                for (kdContourTreeNode* inner = outer->GetFirstChild(); inner; inner = inner->GetNextSibling())
                    piece->AddContour(inner->GetContour()->Clone());
                // The call stands before the && so that the remaining pieces are still tried after
                // one has failed. Kind 0 becomes 3, as a piece can no longer be placed by copying
                // the whole object.
                made = PartsFromGroup(std::move(piece), kind == 0 ? 3 : kind, source, false, true, parts) && made;
            }
            return made;
        }
        // Dropping the inner contours loses nothing for a whole object, whose placement clones the
        // object itself; a subpart is drawn from these contours and must keep them.
        if (!tree.HasFailed() && !subPart)
            tree.KeepTopLevelOnly(); // the nesting shape is the outer outline alone
    }
    if (kind == 5) {
        // A single contour already serves as its own outline, so a boundary is made only for two
        // or more.
        if (group->GetCount() > 1) {
            std::unique_ptr<kdContour> boundary = BoundaryContourOfGroup(group.get(), true);
            if (!boundary)
                return false; // no outline to nest the piece by: it stays where it is
            // The ids move to the new contour and group, because the placement of kind 0 finds the
            // object by its first contour's id.
            boundary->SetGuid(group->FirstContour()->GetGuid());
            const GUID id = group->GetGuid();
            group = std::make_unique<kdContourGroup>();
            group->SetGuid(id);
            group->AddContour(std::move(boundary));
        }
        // Once it has one outline, an imported group is placed like any whole object.
        kind = 0;
    }
    auto part = std::make_unique<nestPartData>(std::move(group), kind, 1, 1, subPart, 0);
    if (!part->GetOutline())
        return false;
    // Kinds 1 and 3 look their text or group up by this id when they are placed.
    if (subPart && source)
        part->SourceGuid = source->GetId();
    Finish(*part, source, part->GetOutline(), parts);
    parts.push_back(std::move(part));
    return true;
}

// Applies the rotation and mirror options, then the copy count of the source. If no source is
// given it is sought by the group's id and then by its first contour's; if none is found, the part
// keeps the quantity it was built with.
void uiNestingPartsBuilder::Finish(nestPartData& part, kcCadObject* source, const kdContourGroup* group,
                                   nestJob::PartList&)
{
    part.RotationStep = NestRotationStep(m_options);
    part.MirrorAllowed = m_options.canMirror ? 1 : 0;
    if (!source && group) {
        kcCadLayerManager& layers = m_document.GetLayers();
        source = layers.FindObjectDeep(group->GetGuid());
        if (!source && group->FirstContour())
            source = layers.FindObjectDeep(group->FirstContour()->GetGuid());
    }
    if (source) {
        part.Quantity = NestCopiesOf(source);
        part.MaximumQuantity = part.Quantity;
    }
}

// Repeatedly takes the largest closed contour out of the pool as an outline and gathers what lies
// in or across it into the same part. Without a usable material size no part is made, yet the
// result is still true.
bool uiNestingPartsBuilder::PartsFromPool(nestJob::PartList& parts)
{
    std::vector<std::unique_ptr<kdContour>> pool = std::move(m_pool);
    m_pool.clear();
    if (pool.empty())
        return true;
    geBox2 material;
    if (!m_document.GetMaterialExtents(material) || material.isUnset())
        return true;
    const double side = std::min(material.width(), material.height());
    if (!(side > 0.00001))
        return true;
    // The sampling step follows the shorter side of the material: 600 by 400 gives a step of 4.
    const double containment = side * 0.01;
    while (!pool.empty()) {
        auto largest = pool.end();
        double largestArea = -1;
        for (auto it = pool.begin(); it != pool.end(); ++it)
            if ((*it)->IsClosed() && std::fabs((*it)->GetArea()) > largestArea) {
                // The sign of the area depends on the contour's direction, so sizes are compared
                // without it.
                largestArea = std::fabs((*it)->GetArea());
                largest = it;
            }
        // With no closed contour left, the first open one is taken and dropped below. Each turn
        // removes at least one contour, so the loop ends, and open vectors that met no outline go
        // without a part.
        if (largest == pool.end())
            largest = pool.begin();
        // Moved out before the erase, which ends the iterator; the outline is then no longer in
        // the pool to be tested against itself.
        std::unique_ptr<kdContour> outline = std::move(*largest);
        pool.erase(largest);
        if (!outline->IsClosed())
            continue;
        const double tolerance = outline->GetTolerance() * 10;
        const kdContourSampler polygon(outline.get(), tolerance, containment);
        std::vector<std::unique_ptr<kdContour>> companions;
        if (polygon.IsValid()) {
            for (auto it = pool.begin(); it != pool.end();) {
                if (InsideOrAcross(**it, polygon, tolerance, containment)) {
                    // A companion leaves the pool for good, so a smaller closed shape inside this
                    // outline does not become a part of its own.
                    companions.push_back(std::move(*it));
                    it = pool.erase(it);
                } else {
                    ++it;
                }
            }
        }
        // Read now because the outline is moved into the part below.
        const GUID outlineId = outline->GetGuid();
        std::unique_ptr<nestPartData> part;
        if (companions.empty()) {
            part = std::make_unique<nestPartData>(std::move(outline), 1, 1, 0);
        } else {
            auto group = std::make_unique<kdContourGroup>();
            group->AddContour(std::move(outline));
            for (std::unique_ptr<kdContour>& companion : companions)
                group->AddContour(std::move(companion));
            // Kind 2 has each contour's own object copied when the part is placed, so the vectors
            // keep their separate attributes.
            part = std::make_unique<nestPartData>(std::move(group), 2, 1, 1, false, 0);
        }
        if (!part->GetOutline())
            return false;
        // The number of copies comes from the outline's object; counts set on the companions are
        // not consulted.
        Finish(*part, m_document.GetLayers().FindObjectDeep(outlineId), nullptr, parts);
        parts.push_back(std::move(part));
    }
    return true;
}

// -- placement

bool AddNestedObjectCopyToDocument(const GUID& source, const nestNestedPart& nested, bool multiSheet,
                                   const geMatrix3& sheetTransform, KorvaneCadDoc& document)
{
    kcCadObject* original = document.GetLayers().FindObjectById(source);
    if (!original) {
        ShowMessage("AddNestedObjectCopyToDocument - failed to find object");
        return false;
    }
    std::unique_ptr<kcCadObject> copy = original->Clone();
    if (!copy) {
        ShowMessage("AddNestedObjectCopyToDocument - failed to copy original object");
        return false;
    }
    DropCopies(*copy);
    // The original keeps its id, by which further placements of the same part find it, so the copy
    // needs another.
    copy->CreateNewId();
    copy->SetSheetIndex(multiSheet ? nested.Sheet : 0);
    // The part's place on its sheet comes first and the sheet's own transform second, the same
    // order as the combined matrix in PlaceNestedPart.
    copy->Transform(nested.Transform);
    copy->Transform(sheetTransform);
    return AddPlacedObject(document, original, std::move(copy));
}

namespace {

// The clipboard of the process swapped for a private one while a preview is copied and pasted, so
// that what the user put on the clipboard stays there.
class PrivateClipboard {
public:
    PrivateClipboard() : m_saved(InstallClipboard(&m_clipboard)) {}
    ~PrivateClipboard() { InstallClipboard(m_saved); }
    // A copied guard would put the saved clipboard back a second time, perhaps over one installed
    // since.
    PrivateClipboard(const PrivateClipboard&) = delete;
    PrivateClipboard& operator=(const PrivateClipboard&) = delete;

private:
    // Declared before m_saved so that it is constructed by the time m_saved's initialiser installs
    // it.
    kcMemoryClipboard m_clipboard;
    kcIClipboard* m_saved;
};

// Copies a component by selecting its preview, copying and pasting, so the document's selection is
// used up: it is empty again after a paste, whether that worked or not.
bool PlaceComponent(const nestNestedPart& nested, int32_t sheet, const geMatrix3& matrix, KorvaneCadDoc& document,
                    std::vector<kcCadObject*>* components)
{
    kcCadObject* source = document.GetLayers().FindObjectById(nested.Part->SourceGuid);
    if (!source)
        return false;
    kcSelectionList& selection = document.GetSelection();
    document.ClearSelection();
    selection.Add(source, true, true);
    bool pasted = false;
    {
        // The inner block hands the user's clipboard back as soon as the paste is done.
        const PrivateClipboard clipboard;
        pasted = document.CopySelection() && document.DoEditPaste(true, false);
    }
    // If the source still heads the selection, the paste brought nothing new, and going on would
    // move the original.
    if (!pasted || selection.IsEmpty() || selection.GetHead() == source) {
        document.ClearSelection();
        return false;
    }
    selection.TransformAll(matrix);
    document.AddUndoState(std::make_unique<umVectorTransformState>(kNestUndoName, &selection, matrix));
    kcCadObject* copy = selection.GetHead();
    DropCopies(*copy);
    // Marks the copy with its sheet for GroupNestedComponents, which reads the mark and removes
    // it.
    copy->SetIntParameter(kNestSheetParameter, sheet);
    if (components)
        components->push_back(copy);
    document.ClearSelection();
    return true;
}

} // namespace

void GroupNestedComponents(KorvaneCadDoc& document, const std::vector<kcCadObject*>& components, int sheetsUsed)
{
    KorvaneModelManager* models = document.GetModelManager();
    // Counting starts at 0, the sheet given to parts that are placed without multiple sheets.
    for (int sheet = 0; sheet <= sheetsUsed; ++sheet) {
        std::vector<kcCadObject*> onSheet;
        for (kcCadObject* preview : components)
            if (preview->HasParameter(kNestSheetParameter, utParameter::Int) &&
                preview->GetIntParameter(kNestSheetParameter, -1, false) == sheet) {
                // The mark is temporary and goes even when no group follows, as when a single
                // sheet was used.
                preview->RemoveParameter(kNestSheetParameter, utParameter::Int);
                onSheet.push_back(preview);
            }
        if (sheetsUsed == 1 || onSheet.empty() || !models)
            continue;
        document.ClearSelection();
        // The model manager groups what is selected, so the selection is first reduced to this
        // sheet's previews.
        for (kcCadObject* preview : onSheet)
            document.GetSelection().Add(preview, true, false);
        cmGroupNode* group = models->GroupSelectedComponents(kNestGroupUndoName, false);
        document.ClearSelection();
        if (!group)
            continue;
        group->SetName(FormatTextInt(LoadStringId(kNestGroupNameText), sheet));
        // Groups of sheets after the first start hidden, so sheet 2 does not show together with
        // sheet 1.
        if (sheet > 1)
            group->SetVisible(false);
    }
}

// Chooses the way back into the document by the source kind the builder stored. A failure part way
// through does not remove what was already placed; undoing that is left to the caller.
bool PlaceNestedPart(const nestNestedPart& nested, bool multiSheet, const geMatrix3& sheetTransform,
                     KorvaneCadDoc& document, std::vector<kcCadObject*>* components)
{
    const nestPartData* part = nested.Part;
    const kdContourGroup* outline = part ? part->GetOutline() : nullptr;
    if (!outline || outline->IsEmpty())
        return false;
    const int32_t sheet = multiSheet ? nested.Sheet : 0;
    const geMatrix3 matrix = sheetTransform * nested.Transform;
    kcCadLayerManager& layers = document.GetLayers();
    switch (part->SourceKind) {
    case 0:
        // AddObject stamped the object's id on the contours, so the first one leads back to the
        // object to clone.
        return AddNestedObjectCopyToDocument(outline->FirstContour()->GetGuid(), nested, multiSheet, sheetTransform,
                                             document);
    case 4: return PlaceComponent(nested, sheet, matrix, document, components);
    case 1: return AddOutlineAsVectors(nested, matrix, sheet, layers.FindObjectDeep(part->SourceGuid), document);
    case 3: {
        auto* group = dynamic_cast<kcCadObjectGroup*>(layers.FindObjectDeep(part->SourceGuid));
        // If the group is gone or is no longer a group, the piece is still placed, as plain
        // vectors on the active layer without copied parameters.
        if (!group)
            return AddOutlineAsVectors(nested, matrix, sheet, nullptr, document);
        const double tolerance = document.GetUnitsTolerance();
        for (const kdContour* contour : outline->GetContourList()) {
            // The piece's contours bear the group's id, so the member that drew each one is found
            // by shape, before the clone is transformed. Without a match the vector goes to the
            // active layer with no parameters.
            kcCadObject* member = MatchMember(*group, *contour, tolerance);
            std::unique_ptr<kdContour> copy = contour->Clone();
            if (!copy->Transform2D(matrix))
                return false;
            auto vector = std::make_unique<kcCadContour>(std::move(copy));
            if (member) {
                vector->CopyParameters(member, true, true);
                DropCopies(*vector);
            }
            vector->SetSheetIndex(sheet);
            if (!AddPlacedObject(document, member, std::move(vector)))
                return false;
        }
        return true;
    }
    default: {
        bool all = true;
        // Serves kind 2, where each contour names its own object. The call stands before the && so
        // that one missing object does not keep the others from being placed.
        for (const kdContour* contour : outline->GetContourList())
            all =
                AddNestedObjectCopyToDocument(contour->GetGuid(), nested, multiSheet, sheetTransform, document) && all;
        return all;
    }
    }
}
