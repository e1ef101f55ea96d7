// The paste of the program's own clipboard format: the first byte chooses the paste's flags (bit 0
// own layers, bit 1 show the layer), the rest is the block on the clipboard. A job of two
// squares and two components takes it. A paste must give all or nothing: nothing changed when
// it fails; when it succeeds one undo step that takes away exactly what came, each preview
// showing a component of its own and each component shown once.
#include <cstdint>
#include <map>
#include <vector>

#include "components/ComponentClasses.h"
#include "components/ComponentPreviews.h"
#include "document/DocumentClasses.h"
#include "document/tests/ClipboardJob.h"
#include "fuzz/FuzzSupport.h"

namespace {

struct Shape {
    size_t objects = 0;
    size_t components = 0;
    size_t masters = 0;
    bool operator==(const Shape&) const = default;
};

Shape ShapeOf(clipboardtest::ClipboardJob& job)
{
    Shape shape;
    shape.objects = job.document->GetLayers().GetObjectCount();
    shape.components = job.document->GetModelManager()->GetRoot().GetCount();
    shape.masters = job.document->GetModelManager()->GetMasterCount();
    return shape;
}

// No two previews stand for one component, and every top-level component's preview shows it.
bool PreviewsAreSound(clipboardtest::ClipboardJob& job)
{
    std::map<GUID, int> shown;
    kcCadObjectList objects = job.AllObjects();
    for (kcCadObject* object : objects)
        if (kcComponentPreview* preview = kcIsComponentPreview(object) ? kcGetComponentPreview(object) : nullptr)
            if (!preview->GetComponentId().IsNull() && ++shown[preview->GetComponentId()] > 1)
                return false;
    const cmGroupNode& root = job.document->GetModelManager()->GetRoot();
    for (size_t i = 1; i <= root.GetCount(); ++i) {
        const cmObjectNode* node = root.GetAt(i);
        if (node->GetPreviewId().IsNull())
            continue; // a component without a preview, as a hidden one
        kcCadObject* object = job.document->GetLayers().FindObjectById(node->GetPreviewId());
        kcComponentPreview* preview = kcIsComponentPreview(object) ? kcGetComponentPreview(object) : nullptr;
        if (!preview || preview->GetComponentId() != node->GetId())
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (fuzz::RegisterOnce(), RegisterDocumentClasses(), true);
    (void)registered;
    static clipboardtest::ClipboardJob* job = [] {
        auto* made = new clipboardtest::ClipboardJob;
        made->AddSquare(10, 10);
        made->AddSquare(20, 10);
        made->AddComponent("A", 40, 40);
        made->AddComponent("B", 60, 40);
        made->document->GetUndoManager().Clear();
        return made;
    }();
    if (size == 0)
        return 0;
    KorvaneCadDoc& document = *job->document;
    const Shape before = ShapeOf(*job);
    job->clipboard.Clear();
    job->clipboard.Offer(KorvaneCadDoc::GetClipboardFormat(), std::vector<uint8_t>(data + 1, data + size));
    const bool pasted = document.DoEditPaste((data[0] & 1) != 0, (data[0] & 2) != 0);
    if (!PreviewsAreSound(*job))
        __builtin_trap();
    umUndoRedoManager& history = document.GetUndoManager();
    if (!pasted) {
        if (!(ShapeOf(*job) == before) || history.GetUndoCount() != 0)
            __builtin_trap();
        return 0;
    }
    if (history.GetUndoCount() != 1 || !history.Undo(&document) || !(ShapeOf(*job) == before) ||
        !PreviewsAreSound(*job))
        __builtin_trap();
    history.Clear();
    document.ClearSelection();
    return 0;
}
