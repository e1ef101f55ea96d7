// The circular copy form on a job with a 2D view: the copies' angles and orientation, the spin,
// the centre following the select tool's handle both ways without echo, and the anchor after.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "cad/kcCadContour.h"
#include "document/kcClipboard.h"
#include "document/umUndoRedoManager.h"
#include "forms/drawing/tests/CopyFormFixture.h"
#include "forms/drawing/uiCircularCopyForm.h"
#include "view2d/kcShapeBuilders.h"
#include "view2d/kcViewSelectTool.h"

namespace {

using copyformtest::CopyFormTest;
using Form = uiCircularCopyForm;

// The strict window whose edits tell the form of every text written into them, as real edits do:
// what lets an echo between the fields and the handle show.
class EchoingWindow : public testsupport::FakeDialogWindow {
public:
    using FakeDialogWindow::FakeDialogWindow;
    // The text is stored before the form is told, so a handler that reads the field back sees the
    // new value. Writes by the test and by the form count alike.
    void SetControlText(int id, const std::string& text) override
    {
        FakeDialogWindow::SetControlText(id, text);
        if (id == Form::CentreX || id == Form::CentreY) {
            ++centreWrites;
            if (form)
                form->OnCommand(id, utNotify::EditChange);
        }
    }
    // Not owned, and null until the form has been initialised; while null, writes are counted but
    // not reported.
    utTaskPanelDlg* form = nullptr;
    int centreWrites = 0;
};

// Tells the two ways the centre can change apart: typing into the fields arrives as CentreSet,
// dragging the handle as CentreMoved.
class CountingMonitor : public kcRotationHandleMonitor {
public:
    void CentreSet(const gePoint2&) override { ++set; }
    void CentreMoved(const gePoint2&) override { ++moved; }
    int set = 0, moved = 0;
};

class CircularCopyTest : public CopyFormTest {
protected:
    void SetUp() override
    {
        CopyFormTest::SetUp();
        // The centre is static and outlives each form, so without a reset one test's centre would
        // be the next one's start.
        Form::ResetCentre();
    }
    void TearDown() override
    {
        CopyFormTest::TearDown();
        // After the base teardown, so that a centre stored while the fixture comes down does not
        // stay either.
        Form::ResetCentre();
    }
    // The form over a w x h rectangle centred on (10, 0), the circle's centre typed as (0, 0).
    Form* OpenOn(double w, double h)
    {
        // The rectangle sits on the positive x axis, 10 from the origin: 4 x 1 has its corner at
        // (8, -0.5). The source is thus at angle 0 and every copy belongs on a circle of radius
        // 10.
        Select(Add(CreateRectangle(w, h, {10 - w / 2, -h / 2}, 0)));
        kcFormArguments arguments;
        arguments.document = document.get();
        std::unique_ptr<utTaskPanelDlg> made = MakeForm("uiCircularCopyForm", arguments);
        auto* form = dynamic_cast<Form*>(made.get());
        if (!form)
            return nullptr;
        // The previous form goes before the window is replaced below, since a test may call this
        // several times in a loop.
        shell.drawing.RemoveAll();
        auto echoing = std::make_unique<EchoingWindow>(Form::kTemplateId);
        echo = echoing.get();
        window = std::move(echoing);
        shell.drawing.ShowForm(std::move(made), 0, 0, 0);
        static_cast<utTaskPanelDlg*>(form)->Attach(window.get());
        form->OnInitDialog();
        // Set only after OnInitDialog, so the first filling of the fields is not reported as
        // typing.
        echo->form = form;
        Type(*form, Form::CentreX, "0");
        Type(*form, Form::CentreY, "0");
        return form;
    }
    // With total the angle is shared out over all the items; otherwise it is the step from one
    // item to the next. Both checks are set so that just one is on when the command goes out.
    void SetAngle(Form& form, int items, bool total, double angle)
    {
        Type(form, Form::Items, std::to_string(items));
        window->SetCheck(Form::TotalRadio, total ? 1 : 0);
        window->SetCheck(Form::BetweenRadio, total ? 0 : 1);
        form.OnCommand(total ? Form::TotalRadio : Form::BetweenRadio);
        Type(form, Form::Angle, std::to_string(angle));
    }
    // The angles (degrees, in [-360, 0)) of the copies' box centres about the origin, the source
    // left out, in rising order of their clockwise distance.
    std::vector<double> CopyAngles()
    {
        std::vector<double> out;
        for (kcCadObject* object : Objects()) {
            const geBox2 box = object->GetExtents();
            const double x = (box.min.x + box.max.x) / 2, y = (box.min.y + box.max.y) / 2;
            double a = std::atan2(y, x) * 180 / M_PI;
            // Rounding to a thousandth of a degree removes floating-point noise, so the source
            // compares equal to 0 in the next test.
            a = std::round(a * 1000) / 1000;
            if (a == 0)
                continue;
            // atan2 yields -180 to 180, so a copy at 90 becomes -270, its clockwise distance from
            // the source.
            out.push_back(a > 0 ? a - 360 : a);
        }
        std::sort(out.begin(), out.end(), std::greater<>());
        return out;
    }
    EchoingWindow* echo = nullptr;
};

TEST_F(CircularCopyTest, CopiesFollowClockwiseSteps)
{
    // The item count includes the source, so 4 items give 3 copies. A total is divided by the
    // items, not by the gaps: 180/4 = 45 puts the last copy at -135, and 360/12 = 30 leaves none
    // on top of the source.
    struct Case {
        int items;
        bool total;
        double angle;
        std::vector<double> angles;
    } cases[] = {
        {12, true, 360, {-30, -60, -90, -120, -150, -180, -210, -240, -270, -300, -330}},
        {4, true, 180, {-45, -90, -135}},
        {4, false, 90, {-90, -180, -270}},
    };
    for (const Case& c : cases) {
        Form* form = OpenOn(2, 2);
        ASSERT_NE(form, nullptr);
        SetAngle(*form, c.items, c.total, c.angle);
        ASSERT_TRUE(window->IsControlEnabled(Form::CopyButton));
        const size_t before = document->GetUndoManager().GetUndoCount();
        form->OnCommand(Form::CopyButton);
        const std::vector<double> got = CopyAngles();
        ASSERT_EQ(got.size(), c.angles.size()) << c.items << " over " << c.angle;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.angles[i], 1e-6) << i;
        EXPECT_EQ(document->GetUndoManager().GetUndoCount(), before + 1);
        EXPECT_EQ(static_cast<int>(document->GetSelection().GetCount()), c.items);
        // The anchor must be the circle's centre, not the middle of the selected vectors. The
        // half-circle row tells these apart; round a full circle they coincide.
        const gePoint2 anchor = document->GetSelection().GetRotationAnchor().GetPoint();
        EXPECT_NEAR(anchor.x, 0, 1e-9);
        EXPECT_NEAR(anchor.y, 0, 1e-9);
        ClearJob();
    }
}

