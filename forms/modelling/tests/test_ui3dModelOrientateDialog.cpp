// The imported model placement form on the strict fake window, over a 10 x 20 x 30 box: the
// orientations and turns, the typed sizes, the 25.4 button, the depth, the perspective, the
// components OK makes as one undo step, and its scene as the software 3D view draws it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "calc/models/triModel.h"
#include "components/cmInstanceNode.h"
#include "components/cmModelNode.h"
#include "components/cmObjectNode.h"
#include "forms/modelling/ModelPlacement.h"
#include "forms/modelling/tests/ModelFixtures.h"
#include "forms/modelling/tests/ModellingJob.h"
#include "forms/modelling/ui3dModelOrientateDialog.h"
#include "foundation/imaging/k3dImageBuffer.h"
#include "foundation/params/utParameterList.h"
#include "foundation/services/k3dIGraphicsView.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/ImageBufferGolden.h"
#include "view3d/k3dGraphicsView.h"
#include "view3d/k3dPlane.h"

namespace {

using Form = ui3dModelOrientateDialog;
using modelfixtures::Box;

// Stands in for the message boxes, so a test can run a form that asks something without anyone
// there to answer. Each text goes into shown in the order it came, and the same answer is given
// until the test changes it.
class Boxes : public MessageHandler {
public:
    int Show(WindowHandle, const std::string& text, const std::string&, unsigned flags) override
    {
        shown.push_back({text, flags});
        return answer;
    }
    struct Box {
        std::string text;
        unsigned flags;
    };
    std::vector<Box> shown;
    int answer = IDYES;
};

// The members are destroyed in reverse order, which the form relies on: it goes first, while the
// window it is attached to still exists, and the handler goes before the boxes it points to.
class PlacementForm : public modellingtest::ModellingJob {
protected:
    void Open(std::shared_ptr<triModel> model)
    {
        // The path is more than a label. The tests expect it in the parameter list of the
        // component made and in the message that refuses a model, and the component's name "Part"
        // matches its file name.
        form = std::make_unique<Form>(document.get(), "/models/part.stl", std::move(model));
        form->Attach(&window);
        form->OnInitDialog();
    }
    void Open() { Open(Box({0, 0, 0}, {10, 20, 30})); }
    geBox3 Bounds() const { return form->GetModel().GetBounds(); }
    void Type(int id, const std::string& text)
    {
        // Setting the text alone tells the form nothing, so the notification is sent by hand. A
        // blank at the end of the text makes the form apply the value at once. Without it the
        // value waits for ApplySize.
        window.SetControlText(id, text);
        form->OnCommand(id, utNotify::EditChange);
    }
    void Slide(int id, int position)
    {
        // The position has to be in the window before the notification, as the notification
        // carries only the control's id and the form must fetch the position itself.
        window.SetPos(id, position);
        form->OnCommand(id, utNotify::Scroll);
    }
    void Tick(int id, bool on)
    {
        window.SetCheck(id, on ? 1 : 0);
        form->OnCommand(id);
    }

