#pragma once
// What the tests of the forms that make vectors out of the selected ones share: the drawing
// forms' job with rectangles and polylines to select, the message boxes recorded, and the
// objects of every layer, on a job with a 2D view (the view's surface records its drawing).

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "document/umUndoRedoManager.h"
#include "forms/drawing/tests/ViewedFormFixture.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "view2d/kcShapeBuilders.h"

namespace drawingformtest {

class VectorEditTest : public ViewedFormTest {
protected:
    kcCadContour* Rectangle(double x, double y, double width, double height)
    {
        return Add(CreateRectangle(width, height, {x, y}, 0));
    }
    std::vector<kcCadObject*> AllObjects()
    {
        std::vector<kcCadObject*> out;
        for (kcCadLayer* layer : document->GetLayers().GetLayers())
            for (kcCadObject* object : layer->GetObjects())
                out.push_back(object);
        return out;
    }
    size_t UndoCount() { return document->GetUndoManager().GetUndoCount(); }
    int NewestUndoName()
    {
        const size_t count = UndoCount();
        return count ? document->GetUndoManager().GetUndoState(count - 1)->GetNameId() : 0;
    }
    // Whether a box showed the text of that id.
    bool Showed(unsigned id) const
    {
        for (const auto& box : boxes.Boxes())
            if (box.text == LoadStringId(id))
                return true;
        return false;
    }
    // The filled squares of that colour the job's drawing shows, in surface pixels.
    size_t FilledSquares(uint32_t colour)
    {
        surface.Clear();
        document->DrawDocument(&view);
        size_t count = 0;
        for (const auto& call : surface.CallsOf("fill"))
            count += call.colour == colour ? 1 : 0;
        return count;
    }
    static geBox2 Extents(kcCadObject* object) { return object->GetExtents(); }

    RecordingMessageHandler boxes;
    testsupport::ScopedMessageHandler handler{&boxes};
};

} // namespace drawingformtest
