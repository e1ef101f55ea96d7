// The material summary over the strict fake window: the numbers as it shows them, its two
// layouts, the button's shading keys and the job setup notifications.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/KorvaneModelManager.h"
#include "components/rlfAmbientShadow.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/uiMaterialSummary.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"

namespace {

using Summary = uiMaterialSummary;

TEST(MaterialSummary, FormatsValuesWithTheirUnits)
{
    struct Case {
        const char* prefix;
        double value;
        bool mm, suffix;
        const char* text;
    };
    for (const Case& c : {Case{"", 12.5, true, true, "12.5mm"}, Case{"", 150.25, true, true, "150.25"},
                          Case{"", 100.5, true, true, "100.5"}, Case{"", 0.75, false, true, "0.75\""},
                          Case{"", 10, true, true, "10.0mm"}, Case{"X: ", 1.5, true, true, "X: 1.5"},
                          Case{"Y: ", -2.25, true, false, "Y: -2.25"}, Case{"", 1.123456, false, false, "1.1235"},
                          Case{"", 1.123456, true, false, "1.123"}}) {
        EXPECT_EQ(FormatSummaryValue(c.prefix, c.value, c.mm, c.suffix), c.text) << c.value;
    }
}

// Tests change the block, the pressed keys and the open window between steps; the hooks read these
// members through the captured this, so no hook has to be installed again.
class MaterialSummaryPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterToolpathForms();
        // A metric block of 600 by 400 by 12.5 with its datum in the centre and Z zero on the
        // bottom. The first expectations of the layout test rest on these values.
        ASSERT_TRUE(block.SetBlock(true, 600, 400, 12.5, mcMaterialBlock::XYCentre, {0, 0}, mcMaterialBlock::ZBottom));
        document = std::make_unique<KorvaneCadDoc>(&manager);
        active = std::make_unique<testsupport::ScopedActiveDocument>(document.get());
    }
    // Creates the window from the template id of the wanted layout, so panel and window agree on
    // the controls. The fixture owns the window and the panel gets a plain pointer to it, so a
    // panel opened earlier has to be destroyed before the next call replaces the window. The check
    // is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<Summary> Open(bool detailed)
    {
        window = std::make_unique<testsupport::FakeDialogWindow>(Summary::GetTemplateIdFor(detailed));
        auto summary = std::make_unique<Summary>(detailed);
        summary->Attach(window.get());
        EXPECT_TRUE(summary->OnInitDialog());
        return summary;
    }
    // The id must belong to the layout that is open, since the found image is dereferenced
    // directly.
    int ImageState(const Summary& summary, int id) const { return summary.FindImage(id)->state; }

    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    // Both job hooks hand out the address of the same block, so a later SetBlock is what the panel
    // reads next.
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    std::vector<int> posted;
    // Commands the panel posts to the main window end up in posted, in the order they were sent.
    testsupport::ScopedWindowHooks windowHooks{
        {[] { return WindowHandle(1); }, {}, [this](int c) { posted.push_back(c); }}};
    int keys = 0; // bits: 1 Ctrl, 2 Shift, 4 Alt
    // The lambda runs at once and returns hooks with just the key query filled in. The query looks
    // at keys when it is called, so a test can change the modifiers between two presses.
    testsupport::ScopedAppHooks appHooks{[this] {
        utAppHooks hooks;
        hooks.isKeyDown = [this](int key) {
            return (key == kKeyControl && (keys & 1)) || (key == kKeyShift && (keys & 2)) ||
                   (key == kKeyAlt && (keys & 4));
        };
        return hooks;
    }()};
    // Members are destroyed in reverse order: the active document scope goes first, then the
    // document, then the manager the document points to. Moving these declarations would break
    // that.
    mcToolpathManager manager;
    std::unique_ptr<KorvaneCadDoc> document;
    std::unique_ptr<testsupport::ScopedActiveDocument> active;
    std::unique_ptr<testsupport::FakeDialogWindow> window;
};