    testsupport::FakeDialogWindow window{Form::kTemplateId};
    Boxes boxes;
    testsupport::ScopedMessageHandler handler{&boxes};
    std::unique_ptr<Form> form;
};

// Compares the corners one coordinate at a time, so a failure names the side that is off. The
// default tolerance leaves room for the rounding of turns and scalings.
void ExpectBox(const geBox3& b, const gePoint3& lo, const gePoint3& hi, double tol = 1e-4)
{
    EXPECT_NEAR(b.min.x, lo.x, tol);
    EXPECT_NEAR(b.min.y, lo.y, tol);
    EXPECT_NEAR(b.min.z, lo.z, tol);
    EXPECT_NEAR(b.max.x, hi.x, tol);
    EXPECT_NEAR(b.max.y, hi.y, tol);
    EXPECT_NEAR(b.max.z, hi.z, tol);
}

TEST_F(PlacementForm, OrientationsAndTurnsStartFromTheModelAsRead)
{
    Open();
    EXPECT_EQ(window.GetCheck(Form::Orient0), 1);
    EXPECT_EQ(window.GetCheck(Form::RotateView), 1);
    // Orientation 2: the +Y face goes to -Z (270 about X).
    form->OnCommand(Form::Orient2);
    // With 270 degrees about X, y becomes the old z and z becomes minus the old y. The 30 of depth
    // therefore lies along Y, and the 20 of height runs from -20 to 0.
    ExpectBox(Bounds(), {0, 0, -20}, {10, 30, 0});
    // Orientation 3: to +Z.
    form->OnCommand(Form::Orient3);
    // With 90 degrees about X, y becomes -z and z becomes y. Had this turn been added to
    // orientation 2, 270 + 90 would have given the box as read, {0, 0, 0} to {10, 20, 30}.
    ExpectBox(Bounds(), {0, -30, 0}, {10, 0, 20});

    // A size and a Z shift, then -90 twice: turned by -90 from orientation 3 alone.
    Type(Form::Width, "20 ");
    Slide(Form::DepthSlider, 50);
    form->OnCommand(Form::TurnMinus90);
    form->OnCommand(Form::TurnMinus90);
    // The second press does not add up to -180: the angle is the one of the button, counted from
    // the orientation.
    EXPECT_EQ(form->GetTurnAngle(), -90);
    // From orientation 3, x becomes the old y and y becomes minus the old x: -30 to 0 and -10 to
    // 0. Two turns added together would give a width of 10, and a kept size would give 60.
    ExpectBox(Bounds(), {-30, -10, 0}, {0, 0, 20});
    EXPECT_EQ(window.GetCheck(Form::RotateView), 1);
    EXPECT_EQ(window.GetControlText(Form::Width), "30.0");
}

TEST_F(PlacementForm, ProportionalSizesApplyOnATrailingBlankAndWaitOtherwise)
{
    Open();
    EXPECT_EQ(window.GetCheck(Form::KeepProportions), 1);
    EXPECT_FALSE(window.IsControlEnabled(Form::ApplySize));
    // Without a trailing blank only the other two fields follow, by the factor 40 / 10 = 4: 20
    // becomes 80 and 30 becomes 120. The model keeps its size and ApplySize becomes available.
    Type(Form::Width, "40");
    EXPECT_EQ(window.GetControlText(Form::Height), "80.0");
    EXPECT_EQ(window.GetControlText(Form::Depth), "120.0");
    ExpectBox(Bounds(), {0, 0, 0}, {10, 20, 30});
    EXPECT_TRUE(window.IsControlEnabled(Form::ApplySize));
    form->OnCommand(Form::ApplySize);
    EXPECT_NEAR(Bounds().sizeX(), 40, 1e-4);
    EXPECT_NEAR(Bounds().sizeZ(), 120, 1e-4);
    EXPECT_FALSE(window.IsControlEnabled(Form::ApplySize));

    // The blank applies the size without the button. The factor is now 10 / 40, taken from the
    // model's present size, so 80 goes back to 20 and 120 to 30. The field is rewritten without
    // the blank.
    Type(Form::Width, "10 ");
    EXPECT_EQ(window.GetControlText(Form::Width), "10.0");
    EXPECT_NEAR(Bounds().sizeY(), 20, 1e-4);
    EXPECT_NEAR(Bounds().sizeZ(), 30, 1e-4);
    EXPECT_FALSE(form->SizesEdited());
}

TEST_F(PlacementForm, UnitButtonMultipliesThenDividesAndRestartsAfterAnOrientation)
{
    // Fixes the units for the length of the test, so the widths expected below do not depend on
    // the settings the test run starts with.
    testsupport::ScopedUnits metric(true);
    Open();
    form->OnCommand(Form::UnitFactor);
    EXPECT_NEAR(Bounds().sizeX(), 254, 1e-3);
    form->OnCommand(Form::UnitFactor);
    EXPECT_NEAR(Bounds().sizeX(), 10, 1e-4);
    form->OnCommand(Form::UnitFactor);
    EXPECT_EQ(form->GetUnitFactorState(), 2);
    // An orientation starts again from the model as read, so the factor applied so far is gone.
    // The state has to return to 0 with it, and the next press then multiplies again: 10 x 25.4 =
    // 254.
    form->OnCommand(Form::Orient1);
    EXPECT_EQ(form->GetUnitFactorState(), 0);
    EXPECT_NEAR(Bounds().sizeX(), 10, 1e-4);
    form->OnCommand(Form::UnitFactor);
    EXPECT_NEAR(Bounds().sizeX(), 254, 1e-3);
}

TEST_F(PlacementForm, DepthSliderPlacesTheModelOnZero)
{
    Open();
    // The slider gives the share of the model's height that stands above zero. At 100 the bottom
    // is on zero, at 0 the top is, and at 50 the box of 30 begins at -15.
    Slide(Form::DepthSlider, 100);
    EXPECT_NEAR(Bounds().min.z, 0, 1e-5);
    Slide(Form::DepthSlider, 0);
    EXPECT_NEAR(Bounds().max.z, 0, 1e-5);
    EXPECT_EQ(window.GetControlText(Form::TopHeightText), "0.000");
    Slide(Form::DepthSlider, 50);
    EXPECT_NEAR(Bounds().min.z, -15, 1e-5);
    EXPECT_EQ(window.GetPos(Form::DepthSlider), 50);
    // Wholly below zero: the top shows 0.
    Type(Form::TopHeightEdit, "-5 ");
    // The typed value places the top of the model itself at -5. Only the text beside it stops at
    // zero, so the two must not be compared with each other.
    EXPECT_NEAR(Bounds().max.z, -5, 1e-5);
    EXPECT_EQ(window.GetControlText(Form::TopHeightText), "0.000");
    form->OnCommand(Form::BottomOnZero);
    EXPECT_NEAR(Bounds().min.z, 0, 1e-5);
    // The button has to move the slider as well. A slider left at its old position would no longer
    // describe where the model stands.
    EXPECT_EQ(window.GetPos(Form::DepthSlider), 100);
}

TEST_F(PlacementForm, PerspectiveFromFarToNearAndBackRestoresEveryVertex)
{
    Open();
    Slide(Form::DepthSlider, 0);
    // Taken after the depth was set and before the perspective is on, so this is the exact state
    // that switching the perspective off has to bring back.
    const std::vector<k3dVertex> before = ModelPlacement::SnapshotVertices(form->GetModel());
    Tick(Form::Perspective, true);
    // The orientations are locked while the perspective is on and are free again once it is off,
    // as the last check of this test shows.
    EXPECT_FALSE(window.IsControlEnabled(Form::Orient1));
    EXPECT_TRUE(window.IsControlEnabled(Form::PerspectiveSlider));
    // The perspective starts from far away, at a hundred times the box's depth of 30, where it
    // hardly changes the shape.
    EXPECT_DOUBLE_EQ(form->GetFocalDistance(), 3000);
    Slide(Form::PerspectiveSlider, 100);
    // The depth is the largest extent: the eye stays just above the bottom.
    EXPECT_GT(form->GetFocalDistance(), 30);
    EXPECT_TRUE(ModelPlacement::VerticesFinite(form->GetModel()));
    EXPECT_EQ(window.GetControlText(Form::PerspectiveValue), "100%");
    // Leaves the slider between its ends, so the way back has to work from a distance in the
    // middle too and not only from the far one.
    Slide(Form::PerspectiveSlider, 40);
    Tick(Form::Perspective, false);
    EXPECT_EQ(form->GetFocalDistance(), 0);
    const std::vector<k3dVertex> after = ModelPlacement::SnapshotVertices(form->GetModel());
    // An assertion that ends the test, because the loop below reads both lists with the same
    // index.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        // Far tighter than the 1e-4 used for the sizes: vertices that drifted a little with every
        // move of the slider would fail here.
        EXPECT_NEAR(after[i].x, before[i].x, 1e-9);
        EXPECT_NEAR(after[i].y, before[i].y, 1e-9);
        EXPECT_NEAR(after[i].z, before[i].z, 1e-9);
    }
    EXPECT_TRUE(window.IsControlEnabled(Form::Orient1));
}

