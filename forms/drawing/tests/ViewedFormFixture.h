#pragma once
// The drawing forms' job with a 2D view on a recording surface (2 pixels a unit from the origin),
// for the forms whose tools take the view's mouse events; the snap manager at its defaults.

#include "forms/drawing/tests/DrawingFormFixture.h"
#include "testsupport/RecordingDrawSurface.h"
#include "view2d/kcCadView.h"
#include "view2d/kcSnapManager.h"
#include "view2d/tests/ViewMouse.h"

namespace drawingformtest {

class ViewedFormTest : public DrawingFormTest {
protected:
    void SetUp() override
    {
        DrawingFormTest::SetUp();
        kcSnapManager::Get().Reset();
        view.SetSurface(&surface);
        view.SetDocument(document.get());
        ASSERT_TRUE(view.OnSize(surface.width, surface.height));
        view.SetMapping({0, 0}, 2);
    }
    void TearDown() override
    {
        DrawingFormTest::TearDown();
        kcSnapManager::Get().Reset();
    }
    void Move(gePoint2 point) { viewmouse::Move(view, point); }
    void Click(gePoint2 point) { viewmouse::Click(view, point); }

    testsupport::RecordingDrawSurface surface{400, 240};
    kcCadView view;
};

} // namespace drawingformtest
