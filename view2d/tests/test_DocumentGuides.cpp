// The job document's guide-line operations and commands over the real guide manager.
#include <gtest/gtest.h>

#include <memory>

#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "document/kcdCommandTable.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordingGraphicsView.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "view2d/kcGuideLineManager.h"

namespace {

// Checks that a job document carries out guide work on its guide manager, both through direct
// calls and through numbered commands. The fixture builds the document on a toolpath manager, adds
// a view that records its calls, and keeps the guide manager as its concrete type, so a test acts
// through the document and then reads the manager's list. Repaints are checked by counting the
// recorded invalidations, which add up over a whole test because nothing clears them.
struct View : testsupport::RecordingGraphicsViewOf<kcICadView> {
    int Invalidations() const
    {
        int n = 0;
        for (const auto& call : calls)
            n += call.what == "invalidate";
        return n;
    }
};

class DocumentGuides : public ::testing::Test {
protected:
    void SetUp() override
    {
        document = std::make_unique<KorvaneCadDoc>(&manager);
        document->AddView(&view);
        guides = dynamic_cast<kcGuideLineManager*>(document->GetGuideLineManager());
        // A fatal failure here keeps the test body from running, so the tests use the pointer
        // without checking it again.
        ASSERT_NE(guides, nullptr);
    }

    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    mcToolpathManager manager;
    View view; // a pick tolerance of 4 pixels of 0.5
    // Declared after the block, the manager and the view, so it is destroyed before the objects it
    // was given pointers to.
    std::unique_ptr<KorvaneCadDoc> document;
    kcGuideLineManager* guides = nullptr;
};

TEST_F(DocumentGuides, GuidesAreAddedFoundAndRemovedNearAPoint)
{
    kcIGuideLine* horizontal = document->AddHorizontalGuide(&view, {10, 20});
    kcIGuideLine* vertical = document->AddVerticalGuide(&view, {50, 0});
    ASSERT_NE(horizontal, nullptr);
    ASSERT_NE(vertical, nullptr);
    EXPECT_EQ(horizontal->GetAngle(), 0);
    EXPECT_EQ(vertical->GetAngle(), 90);
    EXPECT_EQ(view.Invalidations(), 2);
    ASSERT_EQ(guides->GetGuides().size(), 2u);

    // The tolerance is 4 * 0.5 = 2 units. A y of 21.5 lies 1.5 from the guide at 20 and hits,
    // while 22.5 lies 2.5 away and misses. At (48.8, 21.5) both guides are in reach, and the
    // vertical one wins with 1.2 against 1.5.
    EXPECT_EQ(document->FindGuideAt(&view, {0, 21.5}), horizontal);
    EXPECT_EQ(document->FindGuideAt(&view, {48.8, 21.5}), vertical) << "the nearer of the two";
    EXPECT_EQ(document->FindGuideAt(&view, {0, 22.5}), nullptr) << "beyond the pick tolerance";
    EXPECT_EQ(document->FindGuideAt(nullptr, {0, 21.5}), horizontal) << "the 2D view's tolerance";

    guides->SetVisible(false);
    EXPECT_EQ(document->FindGuideAt(&view, {0, 20}), nullptr) << "hidden guides are not found";
    EXPECT_FALSE(document->DeleteGuideAt(&view, {0, 20}));
    guides->SetVisible(true);

    EXPECT_TRUE(document->DeleteGuideAt(&view, {0, 20}));
    EXPECT_EQ(guides->GetGuides(), std::vector<kcGuideLine*>{static_cast<kcGuideLine*>(vertical)});
    EXPECT_FALSE(document->RemoveGuide(&view, horizontal, true)) << "already gone";
    EXPECT_TRUE(document->AddGuide(std::make_unique<kcGuideLine>(0, 0, 45), &view, false));
    EXPECT_EQ(guides->GetGuides().size(), 2u);
    EXPECT_FALSE(document->AddGuide(nullptr, &view, true));
}

TEST_F(DocumentGuides, TheCommandsShowHideAndDeleteTheGuides)
{
    document->AddHorizontalGuide(nullptr, {0, 0});
    document->AddVerticalGuide(nullptr, {0, 0});
    ASSERT_TRUE(guides->AreVisible());
    // One command number toggles: the first run hides the guides and the second shows them again.
    ASSERT_TRUE(kcdCommandTable::Execute(*document, 33159));
    EXPECT_FALSE(guides->AreVisible());
    ASSERT_TRUE(kcdCommandTable::Execute(*document, 33159));
    EXPECT_TRUE(guides->AreVisible());
    ASSERT_TRUE(kcdCommandTable::Execute(*document, 33160));
    EXPECT_TRUE(guides->GetGuides().empty());
    // Three commands ran, and the total stays at three with the two adds that were given no view.
    EXPECT_EQ(view.Invalidations(), 3);
}

} // namespace
