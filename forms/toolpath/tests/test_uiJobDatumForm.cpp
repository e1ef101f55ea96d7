// The job datum panel over the strict fake window and the fake clock, on a recording job: live
// datum edits from the radios, the offset box and typed offsets, and what OK and Cancel leave.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/tests/FakeJobTarget.h"
#include "forms/toolpath/uiJobDatumForm.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/kcAppMonitor.h"
#include "foundation/services/utBitmapResource.h"
#include "foundation/services/utDialogTemplate.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeClock.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcToolpathManager.h"

namespace {

using Form = uiJobDatumForm;

// The datum controls as the derived forms' templates hold them.
utDialogTemplate DatumTemplate()
{
    using Kind = utControlKind;
    // TestForm passes the same id, 59901, to the form's constructor.
    utDialogTemplate t(59901, 200, 160);
    Form::AddDatumControls(t, 2, false);
    t.Add(Kind::Button, Form::Ok, {90, 140, 50, 14});
    t.Add(Kind::Button, Form::Cancel, {146, 140, 50, 14});
    return t;
}

// The smallest concrete form. It doesn't own the job, which must outlive it. The last option,
// 32800, is the command the cancel test expects to find posted to the main window.
class TestForm : public Form {
public:
    TestForm(mcMaterialBlock* block, uiJobTarget* job)
        : Form(59901, block, Options{true, false, false, false, false, 32800}), m_job(job)
    {
    }

protected:
    // The form's edits reach the recording job through this override. While the base constructor
    // runs, the override isn't in effect and m_job isn't set, so the job is usable only once the
    // form is fully built.
    uiJobTarget* JobTarget() override { return m_job; }

private:
    uiJobTarget* m_job;
};

// Counts the job setup notifications in order.
struct SetupMonitor : kcAppMonitor {
    // 6 stands for the first notification and 7 for the late one, so one vector shows both the
    // count and the order.
    std::vector<int> seen;
    void OnJobSetupChanged() override { seen.push_back(6); }
    void OnJobSetupChangedLate() override { seen.push_back(7); }
};

// The form is declared last and so destroyed first, while the block, job and window it points to
// still exist.
class JobDatumForm : public ::testing::Test {
protected:
    // The form edits the fixture's block in place, so the start block is copied into it and the
    // objects' positions are saved before the form is initialised. A failed ASSERT_TRUE here
    // leaves only this helper, not the test that called it.
    void Open(const mcMaterialBlock& start)
    {
        block = start;
        before = job.objects;
        form = std::make_unique<TestForm>(&block, &job);
        form->Attach(&window);
        ASSERT_TRUE(form->OnInitDialog());
    }
    // The distance is measured from the positions at Open, not from the last change, so (0, 0)
    // means the objects are back where they began.
    void ExpectMovedBy(double dx, double dy)
    {
        for (size_t i = 0; i < before.size(); ++i)
            for (size_t j = 0; j < before[i].size(); ++j) {
                EXPECT_NEAR(job.objects[i][j].x, before[i][j].x + dx, 1e-9) << i << ", " << j;
                EXPECT_NEAR(job.objects[i][j].y, before[i][j].y + dy, 1e-9) << i << ", " << j;
            }
    }

