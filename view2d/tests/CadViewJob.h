#pragma once
// What the 2D view's tests stand on: a job with a 100 x 50 material block at the origin, and a
// 300 x 200 view of it on a recording surface (sized by the test, so that the first size is its
// own).

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "document/KorvaneCadDoc.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordingDrawSurface.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "view2d/View2dServices.h"
#include "view2d/kcCadView.h"
#include "view2d/kcViewSelectTool.h"

class CadViewJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(block.SetBlock(true, 100, 50, 10, 0, {0, 0}, 0));
        document = std::make_unique<KorvaneCadDoc>(&manager);
        view.SetSurface(&surface);
        view.SetDocument(document.get());
    }

    // The view sized 300 x 200 at 2 pixels a unit from the origin, with the program's select tool
    // made and active.
    kcViewSelectTool* ActivateSelectTool()
    {
        EXPECT_TRUE(view.OnSize(300, 200));
        view.SetMapping({0, 0}, 2);
        auto owned = MakeView2dTool(GetCadToolTable().front(), document.get());
        auto* select = dynamic_cast<kcViewSelectTool*>(owned.get());
        EXPECT_NE(select, nullptr);
        EXPECT_TRUE(document->GetTools().Add(std::move(owned)));
        EXPECT_TRUE(document->GetTools().SetActive(select, &view));
        return select;
    }

    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    mcToolpathManager manager;
    std::unique_ptr<KorvaneCadDoc> document;
    testsupport::RecordingDrawSurface surface{300, 200};
    kcCadView view;
};
