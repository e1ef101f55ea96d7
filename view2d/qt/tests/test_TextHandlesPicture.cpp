// The kerning tool's arc-layout handles on the Qt surface: a one-line text bent above, its bend
// handle green, the rotate handles red, the resize handles blue and the move handle hollow.
#include <gtest/gtest.h>

#include <QImage>

#include <memory>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcSelectionList.h"
#include "cad/txtAutoLayoutData.h"
#include "document/KorvaneCadDoc.h"
#include "testsupport/AppScopes.h"
#include "testsupport/qt/QtTestSupport.h"
#include "text/txtArcText.h"
#include "text/txtBlock.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "view2d/View2dServices.h"
#include "view2d/kcTextTools.h"
#include "view2d/qt/CadSurfaceView.h"

namespace {

TEST(TextHandlesPicture, ABentOneLineTextShowsItsHandlesInTheirColours)
{
    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    ASSERT_TRUE(block.SetBlock(true, 200, 100, 10, 0, {0, 0}, 0));
    testsupport::ScopedJobHooks jobHooks{{{}, [&block] { return &block; }, [&block] { return &block; }}};
    testsupport::ScopedHooks<kcCadToolFactory, &InstallCadToolFactory> factory{&MakeView2dTool};
    mcToolpathManager manager;
    KorvaneCadDoc document(&manager);

    // A text as the text form makes it: 16 high, starting at (50, 30).
    txtAutoLayoutData layout;
    layout.fontName = "DejaVu Sans";
    layout.height = 16;
    layout.anchor = {50, 30};
    std::unique_ptr<kcCadObject> owned = layout.CreateTextBlock("Text");
    auto* text = dynamic_cast<txtBlock*>(owned.get());
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(document.GetLayerManager()->GetActiveLayer()->AddObject(std::move(owned), false));
    document.GetSelection().Add(text, true, false);

    // A white 200 x 100 view, one pixel a job unit.
    CadSurfaceView surface;
    surface.ResizePicture(200, 100);
    kcCadView& view = surface.View();
    view.SetDocument(&document);
    view.SetMapping({0, 0}, 1);
    ASSERT_TRUE(document.ActivateTool("kcTextEditTool"));
    auto* tool = dynamic_cast<kcTxtKernTool*>(document.GetActiveTool());
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(text->HasArcText());
    view.Invalidate(true);
    surface.PaintPending();
    // The bend handle pulled up by 15 units.
    const gePoint2 top = text->GetArcText()->GetHandlePoint(1);
    const gePoint2 pulled{top.x, top.y + 15};
    const utPixelPoint press = view.WorldToScreen(top), to = view.WorldToScreen(pulled);
    tool->LButtonDown(&view, kMouseLeft, press.x, press.y, top);
    tool->MouseMove(&view, kMouseLeft, to.x, to.y, pulled);
    tool->LButtonUp(&view, 0, to.x, to.y, pulled);
    ASSERT_GT(text->GetArcText()->GetRadius(), 0.0);
    view.Invalidate(true);
    surface.PaintPending();
    EXPECT_TRUE(testsupport::MatchesGolden(surface.Picture(), "view2d-text-handles"));
}

} // namespace