TEST_F(CircularCopyTest, WithoutRotationEachCopyKeepsItsOrientation)
{
    for (bool rotate : {true, false}) {
        Form* form = OpenOn(4, 1);
        SetAngle(*form, 4, false, 90);
        window->SetCheck(Form::RotateCheck, rotate ? 1 : 0);
        form->OnCommand(Form::RotateCheck);
        form->OnCommand(Form::CopyButton);
        ASSERT_EQ(Objects().size(), 4u);
        for (kcCadObject* object : Objects()) {
            const geBox2 box = object->GetExtents();
            const double x = (box.min.x + box.max.x) / 2, y = (box.min.y + box.max.y) / 2;
            EXPECT_NEAR(std::hypot(x, y), 10, 1e-9) << "box centre on the circle";
            // A 4 x 1 box keeps width 4 after a half turn and gets width 1 after a quarter turn.
            // So only the copies at (0, 10) and (0, -10) show whether the shape was turned.
            const bool upright = std::fabs(box.width() - 4) < 1e-9;
            const bool quarter = std::fabs(std::fabs(y) - 10) < 1e-9;
            EXPECT_EQ(upright, !rotate || !quarter) << "rotate " << rotate << " at " << x << "," << y;
        }
        ClearJob();
    }
}

TEST_F(CircularCopyTest, SpinNeverBelowTwo)
{
    Form* form = OpenOn(2, 2);
    Type(*form, Form::Items, "3");
    // The first step goes from 3 to 2, and the other two must change nothing. Two items are the
    // source and a single copy.
    for (int i = 0; i < 3; ++i)
        form->OnCommand(Form::ItemsSpin, utNotify::SpinDown);
    EXPECT_EQ(form->GetItems(), 2);
    EXPECT_EQ(Text(Form::Items), "2");
    form->OnCommand(Form::ItemsSpin, utNotify::SpinUp);
    EXPECT_EQ(form->GetItems(), 3);
    Type(*form, Form::Items, "0");
    EXPECT_EQ(form->GetItems(), 2);
    EXPECT_EQ(Text(Form::Items), "2");
}

