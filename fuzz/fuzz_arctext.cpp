// Arc layouts of text blocks from arbitrary archive bytes: layouts alone and blocks carrying
// them, each block's arc rebuilt, its handles found and dragged, and its lines laid out.
#include <memory>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "text/TextClasses.h"
#include "text/txtArcText.h"
#include "text/txtBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterTextClasses(), true);
    (void)registered;
    const std::vector<std::unique_ptr<SerialObject>> owned = fuzz::ReadObjects(data, size, 3);
    for (const auto& object : owned) {
        auto* block = dynamic_cast<txtBlock*>(object.get());
        if (!block || !block->CreateArcText())
            continue;
        txtArcText& arc = *block->GetArcText();
        arc.RebuildBaseCurve();
        block->SetSelected(true);
        block->GetExtents();
        for (int kind = txtArcText::BendAbove; kind <= txtArcText::Move; ++kind) {
            const gePoint2 handle = arc.GetHandlePoint(kind);
            arc.HitTestHandles(handle, 0.1);
            if (!handle.isUnset())
                arc.DragHandle(kind, handle + gePoint2(1.5, 2.5), kind % 2 == 0, handle);
        }
        arc.DragHandle(txtArcText::BendAbove, gePoint2(), false, gePoint2());
        for (const auto& line : block->GetLines())
            block->LayOutLine(*line, nullptr, [](txtChar&, txtWord&, const geMatrix3&) { return true; });
        block->InvalidateExtents();
        block->GetExtents();
    }
    return 0;
}
