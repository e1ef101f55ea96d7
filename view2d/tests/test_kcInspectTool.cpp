// The inspect tool hands its receiver the snapped point and the vector under the cursor, or the
// raw point when snapping is off or the receiver refuses; receivers attach and detach cleanly.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "view2d/View2dServices.h"
#include "view2d/kcInspectTool.h"
#include "view2d/kcSnapManager.h"
#include "view2d/tests/ToolEventJob.h"

namespace {

struct Receiver : kcIInspectToolReceiver {
    void OnToolActivated() override { ++activated; }
    void OnToolDeactivated() override { ++deactivated; }
    void OnMouseMove(const kcInspectEvent& event) override { events.push_back(event); }
    void OnLButtonDown(const kcInspectEvent& event) override { events.push_back(event); }
    void OnKeyDown(const kcInspectKeyEvent& event) override { keys.push_back(event.key); }
    bool AcceptSnapPoint(const gePoint2&, int) override { return accept; }
    bool AcceptVectorHit(const gePoint2&, const kcInspectHit&) override { return accept; }

    bool accept = true;
    int activated = 0, deactivated = 0;
    std::vector<kcInspectEvent> events;
    std::vector<int> keys;
};

class InspectTool : public ToolEventJob {
protected:
    void SetUp() override
    {
        ToolEventJob::SetUp();
        lineId = AddPolyline({{10, 20}, {60, 20}});
        ASSERT_TRUE(document->ActivateTool("kcExtendTool"));
        tool = dynamic_cast<kcInspectTool*>(document->GetActiveTool());
        ASSERT_NE(tool, nullptr);
    }
    kcInspectTool* tool = nullptr;
    GUID lineId;
};

// Over the line (a pixel off it): with snapping on an accepting receiver gets the point on the
// line and the hit; with snapping off, or a receiver refusing everything, the raw point and no hit.
TEST_F(InspectTool, TheReceiverGetsTheHitOnlyWhenItMayHaveIt)
{
    struct Case {
        bool snapping;
        bool accept;
        bool hit;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.snapping << c.accept);
        Receiver receiver;
        receiver.accept = c.accept;
        tool->SetReceiver(&receiver);
        tool->SetSnapping(c.snapping);
        Move({30.3, 19.5});
        ASSERT_EQ(receiver.events.size(), 1u);
        const kcInspectEvent& event = receiver.events[0];
        EXPECT_EQ(event.view, &view);
        EXPECT_EQ(!event.hit.IsEmpty(), c.hit);
        if (c.hit) {
            EXPECT_EQ(event.hit.object, lineId);
            EXPECT_NE(event.hit.span, nullptr);
            EXPECT_NEAR(event.point.y, 20.0, 1e-9) << "the point on the line";
            EXPECT_EQ(tool->GetCursorInUse(), kcInspectTool::kCursorVector);
        } else {
            EXPECT_NE(event.point.y, 20.0) << "the raw point";
        }
        tool->SetReceiver(nullptr);
    }
}

// Without a receiver nothing is told; keys reach the receiver; deactivating lets it go before
// telling it; destroying a receiver that is no longer the tool's leaves the current one.
TEST_F(InspectTool, ReceiversAttachAndDetach)
{
    Receiver first;
    tool->SetReceiver(&first);
    EXPECT_EQ(first.GetTool(), tool);
    {
        Receiver second;
        tool->SetReceiver(&second);
        EXPECT_EQ(first.GetTool(), nullptr) << "the previous receiver is detached";
        tool->SetReceiver(&first);
    } // second, no longer the receiver, goes
    EXPECT_EQ(tool->GetReceiver(), &first);
    view.OnKeyDown(27, 1, 0);
    EXPECT_EQ(first.keys, std::vector<int>{27});
    document->ActivateSelectTool(0, 0);
    EXPECT_EQ(first.deactivated, 1);
    EXPECT_EQ(tool->GetReceiver(), nullptr);
    EXPECT_EQ(first.GetTool(), nullptr);
    document->ActivateTool("kcExtendTool");
    Move({30, 20});
    EXPECT_TRUE(first.events.empty());
    EXPECT_EQ(first.activated, 0);
    {
        Receiver third;
        tool->SetReceiver(&third);
    }
    EXPECT_EQ(tool->GetReceiver(), nullptr) << "a receiver destroyed while attached detaches";
}

} // namespace
