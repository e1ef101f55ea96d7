#pragma once
// A leaf component for the node tests: a flat height over a local box, combined by the node's
// mode, painting its own colour; and a tree sink that keeps the reports it gets.

#include <memory>
#include <vector>

#include "components/cmGroupNode.h"
#include "components/cmNodeReports.h"
#include "components/cmObjectNode.h"

namespace nodetest {

class FlatLeaf : public cmObjectNode {
public:
    FlatLeaf(float height, const geBox2& box, uint32_t colour = 0x0000FF) : m_height(height)
    {
        m_localBounds = box;
        m_colour = colour;
        m_colourMode = 1;
        UpdateWorldBounds();
        ++Alive();
    }
    ~FlatLeaf() override { --Alive(); }
    static int& Alive()
    {
        static int alive = 0;
        return alive;
    }

    void ComputeWorldBounds(geBox2& box) override
    {
        box.reset();
        for (const gePoint2& corner : m_localBounds.corners())
            box.extend(m_localToWorld * corner);
        m_worldBounds = box;
    }
    float GetLocalHeight(const gePoint2& point, float height, uint32_t* colour, bool, bool, k3dColourSetterMap*, int,
                         int) const override
    {
        float own = m_localBounds.isInsideOrOn(point, 0.0) ? m_height : utFloatGrid::NoValue;
        float z = GetZOffset();
        ApplyTiltAndFade(point, own, z);
        return Combine(height, own, m_combineMode, m_zScale, z, m_colour, colour);
    }
    std::unique_ptr<cmObjectNode> Clone() const override
    {
        auto copy = std::make_unique<FlatLeaf>(m_height, m_localBounds, m_colour);
        copy->CopyFrom(this);
        return copy;
    }

private:
    float m_height;
};

inline std::unique_ptr<cmObjectNode> Leaf(float height, cmCombineMode mode = cmCombineMode::MergeHeighest,
                                          const geBox2& box = geBox2({0, 0}, {10, 10}))
{
    auto leaf = std::make_unique<FlatLeaf>(height, box);
    leaf->cmObjectNodeProperties::SetCombineMode(mode);
    return leaf;
}

class RecordingTree : public cmNodeReportSink {
public:
    void OnNodeReport(const cmNodeReport& report) override { reports.push_back(report); }
    std::vector<cmNodeReport> reports;
};

} // namespace nodetest
