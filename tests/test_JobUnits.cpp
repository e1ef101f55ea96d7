// The program's units are those of the open job: a new job, an opened one, a units change in the
// job setup form and the job's close each leave the units flag, the units' name, the material
// summary and the status bar's selection size in the units of the job the user sees.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/KorvaneApp.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/SheetForm.h"
#include "forms/toolpath/uiMaterialSummary.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContour.h"
#include "program/ProgramClasses.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/shell/ShellServicesFake.h"
#include "tools/mcMaterialBlock.h"

namespace {

class JobUnits : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterProgramClasses();
        // The next new job is a sheet of 24 x 12 x 0.75 inches.
        mcMaterialBlock inches;
        ASSERT_TRUE(inches.SetBlock(false, 24, 12, 0.75, 0, {0, 0}, 0));
        inches.WriteParameters("NewFileMaterialBlock");
    }

    // The thickness as the material summary at the head of the toolpaths pane shows it.
    static std::string SummaryThickness()
    {
        testsupport::FakeDialogWindow window(uiMaterialSummary::GetTemplateIdFor(false));
        uiMaterialSummary summary(false);
        summary.Attach(&window);
        EXPECT_TRUE(summary.OnInitDialog());
        return window.GetControlText(uiMaterialSummary::Thickness);
    }

    // The status bar's size of a new 10 x 5 rectangle, selected alone: three decimals for
    // millimetres, four for inches.
    std::string SelectionSize()
    {
        KorvaneCadDoc* job = app.GetActiveDocument();
        auto rectangle = std::make_unique<kdContour>(0, 0.001);
        rectangle->MoveTo2D({0, 0});
        for (const gePoint2 p : {gePoint2(10, 0), gePoint2(10, 5), gePoint2(0, 5), gePoint2(0, 0)})
            rectangle->LineTo2D(p);
        auto object = std::make_unique<kcCadContour>(std::move(rectangle));
        kcCadContour* drawn = object.get();
        job->GetLayers().GetActiveLayer()->AddObject(std::move(object), false);
        job->ClearSelection();
        job->AddToSelection(drawn);
        const std::string text = MainFrame::SelectionStatusText(*job);
        job->ClearSelection();
        return text.substr(0, text.find("  L:"));
    }

    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units{true}; // the flag as a program starts with it
    testsupport::ShellServicesFake shell;
    KorvaneApp app;
};

TEST_F(JobUnits, TheProgramShowsTheUnitsOfTheOpenJob)
{
    // A new job in inches.
    app.NewJob();
    ASSERT_NE(app.GetActiveDocument(), nullptr);
    EXPECT_FALSE(IsMetric());
    EXPECT_EQ(GetUnitsName(), "inch");
    EXPECT_EQ(SummaryThickness(), "0.75\"");
    EXPECT_EQ(SelectionSize(), "W:10.0000   H:5.0000");

    // The job setup form switches it to millimetres (its contents scaled with it).
    {
        std::unique_ptr<utToolboxForm> made = MakeSheetForm(&app.GetJobMaterialBlock());
        auto* form = dynamic_cast<SheetForm*>(made.get());
        ASSERT_NE(form, nullptr);
        testsupport::FakeDialogWindow window(SheetForm::kTemplateId);
        form->Attach(&window);
        ASSERT_TRUE(form->OnInitDialog());
        window.SetCheck(SheetForm::InchesRadio, 0);
        window.SetCheck(SheetForm::MillimetresRadio, 1);
        form->OnCommand(SheetForm::MillimetresRadio);
        EXPECT_TRUE(app.GetJobMaterialBlock().IsInMM());
        EXPECT_TRUE(IsMetric());
        EXPECT_EQ(GetUnitsName(), "mm");
        EXPECT_EQ(SummaryThickness(), "19.05");
        EXPECT_EQ(SelectionSize(), "W:10.000   H:5.000");
    }

    // Saved and closed: without a job the program is back in the next new job's units.
    const std::string path = (testsupport::FreshFolder("units") / "metric.kjb3d").string();
    ASSERT_TRUE(app.GetActiveDocument()->SaveJobFile(path, "Calvora", true, true));
    app.GetActiveDocument()->SetModifiedFlag(false);
    ASSERT_TRUE(app.CloseActiveJob(true));
    EXPECT_FALSE(IsMetric());

    // Opened again, the millimetre job brings its units.
    ASSERT_NE(app.OpenDocumentFile(path), nullptr);
    EXPECT_TRUE(IsMetric());
    EXPECT_EQ(GetUnitsName(), "mm");
    EXPECT_EQ(SummaryThickness(), "19.05");
    EXPECT_EQ(SelectionSize(), "W:10.000   H:5.000");
}

} // namespace
