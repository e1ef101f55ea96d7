#pragma once
// A job for the modelling forms' tests: a 20 x 20 mm material block, the working and composite
// reliefs at the smallest model resolution, components of a height over a block of cells, and a
// monitor that counts the composite's rebuilds.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "components/KorvaneModelManager.h"
#include "components/cmActiveComponentNode.h"
#include "components/cmGroupNode.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/imaging/utFloatGrid.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"

namespace modellingtest {

class RebuildCounter : public cmModelTreeMonitor {
public:
    void OnCompositeUpdated() override { ++rebuilds; }
    int rebuilds = 0;
};

class ModellingJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(block.SetBlock(true, 20, 20, 10, 0, {0, 0}, 0));
        document = std::make_unique<KorvaneCadDoc>(&manager);
        document->GetLayers().AddLayer(std::make_unique<kcCadLayer>("Layer 1"), -1);
        models = document->GetModelManager();
        ASSERT_NE(models, nullptr);
        ASSERT_TRUE(models->CreateWorkingModel(50000, false, false));
        ASSERT_TRUE(models->CreateCompositeModel(false));
        counter = std::make_unique<RebuildCounter>();
        ASSERT_TRUE(counter->AttachTree(models));
    }
    void TearDown() override
    {
        counter.reset();
        document.reset();
    }

    // A top-level component of height h over the working cells [0, n) x [0, n).
    cmObjectNode* AddComponent(const std::string& name, float h = 1.0f, int n = 10,
                               cmCombineMode mode = cmCombineMode::Add)
    {
        std::unique_ptr<cmMeshModel> relief = models->GetWorkingRelief()->Clone(false);
        relief->Reset(utFloatGrid::NoValue);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                relief->SetHeight(c, r, h);
        cmObjectNode* node =
            models->AddComponentFromRelief(relief.get(), mode, true, name, false, nullptr, true, false);
        models->UpdateCompositeModel(false, false);
        return node;
    }
    cmActiveComponentNode* Active() const { return models->GetActiveComponentNode(); }
    umUndoRedoManager& History() { return document->GetUndoManager(); }
    // Every cell of the composite without a height.
    bool CompositeEmpty() const
    {
        const rlfDrawableRelief* composite = models->GetCompositeRelief();
        for (int r = 0; r < composite->GetRows(); ++r)
            for (int c = 0; c < composite->GetColumns(); ++c)
                if (composite->GetHeight(c, r) != utFloatGrid::NoValue)
                    return false;
        return true;
    }

    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    mcToolpathManager manager;
    std::unique_ptr<KorvaneCadDoc> document;
    KorvaneModelManager* models = nullptr;
    std::unique_ptr<RebuildCounter> counter;
};

} // namespace modellingtest
