// A job file read back by the whole program: the guide lines and snap grid of the 2D view's
// library travel in the document's own stream with everything else.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "document/KorvaneCadDoc.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"
#include "tools/mcMaterialBlock.h"
#include "view2d/kcGuideLineManager.h"
#include "view2d/kcSnapGrid.h"

TEST(JobFileRoundTrip, GuideLinesAndTheSnapGridComeBackWithTheJob)
{
    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    block.SetBlock(true, 300, 200, 18, 0, {0, 0}, 0);
    testsupport::ScopedJobHooks jobHooks{{{}, [&] { return &block; }, [&] { return &block; }}};
    RecordingMessageHandler boxes;
    testsupport::ScopedMessageHandler handler{&boxes};
    mcToolpathManager manager;
    const std::string path = (testsupport::FreshFolder("jobfile-program") / "guides.kjb3d").string();
    {
        KorvaneCadDoc document(&manager);
        auto* guides = dynamic_cast<kcGuideLineManager*>(document.GetGuideLineManager());
        ASSERT_NE(guides, nullptr);
        ASSERT_TRUE(guides->AddGuide(std::make_unique<kcGuideLine>(25.0, 0.0, 90.0)));
        ASSERT_TRUE(guides->AddGuide(std::make_unique<kcGuideLine>(0.0, 40.0, 0.0)));
        guides->SetVisible(false);
        kcSnapGrid::SetSpacing(7.5);
        kcSnapGrid::SetSnapping(true);
        ASSERT_TRUE(document.SaveJobFile(path, "Calvora", true, false));
    }
    kcSnapGrid::SetSpacing(2.0);
    kcSnapGrid::SetSnapping(false);
    KorvaneCadDoc document(&manager);
    ASSERT_TRUE(document.OnOpenDocument(path));
    auto* guides = dynamic_cast<kcGuideLineManager*>(document.GetGuideLineManager());
    ASSERT_NE(guides, nullptr);
    ASSERT_EQ(guides->GetGuides().size(), 2u);
    EXPECT_EQ(guides->GetGuides()[0]->GetKind(), kcGuideLine::Vertical);
    EXPECT_DOUBLE_EQ(guides->GetGuides()[0]->GetPosition().x, 25.0);
    EXPECT_EQ(guides->GetGuides()[1]->GetKind(), kcGuideLine::Horizontal);
    EXPECT_DOUBLE_EQ(guides->GetGuides()[1]->GetPosition().y, 40.0);
    EXPECT_FALSE(guides->AreVisible());
    EXPECT_DOUBLE_EQ(kcSnapGrid::GetSpacing(), 7.5);
    EXPECT_TRUE(kcSnapGrid::IsSnapping());
    EXPECT_TRUE(boxes.Boxes().empty());
}
