// The numbers the nesting form draws on the 2D view at the parts a run could not nest, while the
// error panel shows: their picture on the Qt surface, and the view without them once it closed.
#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <string>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "forms/drawing/uiNestingErrorsDialog.h"
#include "forms/drawing/uiNestingForm.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/qt/QtTestSupport.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "view2d/View2dServices.h"
#include "view2d/kcShapeBuilders.h"
#include "view2d/qt/CadSurfaceView.h"
#include "view2d/tests/RecordingNestKit.h"

namespace {

// The modal loop: the view painted while the panel is up.
class PanelShell : public IKorvaneAppShell {
public:
    explicit PanelShell(CadSurfaceView& surface) : m_surface(surface), m_saved(InstallAppShell(this)) {}
    ~PanelShell() override { InstallAppShell(m_saved); }
    PanelShell(const PanelShell&) = delete;
    PanelShell& operator=(const PanelShell&) = delete;
    int RunModalDialog(utTaskPanelDlg&) override
    {
        m_surface.View().Invalidate(true);
        m_surface.PaintPending();
        whileOpen = m_surface.Picture().copy();
        return 1;
    }
    QImage whileOpen;

private:
    CadSurfaceView& m_surface;
    IKorvaneAppShell* m_saved;
};

TEST(NestingFormMarkers, NumbersInRedAtThePartsThatCouldNotBeNested)
{
    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units{true};
    mcMaterialBlock block;
    ASSERT_TRUE(block.SetBlock(true, 200, 100, 10, 0, {0, 0}, 0));
    testsupport::ScopedJobHooks jobHooks{{{}, [&] { return &block; }, [&] { return &block; }}};
    testsupport::ScopedHooks<kcCadToolFactory, &InstallCadToolFactory> factory{&MakeView2dTool};
    mcToolpathManager manager;
    CadSurfaceView surface;
    auto document = std::make_unique<KorvaneCadDoc>(&manager);
    surface.ResizePicture(300, 200);
    surface.View().SetDocument(document.get());
    surface.View().SetMapping({0, 0}, 2);
    kcCadLayer* layer = document->GetLayerManager()->GetActiveLayer();
    for (const gePoint2 corner : {gePoint2{10, 20}, gePoint2{70, 40}}) {
        std::unique_ptr<kcCadContour> rect = CreateRectangle(30, 20, corner, 0);
        document->GetSelection().Add(rect.get(), true, false);
        ASSERT_TRUE(layer->AddObject(std::move(rect), true));
    }

    // The kit refuses both parts: numbers 1 and 2 at their start corners.
    testsupport::RecordingNestKit kit;
    kit.script = [](testsupport::RecordingNestKit& k) {
        std::vector<std::string> ids;
        for (const std::string& call : k.calls)
            if (call.rfind("NAddPartInfo(", 0) == 0)
                ids.push_back(call.substr(13, call.find(", ") - 13));
        for (const std::string& id : ids) {
            k.nextPartType = id;
            k.progress(19, "");
            k.error(650, 0, 0, "no room");
        }
    };
    PanelShell shell(surface);
    uiNestingForm form(document.get());
    testsupport::FakeDialogWindow window(uiNestingForm::kTemplateId);
    static_cast<utTaskPanelDlg&>(form).Attach(&window);
    form.OnInitDialog();
    form.OnCommand(uiNestingForm::NestButton);
    ASSERT_FALSE(shell.whileOpen.isNull()) << "the panel was shown";
    // Text is drawn by the platform's font engine: a few pixels of its edges may differ.
    EXPECT_TRUE(testsupport::MatchesGolden(shell.whileOpen, "nesting-error-markers", 40));
    surface.View().Invalidate(true);
    surface.PaintPending();
    EXPECT_GT(testsupport::CountDifferentPixels(surface.Picture(), shell.whileOpen), 20) << "the numbers went";
    static_cast<utTaskPanelDlg&>(form).Attach(nullptr);
}

} // namespace
