#pragma once
// What the 2D view's tests stand on: a job with a 100 x 50 material block at the origin, and a
// 300 x 200 view of it on a recording surface (sized by the test, so that the first size is its
// own).

#include <gtest/gtest.h>

#include <memory>

#include "document/KorvaneCadDoc.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordingDrawSurface.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "view2d/kcCadView.h"

class CadViewJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(block.SetBlock(true, 100, 50, 10, 0, {0, 0}, 0));
        document = std::make_unique<KorvaneCadDoc>(&manager);
        view.SetSurface(&surface);
        view.SetDocument(document.get());
    }

    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    mcToolpathManager manager;
    std::unique_ptr<KorvaneCadDoc> document;
    testsupport::RecordingDrawSurface surface{300, 200};
    kcCadView view;
};