TEST_F(PlacementForm, FlatModelSizesWithoutNaN)
{
    // Both corners lie at z = 2, so the depth is 0. A factor worked out as new depth over old
    // depth would be 0 / 0 and would spread NaN through the vertices.
    Open(Box({0, 0, 2}, {10, 20, 2}));
    Type(Form::Width, "40 ");
    EXPECT_TRUE(ModelPlacement::VerticesFinite(form->GetModel()));
    EXPECT_NEAR(Bounds().sizeY(), 80, 1e-4);
    // Compared exactly: the factor of 4 takes the height from 20 to 80, but a depth of zero has to
    // stay zero and not become a small remainder.
    EXPECT_EQ(Bounds().sizeZ(), 0);
    form->OnCommand(Form::CentreModel);
    Tick(Form::Perspective, true);
    Slide(Form::PerspectiveSlider, 100);
    EXPECT_TRUE(ModelPlacement::VerticesFinite(form->GetModel()));
}

TEST_F(PlacementForm, OkMakesOneComponentAsOneUndoStep)
{
    Open(Box({0, 0, -2}, {8, 6, 3}));
    // Read after the form is open, so the difference below counts only what OK adds to the
    // history.
    const size_t steps = History().GetUndoCount();
    form->OnCommand(Form::Ok);
    EXPECT_TRUE(form->IsClosed());
    // The count is asserted first because the lines below use the head of the list.
    ASSERT_EQ(models->GetRoot().GetCount(), 1u);
    cmObjectNode* made = models->GetRoot().GetHead();
    EXPECT_EQ(made->GetName(), "Part");
    ASSERT_NE(made->GetParameterList(), nullptr);
    EXPECT_EQ(made->GetParameterList()->GetString("Imported3dModel", "", false), "/models/part.stl");
    EXPECT_EQ(History().GetUndoCount(), steps + 1);
    // A single undo has to remove the component completely, which shows that no part of the work
    // was left outside the step.
    document->OnEditUndo();
    EXPECT_EQ(models->GetRoot().GetCount(), 0u);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(PlacementForm, TwoSidesMakeTopAndBottomComponentsUnselected)
{
    Open(Box({0, 0, -2}, {8, 6, 3}));
    Tick(Form::TwoSides, true);
    // With two sides, what lies below zero becomes a component of its own, so the choice to cut it
    // away is not offered.
    EXPECT_FALSE(window.IsControlEnabled(Form::CutBelowZero));
    const size_t steps = History().GetUndoCount();
    form->OnCommand(Form::Ok);
    ASSERT_EQ(models->GetRoot().GetCount(), 2u);
    const cmGroupNode& root = models->GetRoot();
    // The suffixes come from the string table, as the form's own do, so the test holds whatever
    // the language of the texts. The top comes first in the list and the bottom last.
    EXPECT_EQ(root.GetHead()->GetName(), "Part" + LoadStringId(Form::TextTopSuffix));
    EXPECT_EQ(root.GetAt(root.GetTailPosition())->GetName(), "Part" + LoadStringId(Form::TextBottomSuffix));
    EXPECT_FALSE(root.GetHead()->IsSelected());
    EXPECT_EQ(document->GetSelection().GetCount(), 0u);
    // The second is the model turned over: its bottom (2 below zero) now on top.
    EXPECT_NEAR(form->GetModel().GetBounds().max.z, 2, 1e-5);
    // Two components, but still one step: the undo below has to take both away together.
    EXPECT_EQ(History().GetUndoCount(), steps + 1);
    document->OnEditUndo();
    EXPECT_EQ(models->GetRoot().GetCount(), 0u);
}

TEST_F(PlacementForm, ModelWithoutReliefIsRefusedAndTheFormStays)
{
    // Wholly below zero with the cut on: nothing to make.
    Open(Box({0, 0, -9}, {8, 6, -3}));
    const size_t steps = History().GetUndoCount();
    form->OnCommand(Form::Ok);
    EXPECT_FALSE(form->IsClosed());
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The message has to name the file that was refused. The rest of its wording is left free, so
    // only the path is looked for.
    EXPECT_NE(boxes.shown[0].text.find("/models/part.stl"), std::string::npos);
    // The refusal leaves nothing behind: no step on the history, no component, and the form open
    // for another placement.
    EXPECT_EQ(History().GetUndoCount(), steps);
    EXPECT_EQ(models->GetRoot().GetCount(), 0u);
}

TEST_F(PlacementForm, WrappedJobAnsweredNoImportsFlatAndAWrongZeroKeepsTheFormOpen)
{
    document->GetParameters().SetBool("luaWrappedCylinderAlongXAxis", true);
    Open(Box({0, 0, 0}, {8, 6, 3}));
    // A setting of the job that a wrapped import does not accept. It stays the same for both
    // presses of OK, so only the answer given makes the difference.
    block.SetZOrigin(mcMaterialBlock::ZSurface);
    boxes.answer = IDYES;
    form->OnCommand(Form::Ok);
    EXPECT_FALSE(form->IsClosed());
    // With yes, the question comes first and the message about the Z origin second. With no, the
    // import is flat and the same Z origin no longer stands in its way.
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, LoadStringId(Form::TextWrappedZOrigin));
    EXPECT_EQ(models->GetRoot().GetCount(), 0u);
    boxes.answer = IDNO;
    form->OnCommand(Form::Ok);
    EXPECT_TRUE(form->IsClosed());
    EXPECT_EQ(models->GetRoot().GetCount(), 1u);
}

