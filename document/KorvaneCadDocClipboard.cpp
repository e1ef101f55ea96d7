// The job document's copy, cut, paste and delete, through the program's own clipboard format,
// and the bitmap objects that pictures become.
//
// The block on the clipboard: int32 2, a has-components byte, a millimetre byte, the objects as
// one kcCadObjectList record, then (with the flag) the model manager's copy form of their
// components. A paste reads all of it before the drawing changes, so a damaged or foreign block
// pastes nothing.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "cad/kcCadBitmap.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadToolpathPreview.h"
#include "cad/umVectorUndoRedoState.h"
#include "components/ComponentPreviews.h"
#include "components/KorvaneModelManager.h"
#include "components/cmComponentUndoStates.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "document/kcClipboard.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/geUnits.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/text/utMessages.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "tools/mcMaterialBlock.h"

namespace {

// The transform kind of a scaling, which pictures and vectors accept alike.
constexpr uint32_t kScalingKind = 0x04;
// The pause before the clipboard is asked a second time.
constexpr int kClipboardRetryMilliseconds = 500;
// From this many pixels a picture's reduction to its palette shows a progress window.
constexpr uint64_t kPicturePixelsWithProgress = uint64_t(1) << 22;

// The clipboard's block read where it lies, without a copy. It keeps the block's start and size
// itself: reached through the vector, each of the many small reads loaded them again.
class BorrowedStream : public ArchiveStream {
public:
    explicit BorrowedStream(const std::vector<uint8_t>& bytes) : m_data(bytes.data()), m_size(bytes.size()) {}
    size_t Read(void* data, size_t size) override
    {
        const size_t n = std::min(size, m_size - m_pos);
        if (n > 0)
            std::memcpy(data, m_data + m_pos, n);
        m_pos += n;
        return n;
    }
    void Write(const void*, size_t) override
    {
        throw ArchiveError(ArchiveError::WriteFailed, "the clipboard block is read only");
    }
    std::optional<size_t> Remaining() const override { return m_size - m_pos; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

bool IsBusy() { return GetWorkingCount() > 0; }

// Objects that will not enter the drawing: a preview among them stands for a component that is
// not theirs, so it is unlinked before it goes.
void Discard(std::unique_ptr<kcCadObjectList> objects)
{
    if (!objects)
        return;
    for (kcCadObject* object : *objects)
        if (kcComponentPreview* preview = kcIsComponentPreview(object) ? kcGetComponentPreview(object) : nullptr)
            preview->ClearComponentId();
    objects->SetOwnsObjects(true);
}

// Takes the objects off their layers and deletes them; a component preview leaves its component
// in the job. An object its layer does not hold is kept.
void DestroyObjects(kcCadLayerManager& layers, const std::vector<kcCadObject*>& objects)
{
    for (std::unique_ptr<kcCadObject>& removed : layers.RemoveObjects(objects))
        if (kcComponentPreview* preview =
                kcIsComponentPreview(removed.get()) ? kcGetComponentPreview(removed.get()) : nullptr)
            preview->ClearComponentId();
}

} // namespace

// -- The clipboard.

uint16_t KorvaneCadDoc::GetClipboardFormat()
{
    static uint16_t format = 0;
    static const kcIClipboard* registeredWith = nullptr;
    kcIClipboard& clipboard = GetClipboard();
    if (format == 0 || registeredWith != &clipboard) {
        format = clipboard.RegisterFormat(ClipboardFormatName);
        registeredWith = &clipboard;
    }
    return format;
}

bool KorvaneCadDoc::IsScriptOnClipboard()
{
    const std::string text = GetClipboard().PeekText();
    return text.compare(0, std::strlen(ScriptMarker), ScriptMarker) == 0;
}

bool KorvaneCadDoc::IsClipboardPasteAvailable()
{
    const kcIClipboard& clipboard = GetClipboard();
    return clipboard.IsFormatAvailable(GetClipboardFormat()) || clipboard.IsFormatAvailable(kClipboardFormatDib) ||
           IsScriptOnClipboard();
}

bool KorvaneCadDoc::CopyToClipboard(const kcCadObjectList* objects)
{
    if (!objects || objects->IsEmpty() || !GetCadView())
        return false;
    MemoryArchiveStream stream;
    try {
        Archive ar(stream, Archive::Store);
        const bool withComponents = m_modelManager && kcListHasComponentPreview(*objects);
        ar << ClipboardVersion << uint8_t(withComponents ? 1 : 0) << uint8_t(IsMetric() ? 1 : 0);
        ar.WriteObject(objects);
        if (withComponents)
            m_modelManager->WriteComponentDataToArchive(ar,
                                                        std::vector<kcCadObject*>(objects->begin(), objects->end()));
    } catch (...) {
        return false;
    }
    kcIClipboard& clipboard = GetClipboard();
    const uint16_t format = GetClipboardFormat();
    if (!clipboard.Open())
        return false;
    clipboard.Empty();
    std::vector<uint8_t> block = stream.Bytes();
    const bool taken = format != 0 && clipboard.SetData(format, std::move(block));
    clipboard.Close();
    if (!taken) {
        ShowMessageId(TextClipboardRefused, MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

bool KorvaneCadDoc::CopySelection()
{
    if (m_selection.IsEmpty() || !GetCadView())
        return false;
    kcCadObjectList objects(false);
    for (kcCadObject* object : m_selection)
        if (!object->IsKindOf(CALVORA_CLASS(kcCadToolpathOutline)))
            objects.AddTail(object);
    return !objects.IsEmpty() && CopyToClipboard(&objects);
}

bool KorvaneCadDoc::CopyObject(kcCadObject* object)
{
    if (!object)
        return false;
    kcCadObjectList objects(false);
    objects.AddTail(object);
    return CopyToClipboard(&objects);
}

bool KorvaneCadDoc::DoEditPaste(bool ownLayers, bool showLayer)
{
    kcIClipboard& clipboard = GetClipboard();
    const uint16_t format = GetClipboardFormat();
    if (IsScriptOnClipboard() && !clipboard.IsFormatAvailable(format))
        return false;
    if (!GetCadView())
        return false;
    if (!clipboard.Open()) {
        clipboard.Wait(kClipboardRetryMilliseconds);
        if (!clipboard.Open()) {
            ShowMessageId(TextClipboardBusy, MB_OK | MB_ICONWARNING);
            return false;
        }
    }
    // A picture wins over the program's own data.
    if (const std::vector<uint8_t>* dib = clipboard.GetData(kClipboardFormatDib)) {
        auto image = std::make_unique<KorvaneImage>();
        if (image->DecodeDib(dib->data(), dib->size())) {
            if (kcCadBitmap* bitmap = AddBitmapObject(std::move(image), ClipboardBitmapName)) {
                ClearSelection();
                AddToSelection(bitmap);
                InvalidateCadView(true);
                clipboard.Close();
                return true;
            }
        }
    }
    const std::vector<uint8_t>* block = format != 0 ? clipboard.GetData(format) : nullptr;
    const bool pasted = block && PasteOwnFormat(*block, ownLayers, showLayer);
    clipboard.Close();
    return pasted;
}

bool KorvaneCadDoc::PasteOwnFormat(const std::vector<uint8_t>& block, bool ownLayers, bool showLayer)
{
    std::unique_ptr<kcCadObjectList> objects;
    std::vector<kcCadObject*> listed;
    std::vector<cmObjectNode*> nodes, masters;
    bool dataMetric = IsMetric();
    try {
        BorrowedStream stream(block);
        Archive ar(stream, Archive::Load);
        int32_t version = 0;
        ar >> version;
        if (version != ClipboardVersion)
            throw SerializeError("KorvaneCadDoc::DoEditPaste - wrong version");
        uint8_t hasComponents = 0, metric = 0;
        ar >> hasComponents >> metric;
        dataMetric = metric != 0;
        objects.reset(ar.ReadObjectAs<kcCadObjectList>());
        if (!objects)
            return false;
        objects->SetOwnsObjects(true);
        listed.assign(objects->begin(), objects->end());
        if (hasComponents == 1 && m_modelManager)
            m_modelManager->ReadComponentDataFromArchive(ar, listed, false, nodes, masters);
    } catch (const std::exception&) {
        // The reader adds nothing to the tree before its whole record is read.
        Discard(std::move(objects));
        return false;
    }
    return PasteListed(std::move(objects), listed, nodes, dataMetric, ownLayers, showLayer);
}

bool KorvaneCadDoc::PasteObjects(std::unique_ptr<kcCadObjectList> objects, const std::vector<cmObjectNode*>& nodes,
                                 bool dataMetric, bool ownLayers, bool showLayer)
{
    if (!objects)
        return false;
    const std::vector<kcCadObject*> listed(objects->begin(), objects->end());
    return PasteListed(std::move(objects), listed, nodes, dataMetric, ownLayers, showLayer);
}

bool KorvaneCadDoc::PasteListed(std::unique_ptr<kcCadObjectList> objects, const std::vector<kcCadObject*>& listed,
                                const std::vector<cmObjectNode*>& nodes, bool dataMetric, bool ownLayers,
                                bool showLayer)
{
    if (!objects)
        return false;
    std::vector<GUID> componentIds;
    for (cmObjectNode* node : nodes)
        componentIds.push_back(node->GetId());
    // One pass over the objects, which lie all over memory: each is looked at for the preview
    // check, takes its new GUID (a preview's component takes it as its preview's) and is named
    // for the record, in the order pasted.
    std::vector<kcCadObject*> pasted, strays, previews;
    std::vector<GUID> ids;
    pasted.reserve(listed.size());
    ids.reserve(listed.size());
    for (kcCadObject* object : listed) {
        if (kcIsComponentPreview(object)) {
            // A preview whose component did not come with it would stand for a component of this
            // job that another preview already shows.
            kcComponentPreview* preview = kcGetComponentPreview(object);
            if (preview &&
                std::find(componentIds.begin(), componentIds.end(), preview->GetComponentId()) == componentIds.end()) {
                preview->ClearComponentId();
                strays.push_back(object);
                continue;
            }
            previews.push_back(object);
        }
        object->CreateNewId();
        ids.push_back(object->GetId());
        pasted.push_back(object);
    }
    for (kcCadObject* stray : strays)
        objects->TakeAt(objects->Find(stray)).reset();
    if (pasted.empty() && componentIds.empty())
        return false;

    if (!pasted.empty())
        ClearSelection();
    // A component that came without its preview would otherwise name the preview of the
    // component it was copied from.
    for (cmObjectNode* node : nodes) {
        const GUID previewId = node->GetPreviewId();
        const bool own = std::any_of(previews.begin(), previews.end(),
                                     [&](const kcCadObject* object) { return object->GetId() == previewId; });
        if (!own)
            node->SetPreviewId(GUID::Null());
    }
    if (dataMetric != IsMetric()) {
        const double factor = dataMetric ? kInchesPerMillimetreExact : kMillimetresPerInch;
        const geMatrix3 scaling = geMatrix3::scaling(gePoint2(factor, factor));
        for (kcCadObject* object : pasted)
            if (!kcIsComponentPreview(object) && object->CanTransform(kScalingKind))
                object->Transform(scaling);
    }
    // Shown only now, so that a paste that fails leaves the layer as it was.
    if (showLayer)
        if (kcCadLayer* active = m_layers.GetActiveLayer(); active && !active->IsVisible())
            m_layers.ShowLayer(active);
    // The record joins the history once the objects are placed.
    std::unique_ptr<umUndoRedoState> record;
    if (!componentIds.empty())
        record = std::make_unique<umComponentPaste>(UndoPasteComponents, std::move(ids), componentIds);
    else
        record = std::make_unique<umVectorCreateState>(UndoPaste, std::move(ids));
    if (!pasted.empty() && !m_layers.AddObjects(objects.get(), ownLayers, false)) {
        record.reset();
        Discard(std::move(objects));
        for (const GUID& id : componentIds)
            m_modelManager->RemoveNode(id).reset();
        return false;
    }
    AddUndoState(std::move(record));
    {
        // Each selected preview would tint the composite anew: with components, the tint waits
        // for the one rebuild below, which colours the final selection.
        std::optional<cmCompositeUpdateLock> lock;
        if (!componentIds.empty())
            lock.emplace(m_modelManager.get(), true, true);
        for (kcCadObject* object : pasted)
            AddToSelection(object);

        InvalidateCadView(true);
        if (!componentIds.empty()) {
            m_modelManager->UpdateBounds();
            m_modelManager->UpdateCompositeModelForAdded(componentIds, true, true);
        }
    }
    GetAppShell().RefreshSelectionStatus();
    return true;
}

// -- Deletion.

geBox2 KorvaneCadDoc::DestroySelectedObjects(int undoName, bool notifyEach)
{
    AddUndoState(std::make_unique<umVectorDeleteState>(undoName, &m_selection));
    geBox2 box;
    // Out of the selection one by one, then out of the layers together: a layer giving up many
    // objects is walked once, where a search for each made a large deletion quadratic.
    std::vector<kcCadObject*> doomed;
    doomed.reserve(m_selection.GetCount());
    while (kcCadObject* object = m_selection.GetHead()) {
        m_selection.Remove(object, !notifyEach);
        box.extend(object->GetExtents());
        doomed.push_back(object);
    }
    if (!notifyEach)
        m_selection.NotifyChanged();
    DestroyObjects(m_layers, doomed);
    return box;
}

void KorvaneCadDoc::DeleteSelection(geBox2* box)
{
    if (box)
        box->reset();
    if (m_selection.IsEmpty() || !GetCadView())
        return;
    const geBox2 extents = m_selection.GetExtents();
    DestroySelectedObjects(UndoDeleteSelection, true);
    if (box)
        *box = extents;
}

void KorvaneCadDoc::DeleteSelectionWithComponents(bool withComponents)
{
    if (m_selection.IsEmpty() || !GetCadView())
        return;
    utWorkingFlag busy;
    AddUndoState(std::make_unique<umBatchUndoRedoState>(UndoDelete, true));
    if (withComponents && m_modelManager && kcCountComponentPreviews(m_selection) > 0) {
        std::vector<GUID> ids;
        for (kcCadObject* object : m_selection)
            if (kcComponentPreview* preview = kcIsComponentPreview(object) ? kcGetComponentPreview(object) : nullptr)
                if (!preview->GetComponentId().IsNull())
                    ids.push_back(preview->GetComponentId());
        if (!ids.empty())
            m_modelManager->DeleteComponentsWithIds(ids, true);
    }
    geBox2 box;
    if (!m_selection.IsEmpty())
        box = DestroySelectedObjects(UndoDelete, true);
    AddUndoState(std::make_unique<umBatchUndoRedoState>(UndoDelete, false));
    if (!box.isUnset())
        if (kcICadView* view = GetCadView())
            view->InvalidateBox(&box, 2);
    GetAppShell().RefreshSelectionStatus();
}

// -- Bitmap objects.

kcCadBitmap* KorvaneCadDoc::AddBitmapObject(std::unique_ptr<KorvaneImage> image, const std::string& name)
{
    if (!image || !image->IsValid())
        return nullptr;
    kcCadLayer* layer = m_layers.GetBitmapLayer();
    if (!layer)
        return nullptr;
    if (!layer->IsVisible())
        m_layers.ShowLayer(layer);
    const double pixel = (IsMetric() ? kMillimetresPerInch : 1.0) / image->GetDpi();
    double width = image->GetWidth() * pixel, height = image->GetHeight() * pixel;
    // Without a material size the picture keeps its size, its lower-left corner at the origin.
    gePoint2 corner(0.0, 0.0);
    const mcMaterialBlock* block = GetJobMaterialBlock();
    const double blockWidth = block ? block->GetWidth() : 0.0, blockHeight = block ? block->GetHeight() : 0.0;
    if (blockWidth > 0.0 && blockHeight > 0.0) {
        double scale = 1.0;
        if (width > blockWidth)
            scale = std::min(scale, blockWidth / width);
        if (height > blockHeight)
            scale = std::min(scale, blockHeight / height);
        width *= scale;
        height *= scale;
        const geBox3& box = block->GetBox();
        corner = gePoint2((box.min.x + box.max.x - width) / 2.0, (box.min.y + box.max.y - height) / 2.0);
    }
    auto bitmap = std::make_unique<kcCadBitmap>(std::move(image), corner, width, height, name);
    kcCadBitmap* placed = bitmap.get();
    if (placed->GetPixelWidth() == 0 || !layer->AddObject(std::move(bitmap), true))
        return nullptr;
    // Through the document, so that the job counts as changed.
    AddUndoState(std::make_unique<umVectorCreateState>(UndoAddBitmap, placed));
    return placed;
}

bool KorvaneCadDoc::AddBitmapFromFile(const std::string& path, bool select, const gePoint2& centre)
{
    if (path.empty())
        return false;
    if (!PictureFitsMemory(path))
        return false;
    auto image = std::make_unique<KorvaneImage>();
    if (!image->ReadFile(path)) {
        ShowMessageId(TextImageNotLoaded, MB_OK | MB_ICONWARNING);
        return false;
    }
    // A large colour picture takes a while to reduce to its palette: a progress window shows it
    // and may cancel, leaving the job as it was.
    if (uint64_t(image->GetWidth()) * uint64_t(image->GetHeight()) >= kPicturePixelsWithProgress) {
        std::unique_ptr<utProgressWindow> progress = CreateProgressWindow(" ", true, false, 0);
        if (!kcCadBitmap::PrepareImage(*image, progress.get()))
            return false;
    }
    kcCadBitmap* bitmap = AddBitmapObject(std::move(image), path);
    if (!bitmap)
        return false;
    if (!centre.isUnset()) {
        const geBox2& box = bitmap->GetExtents();
        if (!box.isUnset())
            bitmap->Transform(geMatrix3::translation(
                gePoint2(centre.x - (box.min.x + box.max.x) / 2.0, centre.y - (box.min.y + box.max.y) / 2.0)));
    }
    if (select) {
        ClearSelection();
        AddToSelection(bitmap);
    }
    InvalidateCadView(true);
    return true;
}

// -- The commands.

void KorvaneCadDoc::OnEditCopy()
{
    if (!IsBusy())
        CopySelection();
}

void KorvaneCadDoc::OnEditCut()
{
    if (IsBusy() || IsSculpting() || m_selection.IsEmpty() || !GetCadView())
        return;
    if (!CopySelection())
        return;
    AddUndoState(std::make_unique<umBatchUndoRedoState>(UndoCut, true));
    DeleteSelectionWithComponents(true);
    AddUndoState(std::make_unique<umBatchUndoRedoState>(UndoCut, false));
}

void KorvaneCadDoc::OnEditPaste()
{
    if (IsBusy())
        return;
    if (DoEditPaste(IsKeyDown(kKeyShift), true)) {
        InvalidateCadView(true);
        GetAppShell().RefreshSelectionStatus();
    }
}

void KorvaneCadDoc::OnEditDelete()
{
    if (!IsBusy() && !IsSculpting())
        DeleteSelectionWithComponents(true);
}
