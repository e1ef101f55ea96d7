#pragma once
// A job for the model manager's tests: a material block that can be resized and moved, a
// document that hands out its model manager and counts what it was asked, both installed for
// the fixture's life.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "components/KorvaneModelManager.h"
#include "components/cmGroupNode.h"
#include "components/cmJobDocument.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/mcMaterialBlockInfo.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"

namespace jobtest {

class Block : public mcMaterialBlockInfo {
public:
    bool IsInMM() const override { return true; }
    double GetWidth() const override { return width; }
    double GetHeight() const override { return height; }
    double Thickness() const override { return thickness; }
    gePoint3 GetMinCorner() const override { return width > 0 ? corner : gePoint3(); }
    int GetZOrigin() const override { return zOrigin; }
    double width = 20, height = 10, thickness = 5;
    gePoint3 corner{10, 20, -5};
    int zOrigin = 0;
};

// The names of the root's children, in order.
inline std::vector<std::string> TopNames(const KorvaneModelManager& manager)
{
    std::vector<std::string> names;
    const cmGroupNode& root = manager.GetRoot();
    for (size_t i = 1; i <= root.GetCount(); ++i)
        names.push_back(root.GetAt(i)->GetName());
    return names;
}

class Document : public cmJobDocument {
public:
    KorvaneModelManager* GetModelManager() override { return manager; }
    bool IsDestroying() const override { return destroying; }
    bool IsWorkingPreviewOn() const override { return workingPreview; }
    void FreeSimulationImages() override { ++freedImages; }
    void UpdateSimulationReliefDrawing(rlfDrawableRelief*) override { ++simulationDrawings; }
    KorvaneModelManager* manager = nullptr;
    bool destroying = false;
    bool workingPreview = false;
    int freedImages = 0, simulationDrawings = 0;
};

class CompositeCounter : public cmModelTreeMonitor {
public:
    void OnCompositeUpdated() override { ++updates; }
    int updates = 0;
};

// The manager of the active document over a 20 x 10 block from (10, 20).
class JobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::Messages().Clear();
        document.manager = &manager;
        active.emplace(&document);
        counter.AttachTree(&manager);
    }
    void TearDown() override
    {
        counter.DetachTree();
        active.reset();
        testsupport::Messages().Clear();
    }

    Block block;
    testsupport::ScopedJobHooks job{
        utJobHooks{nullptr, nullptr, [this]() -> const mcMaterialBlockInfo* { return &block; }}};
    Document document;
    KorvaneModelManager manager;
    CompositeCounter counter;
    // The document is the active one from SetUp to TearDown.
    std::optional<testsupport::ScopedActiveDocument> active;
};

} // namespace jobtest