// A view of a size and nothing else, for the trackball.
class SizedView : public k3dIGraphicsView {
public:
    // With 200 x 100 pixels the point (100, 50), where the tests press the button, is the middle
    // of the view.
    int GetWidth() const override { return 200; }
    int GetHeight() const override { return 100; }
};

TEST_F(PlacementForm, TrackballTurnsTheModelOnlyOutsideTheViewMode)
{
    Open();
    SizedView view;
    // False means the form has not used the event. In the view mode the drag is left to the view,
    // and the model must not move.
    EXPECT_FALSE(form->OnViewButtonDown(&view, 100, 50));
    EXPECT_FALSE(form->OnViewMouseMove(&view, 150, 50));
    ExpectBox(Bounds(), {0, 0, 0}, {10, 20, 30});

    // The fake window does not clear the other radio button by itself, so both are set by hand
    // before the command is sent.
    window.SetCheck(Form::RotateView, 0);
    window.SetCheck(Form::RotateZ, 1);
    form->OnCommand(Form::RotateZ);
    EXPECT_TRUE(form->OnViewButtonDown(&view, 100, 50));
    EXPECT_TRUE(form->OnViewMouseMove(&view, 160, 20));
    EXPECT_TRUE(form->OnViewButtonUp(&view, 160, 20));
    EXPECT_FALSE(form->GetPlacement().isIdentity(1e-9));
    // About Z alone: the depth stays, the footprint turned.
    EXPECT_NEAR(Bounds().sizeZ(), 30, 1e-4);
    // At an angle a the footprint of 10 x 20 is 10 cos a + 20 sin a wide. A turn of about 1.5
    // degrees is already enough to pass 10.5, so the exact gain of the trackball does not matter
    // here.
    EXPECT_GT(Bounds().sizeX(), 10.5);
    // An orientation drops the turn again.
    form->OnCommand(Form::Orient1);
    form->OnCommand(Form::Orient0);
    ExpectBox(Bounds(), {0, 0, 0}, {10, 20, 30});
}

