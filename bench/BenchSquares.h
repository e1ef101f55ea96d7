#pragma once
// The drawing the select tool's benchmarks share: small squares on a grid, and the floor of a drag
// frame (the selected objects' outlines drawn once in XOR).

#include <memory>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcSelectionList.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/ge/geMatrix3.h"
#include "geometry/kdContour.h"

namespace bench_squares {

// count squares of 1 unit on the active layer, 250 columns at a pitch of 2 units from the origin,
// their extents computed; with select each is added to the selection too.
inline void AddSquares(KorvaneCadDoc& document, int count, bool select)
{
    kcCadLayer* layer = document.GetLayerManager()->GetActiveLayer();
    for (int i = 0; i < count; ++i) {
        const gePoint2 at{double(i % 250) * 2, double(i / 250) * 2};
        auto square = std::make_unique<kdContour>();
        square->MoveTo2D(at);
        for (gePoint2 p : {gePoint2{at.x + 1, at.y}, gePoint2{at.x + 1, at.y + 1}, gePoint2{at.x, at.y + 1}, at})
            square->LineTo2D(p);
        square->JoinEnds();
        auto object = std::make_unique<kcCadContour>(std::move(square));
        kcCadObject* raw = object.get();
        raw->GetExtents();
        layer->AddObject(std::move(object), false);
        if (select)
            document.GetSelection().Add(raw, true, true);
    }
    if (select)
        document.GetSelection().NotifyChanged();
}

// The selected objects' outlines moved by dx, in XOR, as a drag frame draws them.
inline void DrawSelectedOutlines(KorvaneCadDoc& document, IKorvaneGraphicsView& view, double dx)
{
    const geMatrix3 m = geMatrix3::translation({dx, 0});
    kcSelectionList& selection = document.GetSelection();
    for (auto it = selection.Begin(); it != selection.End(); ++it)
        (*it)->DrawTransformed(&view, m, 0x787814, true);
}

} // namespace bench_squares
