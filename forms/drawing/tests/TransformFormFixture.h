#pragma once
// What the transform forms' tests share: the drawing forms' job with rectangles to select, the
// box of the selection, the undo history's size and newest name, and the program-run choices of
// the forms put back after each test.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcSelectionList.h"
#include "document/umUndoRedoManager.h"
#include "forms/drawing/MoveForm.h"
#include "forms/drawing/RotateForm.h"
#include "forms/drawing/SizeForm.h"
#include "forms/drawing/tests/DrawingFormFixture.h"
#include "foundation/services/umUndoRedoState.h"
#include "geometry/kdContour.h"
#include "view2d/kcShapeBuilders.h"

namespace transformformtest {

class TransformFormTest : public drawingformtest::DrawingFormTest {
protected:
    void TearDown() override
    {
        drawingformtest::DrawingFormTest::TearDown();
        MoveForm::ResetChoices();
        SizeForm::ResetChoices();
        RotateForm::ResetChoices();
    }
    kcCadObject* AddRectangle(double x, double y, double width, double height)
    {
        return Add(CreateRectangle(width, height, {x, y}, 0));
    }
    // An open straight vector from a to b.
    kcCadObject* AddLine(const gePoint2& a, const gePoint2& b)
    {
        auto line = std::make_unique<kcCadContour>(std::make_unique<kdContour>());
        line->GetContour()->MoveTo2D(a);
        line->GetContour()->LineTo2D(b);
        return Add(std::move(line));
    }
    // Three 10 x 10 rectangles at x = 0, 20 and 40, all selected: a 50 x 10 box centred on (25, 5).
    std::vector<kcCadObject*> ThreeSelected()
    {
        std::vector<kcCadObject*> three{AddRectangle(0, 0, 10, 10), AddRectangle(20, 0, 10, 10),
                                        AddRectangle(40, 0, 10, 10)};
        SelectAll(three);
        return three;
    }
    geBox2 SelectionBox() { return document->GetSelection().GetExtents(); }
    size_t Steps() const { return document->GetUndoManager().GetUndoCount(); }
    int NewestStepName() const
    {
        const umUndoRedoState* state = document->GetUndoManager().GetUndoState(0);
        return state ? state->GetNameId() : 0;
    }
    void Undo() { document->OnEditUndo(); }
};

inline void ExpectBox(const geBox2& box, double minX, double minY, double maxX, double maxY)
{
    ASSERT_FALSE(box.isUnset());
    EXPECT_NEAR(box.min.x, minX, 1e-6);
    EXPECT_NEAR(box.min.y, minY, 1e-6);
    EXPECT_NEAR(box.max.x, maxX, 1e-6);
    EXPECT_NEAR(box.max.y, maxY, 1e-6);
}

} // namespace transformformtest