TEST_F(PlacementForm, AnInchJobWithTheFormInMillimetresGetsItsReliefInInches)
{
    testsupport::ScopedUnits inches(false);
    Open(Box({0, 0, 0}, {25.4, 12.7, 2.54}));
    // The form takes its units from the application when it opens, here inches, and has to be
    // switched to millimetres by hand. The job itself stays in inches.
    EXPECT_FALSE(form->IsFormMetric());
    EXPECT_EQ(window.GetControlText(Form::WidthUnits), "\"");
    window.SetCheck(Form::Inches, 0);
    window.SetCheck(Form::Millimetres, 1);
    form->OnCommand(Form::Millimetres);
    form->OnCommand(Form::Ok);
    ASSERT_EQ(models->GetRoot().GetCount(), 1u);
    auto* instance = dynamic_cast<cmInstanceNode*>(models->GetRoot().GetHead());
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(instance->GetMaster(), nullptr);
    cmMeshModel* grid = instance->GetMaster()->GetMeshModel();
    ASSERT_NE(grid, nullptr);
    // 25.4 mm across and 2.54 mm high: an inch and a tenth.
    EXPECT_NEAR(grid->GetRealWidth(), 1.0, 0.05);
    float lowest = 0, highest = 0;
    ASSERT_TRUE(grid->GetTrueMinMaxZ(lowest, highest));
    // 2.54 mm / 25.4 = 0.1 inch. If the millimetres were passed on unconverted, the relief would
    // be 2.54 inches high.
    EXPECT_NEAR(highest, 0.1, 1e-3);
}