TEST_F(CircularCopyTest, HandleAndFieldsFollowEachOtherWithoutEcho)
{
    Form* form = OpenOn(2, 2);
    auto* select = dynamic_cast<kcViewSelectTool*>(document->GetActiveTool());
    ASSERT_NE(select, nullptr);
    // The handle belongs to the select tool, which stays the active tool while this form is open.
    kcCentreOfRotationHandle& handle = select->GetRotationHandle();
    CountingMonitor counted;
    ASSERT_TRUE(counted.Watch(&handle));

    // Typing X moves the handle at once, and the fields are not written back.
    echo->centreWrites = 0;
    echo->SetControlText(Form::CentreX, "25\n"); // the edit tells the form itself
    EXPECT_EQ(counted.set, 1);
    EXPECT_EQ(echo->centreWrites, 1) << "only the typed text";
    EXPECT_NEAR(handle.GetCentre().x, 25, 1e-12);
    EXPECT_NEAR(handle.GetCentre().y, 0, 1e-12);
    // A formula reads as its value; a failing one moves nothing.
    Type(*form, Form::CentreY, "2*3");
    // The formula gives 6; the unfinished one after it must leave that 6 in place instead of
    // falling back to 0.
    EXPECT_NEAR(handle.GetCentre().y, 6, 1e-12);
    Type(*form, Form::CentreY, "2*(");
    EXPECT_NEAR(handle.GetCentre().y, 6, 1e-12);

    // Dragging the handle writes the fields, which do not move the handle again.
    counted.set = counted.moved = 0;
    echo->centreWrites = 0;
    handle.BeginDrag();
    handle.DragTo({-7, 3}, nullptr);
    EXPECT_EQ(Text(Form::CentreX), "-7.0");
    EXPECT_EQ(Text(Form::CentreY), "3.0");
    EXPECT_EQ(counted.moved, 1);
    EXPECT_EQ(counted.set, 0) << "the written fields echoed back to the handle";
    // One write for each field. Each one also sends an EditChange to the form, so without a guard
    // the set count above would not be 0.
    EXPECT_EQ(echo->centreWrites, 2);
    EXPECT_NEAR(Form::Centre().x, -7, 1e-12);
}

TEST_F(CircularCopyTest, CentreStartsOnTheMaterialAndLivesForTheRun)
{
    Form::ResetCentre();
    {
        kcFormArguments arguments;
        arguments.document = document.get();
        std::unique_ptr<utTaskPanelDlg> made = MakeForm("uiCircularCopyForm", arguments);
        // The form is made and destroyed without being shown or given a window; making it is
        // enough to place the centre, which stays after it is gone.
        ASSERT_NE(made, nullptr);
    }
    EXPECT_NEAR(Form::Centre().x, 100, 1e-12);
    EXPECT_NEAR(Form::Centre().y, 50, 1e-12);
    // Centre returns a reference to the shared value, so this stands for a centre the user chose
    // earlier in the run. The second form must keep it and not start at (100, 50) again.
    Form::Centre() = {3, 4};
    kcFormArguments arguments;
    arguments.document = document.get();
    std::unique_ptr<utTaskPanelDlg> again = MakeForm("uiCircularCopyForm", arguments);
    EXPECT_NEAR(Form::Centre().x, 3, 1e-12);
}

} // namespace
