#pragma once
// A job for the sweep forms' tests: the modelling job with vectors to use as rails and sections,
// a recording message handler, a scripted popup menu and a key-state hook.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "document/kcCadTool.h"
#include "forms/modelling/tests/ModellingJob.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utPopupMenu.h"
#include "geometry/kdContour.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "view2d/View2dServices.h"

namespace sweeptest {

class SweepJob : public modellingtest::ModellingJob {
protected:
    void SetUp() override
    {
        ModellingJob::SetUp();
        InstallPopupMenuHook([this](int menuId, const utPixelPoint& at, const utPopupMenuState& state) {
            menus.push_back({menuId, at, state});
            return menuAnswer;
        });
    }
    void TearDown() override
    {
        InstallPopupMenuHook({});
        ModellingJob::TearDown();
    }

    // A polyline through the points, closed when asked, added to the drawing.
    kcCadContour* AddVector(const std::vector<gePoint2>& points, bool closed = false)
    {
        auto contour = std::make_unique<kdContour>();
        contour->MoveTo2D(points.front());
        for (size_t i = 1; i < points.size(); ++i)
            contour->LineTo2D(points[i]);
        if (closed) {
            contour->LineTo2D(points.front());
            contour->JoinEnds();
        }
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        kcCadContour* raw = object.get();
        document->GetLayers().GetLayers().front()->AddObject(std::move(object), true);
        return raw;
    }
    // A straight rail across the block at height y, in spans equal spans.
    kcCadContour* AddRail(double y, int spans = 1)
    {
        std::vector<gePoint2> points;
        for (int i = 0; i <= spans; ++i)
            points.push_back({2.0 + 16.0 * i / spans, y});
        return AddVector(points);
    }
    // A square closed rail.
    kcCadContour* AddSquare(double x0, double y0, double x1, double y1)
    {
        return AddVector({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true);
    }
    // An open section vector: a tent 2 wide and 1 high, outside the rails' area.
    kcCadContour* AddSection(double height = 1.0, double x = 0.0)
    {
        return AddVector({{x, 19}, {x + 1, 19 + height}, {x + 2, 19}});
    }
    void Select(std::initializer_list<kcCadObject*> objects)
    {
        document->ClearSelection();
        for (kcCadObject* object : objects)
            document->AddToSelection(object);
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : boxes.Boxes())
            texts.push_back(box.text);
        return texts;
    }

    struct Menu {
        int id;
        utPixelPoint at;
        utPopupMenuState state;
    };
    // The 2D view's tools, the sweep selector among them, made for the job of SetUp.
    testsupport::ScopedHooks<kcCadToolFactory, &InstallCadToolFactory> toolFactory{&MakeView2dTool};
    std::vector<Menu> menus;
    int menuAnswer = 0;
    RecordingMessageHandler boxes;
    testsupport::ScopedMessageHandler handler{&boxes};
    bool shift = false;
    bool ctrl = false;
    testsupport::ScopedAppHooks keys{[this] {
        utAppHooks hooks;
        hooks.isKeyDown = [this](int key) { return (key == kKeyShift && shift) || (key == kKeyControl && ctrl); };
        return hooks;
    }()};
};

} // namespace sweeptest