    testsupport::ScopedSettings settings;
    testsupport::FakeClock clock;
    std::vector<int> posted;
    // The hooks give the form a made-up main window handle and collect the commands posted to that
    // window instead of sending them.
    testsupport::ScopedWindowHooks windowHooks{
        {[] { return WindowHandle(1); }, {}, [this](int c) { posted.push_back(c); }}};
    mcMaterialBlock block;
    toolpathtest::FakeJob job;
    std::vector<std::vector<gePoint2>> before;
    testsupport::FakeDialogWindow window{DatumTemplate()};
    std::unique_ptr<TestForm> form;
};

TEST_F(JobDatumForm, ARadioMovesTheObjectsAndCancelPutsEverythingBack)
{
    // A separate copy is kept because the live edits change the fixture's block itself.
    const mcMaterialBlock opening = toolpathtest::Block(600, 400, 20);
    Open(opening);
    EXPECT_EQ(window.GetCheck(Form::DatumRadio0), 1);
    EXPECT_EQ(window.GetCheck(Form::UseOffset), 0) << "a datum on its corner needs no offset";
    // The radios are set by hand as a click would leave them, old one off and new one on, before
    // the command arrives. A radio's id is DatumRadio0 plus the origin code, so + 4 is the centre.
    window.SetCheck(Form::DatumRadio0, 0);
    window.SetCheck(Form::DatumRadio0 + 4, 1);
    form->OnCommand(Form::DatumRadio0 + 4);
    // The block's centre lay at (300, 200) from the lower left datum and becomes (0, 0), so
    // everything moves by (-300, -200).
    ExpectMovedBy(-300, -200);
    EXPECT_EQ(block.GetXYOrigin(), mcMaterialBlock::XYCentre);
    EXPECT_EQ(form->FindImage(1000)->state, 1);

    form->OnCommand(Form::Cancel);
    EXPECT_TRUE(block == opening);
    ExpectMovedBy(0, 0);
    // One command in the whole test: it comes with the end of the form, and the live edit adds
    // none.
    EXPECT_EQ(posted, (std::vector<int>{32800}));
}

TEST_F(JobDatumForm, ACompositeThatCannotBeShownReloadsTheControls)
{
    const mcMaterialBlock opening = toolpathtest::Block(600, 400, 20);
    Open(opening);
    // The job starts refusing only after the form has opened, so the refusal hits the radio's edit
    // and not the opening.
    job.compositeAnswers = false;
    window.SetCheck(Form::DatumRadio0, 0);
    window.SetCheck(Form::DatumRadio0 + 4, 1);
    form->OnCommand(Form::DatumRadio0 + 4);
    EXPECT_TRUE(block == opening);
    ExpectMovedBy(0, 0);
    // Without the reload the radios would show the centre while the block still has its datum at
    // the lower left.
    EXPECT_EQ(window.GetCheck(Form::DatumRadio0), 1) << "the controls show the block again";
    EXPECT_EQ(window.GetCheck(Form::DatumRadio0 + 4), 0);
}

TEST_F(JobDatumForm, UncheckingTheOffsetPutsTheDatumBackOnItsCorner)
{
    Open(toolpathtest::Block(600, 400, 20, true, 0, {25, -40}));
    ASSERT_EQ(window.GetCheck(Form::UseOffset), 1);
    EXPECT_EQ(window.GetControlText(Form::OffsetX), "25.0");
    EXPECT_TRUE(window.IsControlEnabled(Form::OffsetX));
    window.SetCheck(Form::UseOffset, 0);
    form->OnCommand(Form::UseOffset);
    EXPECT_EQ(window.GetControlText(Form::OffsetX), "0.0");
    EXPECT_EQ(window.GetControlText(Form::OffsetY), "0.0");
    EXPECT_FALSE(window.IsControlEnabled(Form::OffsetX));
    EXPECT_NEAR(block.GetXYOriginPoint().x, 0.0, 1e-12);
    EXPECT_NEAR(block.GetXYOriginPoint().y, 0.0, 1e-12);
    // The offset is where the corner lies in job coordinates. Taking it from (25, -40) to (0, 0)
    // moves the objects by (-25, 40).
    ExpectMovedBy(-25, 40);
}

TEST_F(JobDatumForm, ATypedOffsetWaitsForTheTimerAndForTheWorkToEnd)
{
    Open(toolpathtest::Block(600, 400, 20, true, 0, {1, 1}));
    // The offset goes from 1 to 51, so the objects should move by 50 in X.
    window.SetControlText(Form::OffsetX, "51");
    form->OnCommand(Form::OffsetX, utNotify::EditChange);
    clock.Advance(999);
    EXPECT_TRUE(job.applied.empty()) << "nothing before the timer";
    // Work begins 1 ms before the timer is due. The ticks at 1000 and 2000 ms find the program
    // busy and arm the timer again; work then ends, and the tick at 3000 ms applies the offset,
    // once.
    ChangeWorkingCount(true);
    clock.Advance(1);
    clock.Advance(1000);
    EXPECT_TRUE(job.applied.empty()) << "re-armed while working";
    ChangeWorkingCount(false);
    clock.Advance(1000);
    ASSERT_EQ(job.applied.size(), 1u);
    ExpectMovedBy(50, 0);
    EXPECT_NEAR(block.GetXYOriginPoint().x, 51.0, 1e-12);
}

TEST_F(JobDatumForm, OkKeepsTheChangeAndTellsTheMonitorsInOrder)
{
    // An open job with a tiling, which a moved datum drops.
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    mcToolpathManager toolpaths;
    KorvaneCadDoc document(&toolpaths);
    testsupport::ScopedActiveDocument active(&document);
    Open(toolpathtest::Block(600, 400, 20));
    // With true the panel manager is made if there is none; with false it is only looked up. The
    // null further down therefore shows that the moved datum dropped it.
    ASSERT_NE(toolpaths.GetDicedPanelManager(true), nullptr);
    EXPECT_EQ(GetJobDatumFormCount(), 1);
    window.SetCheck(Form::DatumRadio0, 0);
    window.SetCheck(Form::DatumRadio0 + 2, 1);
    form->OnCommand(Form::DatumRadio0 + 2);
    // The monitor is made after the live edit, so it sees only what CommitToJob and OK send.
    // Calling both must still give one 6 and one 7.
    SetupMonitor monitor;
    EXPECT_TRUE(form->CommitToJob()) << "the datum moved";
    form->OnCommand(Form::Ok);
    EXPECT_EQ(monitor.seen, (std::vector<int>{6, 7}));
    EXPECT_EQ(block.GetXYOrigin(), mcMaterialBlock::XYUpperRight);
    ExpectMovedBy(-600, -400);
    EXPECT_EQ(toolpaths.GetDicedPanelManager(false), nullptr);
    EXPECT_TRUE(document.IsModified());
    // The form is destroyed by hand while the local document and job hooks still exist; the
    // fixture would destroy it only after they are gone. The count below also needs it gone.
    form.reset();
    EXPECT_EQ(GetJobDatumFormCount(), 0);
}

TEST(DatumPictures, EachMarksItsDatumInRedOnTheBlock)
{
    // The pictures must be registered before LoadAlphaBitmap can find them by id.
    uiJobDatumForm::RegisterDatumPictures();
    // Image per origin code: 998 lower left, 999 lower right, 1000 centre, 1001 upper left, 1002
    // upper right; the block's corners lie 9 pixels in from the picture's edges (105 by 63), and
    // the mark is a ring 6 to 8 pixels around the datum.
    struct Case {
        // Y runs downwards in the picture, so the lower datums have y = 63 - 9 = 54 and the right
        // ones x = 105 - 9 = 96.
        int id, x, y;
    } const cases[] = {{998, 9, 54}, {999, 96, 54}, {1000, 53, 32}, {1001, 9, 9}, {1002, 96, 9}};
    for (const Case& c : cases) {
        const auto picture = LoadAlphaBitmap(c.id);
        ASSERT_TRUE(picture) << c.id;
        ASSERT_EQ(picture->width, 105);
        ASSERT_EQ(picture->height, 63);
        for (const Case& other : cases) {
            // Seven pixels to the right lies in the middle of the 6 to 8 pixel ring, and 96 + 7 =
            // 103 is still inside the width of 105. Opaque red must be there for the picture's own
            // datum and absent at the other four.
            const bool ring = picture->At(other.x + 7, other.y) == 0xFFFF0000u;
            EXPECT_EQ(ring, other.id == c.id) << c.id << " at the datum of " << other.id;
        }
    }
}

// The five radios stand on the block's corners and centre in the picture, each on the datum its
// code names (0 lower left, 1 lower right, 2 upper right, 3 upper left, 4 centre), and the pictures
// lie on each other.
TEST(DatumPictures, TheRadiosStandOnTheirDatumsOnThePicture)
{
    // The datum controls the job setup form takes, and the toolpath position form's own.
    const utDialogTemplate* position = FindDialogTemplate(594);
    ASSERT_NE(position, nullptr);
    for (const utDialogTemplate& t : {DatumTemplate(), *position}) {
        SCOPED_TRACE(t.id);
        const utDialogControl* picture = t.Find(998);
        ASSERT_NE(picture, nullptr);
        for (int id = 999; id <= 1002; ++id)
            EXPECT_EQ(t.Find(id)->rect, picture->rect) << id;
        // Y runs downwards in dialog units too, so top is the smaller value and bottom the larger.
        const int left = picture->rect.x + Form::kBlockInset, top = picture->rect.y + Form::kBlockInset;
        const int right = picture->rect.x + picture->rect.cx - Form::kBlockInset;
        const int bottom = picture->rect.y + picture->rect.cy - Form::kBlockInset;
        // The array is indexed by origin code, so its order must stay lower left, lower right,
        // upper right, upper left, centre.
        struct Corner {
            int x, y;
        } const corners[] = {
            {left, bottom}, {right, bottom}, {right, top}, {left, top}, {(left + right) / 2, (top + bottom) / 2}};
        for (int code = 0; code < 5; ++code) {
            const utDialogUnitRect radio = t.Find(Form::DatumRadio0 + code)->rect;
            EXPECT_EQ(radio.x + radio.cx / 2, corners[code].x) << code;
            EXPECT_EQ(radio.y + radio.cy / 2, corners[code].y) << code;
        }
    }
}

} // namespace
