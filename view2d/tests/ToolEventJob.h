#pragma once
// The job of CadViewJob with the select tool made and active, the snap manager at its defaults,
// the program's tool factory, and the mouse events a tool's tests send in job points.

#include <initializer_list>
#include <memory>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "view2d/View2dServices.h"
#include "view2d/kcSnapManager.h"
#include "view2d/tests/CadViewJob.h"
#include "view2d/tests/ViewMouse.h"

class ToolEventJob : public CadViewJob {
protected:
    void SetUp() override
    {
        CadViewJob::SetUp();
        ActivateSelectTool();
        kcSnapManager::Get().Reset();
    }
    void TearDown() override { kcSnapManager::Get().Reset(); }

    // An open polyline through the points on the active layer; its GUID.
    GUID AddPolyline(std::initializer_list<gePoint2> points)
    {
        auto polyline = std::make_unique<kcCadPolyline>();
        for (const gePoint2& point : points)
            polyline->AddLineTo(point);
        const GUID id = polyline->GetId();
        EXPECT_TRUE(document->GetLayerManager()->GetActiveLayer()->AddObject(std::move(polyline), true));
        return id;
    }
    void Move(gePoint2 point) { viewmouse::Move(view, point); }
    void Click(gePoint2 point) { viewmouse::Click(view, point); }

    testsupport::ScopedHooks<kcCadToolFactory, &InstallCadToolFactory> factory{&MakeView2dTool};
};
