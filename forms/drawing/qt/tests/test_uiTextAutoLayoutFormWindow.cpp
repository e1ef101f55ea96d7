// The text form in its real window: its font list is the previewing list, showing the chosen face
// with its sample in that face.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>

#include <memory>

#include "app/qt/FormWindow.h"
#include "app/qt/uiFontPreviewCombo.h"
#include "document/KorvaneCadDoc.h"
#include "forms/drawing/uiTextAutoLayoutForm.h"
#include "foundation/settings/utProfile.h"
#include "testsupport/AppScopes.h"
#include "testsupport/qt/QtTestSupport.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "view2d/View2dServices.h"
#include "view2d/kcSnapManager.h"

namespace {

using Form = uiTextAutoLayoutForm;

class TextFormWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One font file, so that the picture does not depend on the faces the system has.
        static const int font = QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        ASSERT_GE(font, 0);
        ASSERT_TRUE(block.SetBlock(true, 200, 100, 10, 0, {0, 0}, 0));
        kcSnapManager::Get().Reset();
        Form::ResetKeptValues();
        ProfileSetString(Form::kSection, "FontName", "DejaVu Sans");
        document = std::make_unique<KorvaneCadDoc>(&manager);
    }
    void TearDown() override
    {
        Form::ResetKeptValues();
        kcSnapManager::Get().Reset();
    }

    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units{true};
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    testsupport::ScopedHooks<kcCadToolFactory, &InstallCadToolFactory> factory{&MakeView2dTool};
    mcToolpathManager manager;
    std::unique_ptr<KorvaneCadDoc> document;
};

TEST_F(TextFormWindow, ThePlainFormWithItsFontPreview)
{
    Form form(document.get(), Form::PlainMode);
    FormWindow window(form, Form::kPlainTemplateId);
    ASSERT_TRUE(window.IsBuilt());
    auto* faces = dynamic_cast<uiFontPreviewCombo*>(window.Control(Form::TrueTypeList));
    ASSERT_NE(faces, nullptr);
    // The list the form finds: the one face, through the control ids as the form fills it.
    window.ResetContent(Form::TrueTypeList);
    window.AddString(Form::TrueTypeList, "DejaVu Sans");
    ASSERT_TRUE(window.InitDialog());
    EXPECT_EQ(window.GetCurSel(Form::TrueTypeList), 0);
    EXPECT_EQ(window.GetControlText(Form::TrueTypeList), "DejaVu Sans");
    window.SetControlText(Form::TextEdit, "Sign");
    window.resize(window.TemplateSize());
    // Text is drawn by the platform's font engine: a few pixels of its edges may differ.
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "text-form", 60));
}

} // namespace
