#pragma once
// A recording job for the datum edits: three drawing objects as corner points (the last spans a
// 600 x 400 block), every transform kept, and the composite's answer chosen by the test.
#include <gtest/gtest.h>

#include <vector>

#include "forms/toolpath/uiJobTransforms.h"

namespace toolpathtest {

// The job's drawing objects as corner points; every transform is recorded.
class FakeJob : public uiJobTarget {
public:
    std::vector<std::vector<gePoint2>> objects{{{10, 10}, {110, 60}}, {{300, 200}, {350, 380}}, {{0, 0}, {600, 400}}};
    std::vector<geMatrix3> applied;
    bool compositeAnswers = true;
    int compositeCalls = 0;
    int sheetUpdates = 0;
    int zooms = 0;

    geBox2 GetVectorExtents() override
    {
        geBox2 box;
        for (const auto& object : objects)
            for (const gePoint2& p : object)
                box.extend(p);
        return box;
    }
    bool ShowComposite3dView(bool, bool) override
    {
        ++compositeCalls;
        return compositeAnswers;
    }
    void UpdateSheetsFromMaterial() override { ++sheetUpdates; }
    void TransformAllObjects(const geMatrix3& m) override
    {
        applied.push_back(m);
        for (auto& object : objects)
            for (gePoint2& p : object)
                p = m * p;
    }
    void ZoomToMaterial(double) override { ++zooms; }
};

inline mcMaterialBlock Block(double w, double h, double t, bool mm = true, int code = 0, gePoint2 datum = {0, 0})
{
    mcMaterialBlock block;
    EXPECT_TRUE(block.SetBlock(mm, w, h, t, code, datum, mcMaterialBlock::ZSurface));
    return block;
}

} // namespace toolpathtest
