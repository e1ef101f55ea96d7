// The quick engrave form in its real window, offscreen: the template built, the outline chosen,
// the fill and nose-cone controls greyed out, and the saver's output controls with one post
// processor listed.
#include <gtest/gtest.h>

#include <memory>

#include "app/qt/FormWindow.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/ToolpathFormPattern.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/tests/ToolpathFormTest.h"
#include "forms/toolpath/uiQuickEngraveDialog.h"
#include "output/mcPostProcessorScanner.h"
#include "output/tests/SaveTestSupport.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/qt/QtTestSupport.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"

namespace {

// Writes a single post processor file to a fresh folder, scans it and lends that scanner to the
// shared saver before the form exists, so the output controls list a known post. The form and its
// window live in an inner scope and are destroyed before the former scanner returns and the job is
// emptied.
TEST(QuickEngraveWindow, ShowsTheOutlineAndTheSaversOutput)
{
    RegisterToolpathForms();
    formtest::FormJob job;
    ASSERT_TRUE(job.block.SetBlock(true, 300, 200, 18, 0, {0, 0}, 0));
    job.document = std::make_unique<KorvaneCadDoc>(&job.manager);
    // Counters outlive a single test, so this one restarts to keep the name in the picture
    // independent of test order.
    DefaultNameCounter("QuickEngrave") = 1;
    const std::filesystem::path posts = testsupport::FreshFolder("engrave-window-posts");
    savetest::WriteText(posts / "route.pp", "POST_NAME = \"Router (mm)\"\nFILE_EXTENSION = \"nc\"\nUNITS = MM\n"
                                            "begin FEED_MOVE\n\"G1 X[X] Y[Y]\"\n");
    mcPostProcessorScanner scanner;
    scanner.SetFolder([&] { return posts; });
    scanner.Scan();
    mcToolpathSaver::ResetShared();
    mcPostProcessorScanner* saved = mcToolpathSaver::UseScanner(&scanner);
    {
        uiQuickEngraveDialog form;
        form.SetBackgroundColour(0xF0F0F0);
        FormWindow window(form);
        ASSERT_TRUE(window.IsBuilt());
        ASSERT_TRUE(window.InitDialog());
        window.resize(window.TemplateSize());
        EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "quick-engrave-form", 60));
    }
    // The scanner is a local of this test, so the saver must stop using its address before the
    // function returns.
    mcToolpathSaver::UseScanner(saved);
    mcToolpathSaver::ResetShared();
    job.manager.RemoveAll();
}

} // namespace