TEST_F(MaterialSummaryPanel, ShowsTheBlockInBothLayoutsAndFollowsJobSetup)
{
    auto compact = Open(false);
    EXPECT_EQ(window->GetControlText(Summary::Thickness), "12.5mm");
    EXPECT_EQ(ImageState(*compact, Summary::ZSurfaceImage), 0);
    EXPECT_EQ(ImageState(*compact, Summary::ZBottomImage), 1);
    EXPECT_EQ(ImageState(*compact, 1000), 1) << "the centre datum";
    // The panel has to go before the next Open, which destroys the window it is attached to.
    compact.reset();

    auto detailed = Open(true);
    EXPECT_EQ(ImageState(*detailed, Summary::ZBottomImageDetailed), 1);
    EXPECT_EQ(window->GetControlText(Summary::DatumX), "X: 0.0");
    // rfind with position 0 returns 0 just when the text starts with the given string, so the Z
    // part of the home position is left open.
    EXPECT_EQ(window->GetControlText(Summary::Home).rfind("X:0.0 Y:0.0 Z:", 0), 0u);

    // A job setup change reaches the panel through the monitor chain.
    ASSERT_TRUE(
        block.SetBlock(false, 20, 10, 0.75, mcMaterialBlock::XYLowerLeft, {1.5, -2}, mcMaterialBlock::ZSurface));
    kcAppMonitor::NotifyAll(kcAppMonitor::JobSetupChanged);
    EXPECT_EQ(window->GetControlText(Summary::Thickness), "0.75\"");
    EXPECT_EQ(window->GetControlText(Summary::DatumX), "X: 1.5");
    EXPECT_EQ(window->GetControlText(Summary::DatumY), "Y: -2.0");
    EXPECT_EQ(ImageState(*detailed, Summary::ZSurfaceImageDetailed), 1);
    // 998 is the datum image expected for the lower left corner, as 1000 was for the centre.
    EXPECT_EQ(ImageState(*detailed, 998), 1);
}

// The job hooks still hand out a block here, so it is the missing document that makes OnInitDialog
// return false.
TEST_F(MaterialSummaryPanel, WithoutAJobItIsNotShown)
{
    active.reset();
    testsupport::ScopedActiveDocument none(nullptr);
    testsupport::FakeDialogWindow fake(Summary::kCompactTemplateId);
    Summary summary(false);
    summary.Attach(&fake);
    EXPECT_FALSE(summary.OnInitDialog());
}

TEST_F(MaterialSummaryPanel, TheButtonOpensThePositionFormAndCtrlWorksTheShading)
{
    // A small relief keeps the shading quick to compute.
    document->GetModelManager()->SetWorkingResolution(50000);
    ASSERT_TRUE(document->GetModelManager()->CreateCompositeModel(false));
    rlfDrawableRelief* relief = document->GetModelManager()->GetCompositeRelief();
    ASSERT_NE(relief, nullptr);
    auto summary = Open(false);
    // The strength is static and so shared beyond this panel. The test compares with the value it
    // found and, after one step of 50 down and one up, leaves it as it was.
    const int strength = rlfAmbientShadow::GetStrength();

    summary->OnCommand(Summary::PositionButton);
    EXPECT_EQ(posted, (std::vector<int>{Summary::kOpenPositionForm}));
    EXPECT_EQ(relief->GetAmbientShadow(), nullptr);
    // Shift or Alt without the shading on change nothing.
    for (int k : {1 | 2, 1 | 4}) {
        keys = k;
        summary->OnCommand(Summary::PositionButton);
        EXPECT_EQ(rlfAmbientShadow::GetStrength(), strength);
    }
    keys = 1;
    summary->OnCommand(Summary::PositionButton);
    ASSERT_NE(relief->GetAmbientShadow(), nullptr) << "Ctrl switches it on";
    keys = 1 | 2;
    summary->OnCommand(Summary::PositionButton);
    EXPECT_EQ(rlfAmbientShadow::GetStrength(), strength - 50);
    keys = 1 | 4;
    summary->OnCommand(Summary::PositionButton);
    EXPECT_EQ(rlfAmbientShadow::GetStrength(), strength);
    // With Shift and Alt both held the strength stays put, and the shading stays on.
    keys = 1 | 2 | 4;
    summary->OnCommand(Summary::PositionButton);
    EXPECT_EQ(rlfAmbientShadow::GetStrength(), strength);
    EXPECT_NE(relief->GetAmbientShadow(), nullptr);
    // One plain press, two in the loop and four with the shading make seven.
    EXPECT_EQ(posted.size(), 7u) << "every press opens the position form";
    summary->OnPanelDoubleClick();
    EXPECT_EQ(posted.back(), Summary::kOpenPositionForm);
}

} // namespace