// The area of the convex hull of window points (the pixels a convex body's outline encloses).
double HullArea(std::vector<gePoint2> p)
{
    // The hull is built in one sweep from left to right and one back, which needs the points in
    // order of x, with y deciding between equal ones.
    std::sort(p.begin(), p.end(),
              [](const gePoint2& a, const gePoint2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Twice the signed area of the triangle o, a, b. It is positive for a left turn and zero for
    // points in one line, so the loops below drop repeated points and points lying on an edge.
    const auto turn = [](const gePoint2& o, const gePoint2& a, const gePoint2& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<gePoint2> hull(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], p[i]) <= 0)
            --k;
        hull[k++] = p[i];
    }
    // The way back begins at the point before the last, which is already in the hull. The limit t
    // keeps this sweep from removing points of the first one. It ends at the starting point, so
    // the hull is closed.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && turn(hull[k - 2], hull[k - 1], p[i - 1]) <= 0)
            --k;
        hull[k++] = p[i - 1];
    }
    double area = 0;
    // Adds up the cross products along the edges. The first point is repeated at the end, so the
    // closing edge needs no case of its own. A unit square gives k = 5 and a sum of 2, hence an
    // area of 1.
    for (size_t i = 0; i + 1 < k; ++i)
        area += hull[i].x * hull[i + 1].y - hull[i + 1].x * hull[i].y;
    return std::fabs(area) / 2;
}

TEST_F(PlacementForm, TheSceneInTheSoftwareViewShowsTheModelThroughItsTranslucentFloor)
{
    // The main view the form takes over, drawn as the stand-in draws it where no GL is to be had,
    // over a background of one colour.
    Set3dViewUseShadedBackground(false);
    // Created before the form, which hangs its own scene into the view as it opens, and it has to
    // outlive the form, which puts the former list back.
    k3dGraphicsView view;
    view.OnSize(240, 180);
    Open();
    ASSERT_EQ(view.GetDisplayList(), &form->GetScene());
    // Half sunk, so that the floor crosses the box.
    Slide(Form::DepthSlider, 50);
    ASSERT_NEAR(Bounds().min.z, -15, 1e-4);
    ASSERT_NE(form->GetFloorPlane(), nullptr);
    view.OnZoomAll();
    ASSERT_TRUE(view.PaintScene());
    const k3dImageBuffer& image = *view.GetPixelImage();
    // The corner is taken as the colour of the background, which works only because the shading is
    // off and the model does not reach the corner.
    const uint8_t* corner = image.GetPixel(0, 0);
    // The model's (60, 170, 200) lit is greener than red, also where the floor lies over it at
    // half; the floor's (150, 150, 200) over the background is neither, and the material block's
    // red edges are redder.
    int model = 0, floor = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const uint8_t* p = image.GetPixel(x, y);
            if (std::equal(p, p + 3, corner))
                continue;
            // The lit model has 170 - 60 = 110 more green than red. Under the floor at half it is
            // about (105, 160, 200), still 55 more. What is redder by over 15 is counted as
            // neither.
            if (p[1] - p[0] > 15)
                ++model;
            else if (p[0] - p[1] <= 15)
                ++floor;
        }
    // Each fills the outline of its corners as the main view's own projection puts them.
    const auto outline = [&](const std::vector<gePoint3>& points) {
        std::vector<gePoint2> pixels;
        for (const gePoint3& point : points) {
            const utPixelPoint p = view.WorldToPixel(point);
            pixels.emplace_back(p.x, p.y);
        }
        return HullArea(pixels);
    };
    std::vector<gePoint3> boxCorners;
    const geBox3 b = Bounds();
    // Each bit of i picks the minimum or the maximum of one axis: i = 5 gives the largest x, the
    // smallest y and the largest z.
    for (int i = 0; i < 8; ++i)
        boxCorners.emplace_back(i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z);
    const double boxArea = outline(boxCorners), floorArea = outline(form->GetFloorPlane()->GetOutline());
    // Pixels along the edges may fall to either side, so a count of whole pixels can only come
    // near the area. The 4 % is for them.
    EXPECT_NEAR(model, boxArea, 0.04 * boxArea);
    // The floor, 5 % of the model's diagonal wider each way, shows before and beside the box.
    EXPECT_GT(floor, 0);
    EXPECT_LE(floor, floorArea);
    // The two together cover at least the larger of both outlines, whichever that is from this
    // direction, less the same 4 % for the edges.
    EXPECT_GE(model + floor, 0.96 * std::max(boxArea, floorArea));
    EXPECT_TRUE(testsupport::MatchesGolden(image, std::filesystem::path(CALVORA_TESTDATA) / "ui", "placement_scene"));
    // The form gives the view back its list while the view is still there.
    form.reset();
    // The view is back on the shared display list. Had it kept the form's scene, it would now
    // point to something that no longer exists.
    EXPECT_EQ(view.GetDisplayList(), &k3dDisplayList::Get());
}

} // namespace
