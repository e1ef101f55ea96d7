// The picking tools that forms and commands activate by name: the sweep selector with a scripted
// sweep form, the contour selector, the nest tool's copy counts, the tab tool and the bitmap select
// tool, each driven through the 2D view's mouse and key events on a recording surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cad/kcCadBitmap.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcSelectionList.h"
#include "components/kcEnvelopeDistorter.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcdCommandTable.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/AppProgress.h"
#include "geometry/kdContour.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "shapes/shpDriveRail.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordingDrawSurface.h"
#include "text/txtBlock.h"
#include "text/txtTtfFont.h"
#include "view2d/View2dServices.h"
#include "view2d/kcCadView.h"
#include "view2d/kcSelectorTools.h"
#include "view2d/kcSweepSelectorTool.h"
#include "view2d/kcToolpathTabTool.h"
#include "view2d/tests/CadViewJob.h"

namespace {

using Sweep = kcSweepSelectorTool;

// Straight-line distance in job units, the measure that the fake form compares with the tool's
// tolerance.
double Distance(const gePoint2& a, const gePoint2& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A surface that keeps the cursor shape last set.
class CursorSurface : public testsupport::RecordingDrawSurface {
public:
    // The size matches the 300 x 200 that PickingTools::SetUp passes to OnSize.
    CursorSurface() : RecordingDrawSurface(300, 200) {}
    void SetCursorShape(int cursor) override { shape = cursor; }
    // Surface.Clear() leaves this alone, so a check of it must follow a press or move expected to
    // set it; otherwise it reads the previous shape.
    int shape = 0;
};

// A toolbox with at most one form. Tests may fill form and classes directly, and the two are
// independent: putting a form in does not name its classes.
class FakeToolbox : public KorvaneAppToolbox {
public:
    void ShowForm(std::unique_ptr<utToolboxForm> shown, int, int, int) override { form = std::move(shown); }
    void RemoveForm() override { form.reset(); }
    void RemoveAll() override { form.reset(); }
    bool HasForm() const override { return form != nullptr; }
    // A form answers to each name in classes, as a derived form answers to its base's name, but
    // only while there is a form. After form.reset() the names left in the set count for nothing.
    bool ShowsFormOf(std::string_view name) const override { return form && classes.count(std::string(name)); }
    utToolboxForm* GetForm() const override { return form.get(); }

    std::unique_ptr<utToolboxForm> form;
    std::set<std::string> classes;
};

class FakeShell : public IKorvaneAppShell {
public:
    KorvaneAppToolbox* GetToolbox(Toolbox which) override
    {
        // Any toolbox but these two is null, which callers have to expect.
        return which == Toolbox::Modelling ? &modelling : which == Toolbox::Toolpaths ? &toolpaths : nullptr;
    }
    FakeToolbox modelling, toolpaths;
};

// A sweep form with one rail from (20, 40) through (50, 40) to (80, 40) and one cross section whose
// position handle sits on the rail at its position; what it claims and allows is set by the test.
class FakeSweepForm : public utToolboxForm, public kcISweepSelectorLink {
public:
    explicit FakeSweepForm(const kdContour* path) : rail(path, GUID{}, 0, 1) {}

    // The tool asks here before selecting. An object that the test has not put in selectable is
    // refused.
    bool CanSelectObject(kcCadObject* object, kcSweepSelectorTool*) override { return selectable.count(object); }
    void OnSelectorDeactivated() override { log.push_back("deactivated"); }
    // The three answers are independent: consumed follows the test's flag, the rail is handed over
    // even when the point is not claimed, and only the return value says whether the claim is hit.
    bool TestPoint(const gePoint2& point, double tolerance, bool& consumed, shpDriveRail** claimedRail) override
    {
        consumed = consumes;
        if (claimedRail)
            *claimedRail = &rail;
        // The unset check comes first, so that no distance is taken to a point without
        // coordinates.
        return !claimed.isUnset() && Distance(point, claimed) <= tolerance;
    }
    int HitSectionHandle(const gePoint2& point, double tolerance, shpCrossSection** hit) override
    {
        *hit = nullptr;
        // The handle is found from the current position, so it moves when SetSectionPosition does:
        // at 0.25 of the 60-unit rail it is 15 units from (20, 40), at (35, 40).
        if (Distance(point, rail.GetPoint(position)) <= tolerance) {
            *hit = Section();
            return 1;
        }
        return 0;
    }
    bool HitRail(const gePoint2& point, double tolerance, shpDriveRail** hit) override
    {
        // GetParameter fills in the rail's nearest point, and the distance to that decides the
        // hit. (65, 41) is 1 unit from (65, 40) and hits at a tolerance of 2.
        gePoint2 nearest;
        rail.GetParameter(point, &nearest);
        *hit = Distance(point, nearest) <= tolerance ? &rail : nullptr;
        return *hit != nullptr;
    }
    shpDriveRail* GetSectionRail(shpCrossSection* section, int) override { return section ? &rail : nullptr; }
    bool SetSectionPosition(shpCrossSection*, shpDriveRail* along, int, const gePoint2& point) override
    {
        // The clamp keeps the section on the rail whatever parameter comes back for a point beyond
        // its ends. A release at (65, 43) gives 45 / 60 = 0.75.
        position = std::clamp(along->GetParameter(point, nullptr), 0.0, 1.0);
        log.push_back("position");
        return true;
    }
    bool ClickAt(const gePoint2&, double) override
    {
        // Only the call is logged; position stays as it was, which lets a test tell a click from a
        // drag.
        log.push_back("click");
        return true;
    }
    bool ShowSectionMenu(shpCrossSection*, kcICadView*, int32_t, int32_t) override
    {
        log.push_back("section menu");
        return false;
    }
    bool ShowRailMenu(shpDriveRail*, kcICadView*, int32_t, int32_t, const gePoint2&) override
    {
        log.push_back("rail menu");
        return true;
    }
    // The tool never looks behind the section: any distinct address stands for it.
    shpCrossSection* Section() { return reinterpret_cast<shpCrossSection*>(&position); }

    shpDriveRail rail;
    double position = 0.25; // the section's handle at (35, 40)
    gePoint2 claimed;       // unset: the form claims nothing
    bool consumes = false;
    std::set<kcCadObject*> selectable;
    // The tool's calls in order. Tests compare the whole list, so an extra or repeated call fails
    // them too.
    std::vector<std::string> log;
};

// A 300 x 200 view at 2 pixels a unit (pick tolerance 2 units) of the document's own tools, on a
// surface that keeps the cursor shape, with a shell of two toolboxes.
class PickingTools : public CadViewJob {
protected:
    void SetUp() override
    {
        CadViewJob::SetUp();
        // The view draws on the cursor-keeping surface from here on; TearDown has to undo this.
        view.SetSurface(&surface);
        ASSERT_TRUE(view.OnSize(300, 200));
        // At this scale the view shows 150 x 100 units, and one pixel is half a unit.
        view.SetMapping({0, 0}, 2);
        // The previous shell is kept for TearDown, because the fake one dies with the fixture.
        savedShell = InstallAppShell(&shell);
        document->ActivateSelectTool();
    }
    void TearDown() override
    {
        InstallAppShell(savedShell);
        // The view belongs to the base fixture and outlives this class's surface, so it must not
        // keep pointing at it. The qualified name is needed because the member here hides the
        // base's of the same name.
        view.SetSurface(&(this->CadViewJob::surface));
        // This is a global that the tab tool turns on, and a test may end with that tool still
        // active; resetting it keeps the next test unaffected.
        ShowToolpathTabs = false;
    }

    // Builds a vector from straight lines and adds it to the active layer, which takes ownership;
    // the returned pointer is only for looking at it. The list needs at least one point, since the
    // first is read unconditionally as the start.
    kcCadContour* AddPath(std::initializer_list<gePoint2> points, bool closed)
    {
        auto contour = std::make_unique<kdContour>();
        auto it = points.begin();
        contour->MoveTo2D(*it);
        for (++it; it != points.end(); ++it)
            contour->LineTo2D(*it);
        if (closed)
            contour->JoinEnds();
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        // Taken before the move below, which leaves object empty.
        kcCadContour* raw = object.get();
        EXPECT_TRUE(document->GetLayerManager()->GetActiveLayer()->AddObject(std::move(object), false));
        return raw;
    }
    kcCadContour* AddSquare(double x, double y, double size)
    {
        // The fifth point repeats the first, so the ends already meet when AddPath joins them.
        // AddSquare(10, 10, 20) runs from (10, 10) to (30, 30), with the middle of its bottom side
        // at (20, 10).
        return AddPath({{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}}, true);
    }
    // Replaces the selection directly, without asking the active tool whether the objects may be
    // selected. An empty list just clears it.
    void Select(std::initializer_list<kcCadObject*> objects)
    {
        document->GetSelection().Clear();
        for (kcCadObject* object : objects)
            document->GetSelection().Add(object, true, false);
    }
    // A set, so that comparisons do not depend on the order of selection.
    std::set<kcCadObject*> Selected()
    {
        std::set<kcCadObject*> out;
        for (kcCadObject* object : document->GetSelection())
            out.insert(object);
        return out;
    }
    template <class Tool> Tool* Activate(const char* name)
    {
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. After a failure the caller goes on with a null tool.
        EXPECT_TRUE(document->ActivateTool(name));
        auto* tool = dynamic_cast<Tool*>(document->GetActiveTool());
        EXPECT_NE(tool, nullptr) << name << " is made by the 2D view's factory";
        return tool;
    }

    utPixelPoint Pixel(const gePoint2& p) { return view.WorldToScreen(p); }
    void Press(utPixelPoint px, uint32_t flags = 0) { view.OnLButtonDown(flags | kcMouseKeys::LeftButton, px.x, px.y); }
    // The default is a move with the left button held; a hover has to pass 0. Flags given here
    // replace the default, which is why Drag adds the button itself.
    void Move(utPixelPoint px, uint32_t flags = kcMouseKeys::LeftButton) { view.OnMouseMove(flags, px.x, px.y); }
    // The button's own flag is left out, as it is already up when the release arrives.
    void Release(utPixelPoint px, uint32_t flags = 0) { view.OnLButtonUp(flags, px.x, px.y); }
    // Press and release fall on the same pixel with no move between, so no drag distance arises.
    void Click(const gePoint2& p, uint32_t flags = 0)
    {
        Press(Pixel(p), flags);
        Release(Pixel(p), flags);
    }
    void Drag(utPixelPoint from, utPixelPoint to, uint32_t flags = 0)
    {
        Press(from, flags);
        Move(to, flags | kcMouseKeys::LeftButton);
        Release(to, flags);
    }
    // Counts partial and whole repaints together since the surface was last cleared.
    size_t Invalidations() { return surface.CallsOf("invalidate").size() + surface.CallsOf("invalidate all").size(); }

    testsupport::ScopedHooks<kcCadToolFactory, &InstallCadToolFactory> factory{&MakeView2dTool};
    // The key hook reads this set at each call, so a test changes the keys held down just by
    // assigning it. It is declared before appHooks so that it outlives the hook that refers to it.
    std::set<int> keys;
    testsupport::ScopedAppHooks appHooks{[this] {
        utAppHooks hooks;
        hooks.isKeyDown = [this](int key) { return keys.count(key) != 0; };
        return hooks;
    }()};
    CursorSurface surface;
    FakeShell shell;
    IKorvaneAppShell* savedShell = nullptr;
};

// -- The sweep selector

class SweepSelector : public PickingTools {
protected:
    void SetUp() override
    {
        PickingTools::SetUp();
        // Two spans of 30 units each: a rail point's parameter is (x - 20) / 60, which puts the
        // middle vertex at 0.5.
        path.MoveTo2D({20, 40});
        path.LineTo2D({50, 40});
        path.LineTo2D({80, 40});
        auto owned = std::make_unique<FakeSweepForm>(&path);
        // The toolbox takes the form over below; this plain pointer is valid only as long as the
        // form stays there.
        form = owned.get();
        shell.modelling.classes = {"uiSweepFormBase", "uiExtrudeForm"};
        shell.modelling.form = std::move(owned);
        // Both vectors lie 30 units or more from the rail and 10 from each other, far beyond the
        // pick tolerance, so a click can mean only one of them.
        vector = AddPath({{10, 70}, {60, 70}}, false);
        other = AddPath({{10, 80}, {60, 80}}, false);
        form->selectable = {vector};
        // Comes last, so that the tool starts with its form already in the toolbox.
        tool = Activate<Sweep>("kcSweepSelectorTool");
    }

    kdContour path;
    FakeSweepForm* form = nullptr;
    kcCadContour* vector = nullptr;
    kcCadContour* other = nullptr;
    Sweep* tool = nullptr;
};

TEST_F(SweepSelector, EscapeClearsTheSelectionAndGivesTheViewBackToTheSelectTool)
{
    tool->SetMode(Sweep::RailsAndSections);
    Select({vector});
    view.OnKeyDown('A', 1, 0);
    EXPECT_TRUE(document->IsToolActive("kcSweepSelectorTool")) << "only Escape is the tool's";
    EXPECT_EQ(Selected().size(), 1u);
    view.OnKeyDown(Sweep::kKeyEscape, 1, 0);
    EXPECT_TRUE(document->IsToolActive("kcSelectTool"));
    EXPECT_TRUE(document->GetSelection().IsEmpty());
    EXPECT_EQ(form->log, std::vector<std::string>{"deactivated"});

    // Mode 4 ends without telling the form; the selection is cleared all the same.
    tool = Activate<Sweep>("kcSweepSelectorTool");
    // Escape has replaced the tool, so it was activated anew above, and the mode is set on that
    // activation.
    tool->SetMode(Sweep::PickingOffQuietly);
    Select({vector});
    // Drops the entry from the first half; anything found afterwards comes from the quiet mode.
    form->log.clear();
    document->ActivateSelectTool();
    EXPECT_TRUE(form->log.empty());
    EXPECT_TRUE(document->GetSelection().IsEmpty());
}

TEST_F(SweepSelector, TheFormDecidesWhatMayBeSelected)
{
    // Mode 0: the select tool's clicks, narrowed by the form.
    Click({30, 80});
    EXPECT_TRUE(Selected().empty()) << "the form refuses the other vector";
    Click({30, 70});
    EXPECT_EQ(Selected(), std::set<kcCadObject*>{vector});
    // Mode 1: a click on what the form refuses leaves the selection as it is.
    tool->SetMode(Sweep::RailsAndSections);
    EXPECT_TRUE(tool->IsClickOnly());
    Click({30, 80});
    EXPECT_EQ(Selected(), std::set<kcCadObject*>{vector});
    // Emptied first, because the vector was already selected and the next click would otherwise
    // prove nothing.
    Select({});
    Click({30, 70});
    EXPECT_EQ(Selected(), std::set<kcCadObject*>{vector});
    // Without a sweep form nothing may be selected.
    shell.modelling.classes = {"uiShapeForm"};
    // The form is still in the toolbox and would accept the vector, but it no longer answers to a
    // sweep form's name.
    EXPECT_FALSE(tool->CanSelect(vector));
    tool->SetMode(Sweep::PlainSelection);
    EXPECT_FALSE(tool->IsClickOnly());
}

TEST_F(SweepSelector, ASectionReleasedWithinTwoPixelsIsAClickOnTheForm)
{
    tool->SetMode(Sweep::RailsAndSections);
    const gePoint2 handle{35, 40};
    // The claim and the section's handle now share one spot, so the press has to choose between
    // them.
    form->claimed = handle;
    // The section's handle wins over the form's claim at the press.
    Press(Pixel(handle));
    EXPECT_TRUE(tool->IsDraggingSection());
    EXPECT_EQ(surface.shape, Sweep::kCursorSectionHandle);
    const utPixelPoint px = Pixel(handle);
    // Two pixels off on both axes still counts as a click.
    Release({px.x + 2, px.y - 2});
    EXPECT_EQ(form->log, std::vector<std::string>{"click"});
    EXPECT_DOUBLE_EQ(form->position, 0.25) << "not moved";
    EXPECT_FALSE(tool->IsDraggingSection());

    // Three pixels is a drag: the section moves to the rail point nearest the release.
    form->log.clear();
    // Three pixels are 1.5 units, so the release is at x = 36.5 and the position becomes 16.5 / 60
    // = 0.275.
    Drag(px, {px.x + 3, px.y});
    EXPECT_EQ(form->log, std::vector<std::string>{"position"});
    EXPECT_NEAR(form->rail.GetPoint(form->position).x, 36.5, 1e-9);
}

TEST_F(SweepSelector, ASectionDraggedPastTheRailsEndLandsAtTheEnd)
{
    tool->SetMode(Sweep::RailsAndSections);
    struct Case {
        gePoint2 to;
        double position;
        int cursor; // the rail's ends are vertices of its vector
    } cases[] = {{{120, 45}, 1.0, Sweep::kCursorOnRailVertex},
                 {{0, 30}, 0.0, Sweep::kCursorOnRailVertex},
                 {{65, 43}, 0.75, Sweep::kCursorSectionHandle}};
    for (const Case& c : cases) {
        // The previous case moved the section; without this the press at (35, 40) would miss its
        // handle.
        form->position = 0.25;
        surface.Clear();
        Press(Pixel({35, 40}));
        Move(Pixel(c.to));
        // The carriage follows the mouse on the rail, drawn in XOR.
        EXPECT_FALSE(surface.CallsOf("xor").empty()) << c.to.x;
        EXPECT_EQ(surface.shape, c.cursor) << c.to.x;
        Release(Pixel(c.to));
        EXPECT_NEAR(form->position, c.position, 1e-9) << c.to.x;
    }
    // Next to the rail's middle vertex the cursor says it snaps there, and the release does.
    form->position = 0.25;
    // With no drag under way a repaint draws nothing in XOR, which gives the check during the drag
    // below its meaning.
    surface.Clear();
    view.OnDraw();
    EXPECT_TRUE(surface.CallsOf("xor").empty());
    Press(Pixel({35, 40}));
    // The nearest rail point is (51, 40), 1 unit from the vertex at (50, 40). Without the snap the
    // position would be 31 / 60, about 0.517, instead of 0.5.
    Move(Pixel({51, 41}));
    EXPECT_EQ(surface.shape, Sweep::kCursorOnRailVertex);
    // A repaint in the middle of the drag puts the carriage back.
    surface.Clear();
    view.OnDraw();
    EXPECT_FALSE(surface.CallsOf("xor").empty());
    Release(Pixel({51, 41}));
    EXPECT_NEAR(form->position, 0.5, 1e-9);
}

TEST_F(SweepSelector, ASectionDragEndsQuietlyWhenTheFormCloses)
{
    tool->SetMode(Sweep::RailsAndSections);
    Press(Pixel({35, 40}));
    ASSERT_TRUE(tool->IsDraggingSection());
    // From here form dangles, so the rest of the test looks only at the tool and the view. The
    // move, the repaint and the release each meet a drag whose rail is gone.
    shell.modelling.form.reset(); // its rail and section with it
    Move(Pixel({60, 40}));
    view.OnDraw();
    Release(Pixel({60, 40}));
    EXPECT_FALSE(tool->IsDraggingSection());
    EXPECT_FALSE(view.HasCapture());
}

TEST_F(SweepSelector, TheCursorTellsWhatLiesUnderIt)
{
    tool->SetMode(Sweep::RailsAndSections);
    form->claimed = {30, 20};
    // Several spots match more than one thing, and the cases fix which wins: (35, 40) is on the
    // rail as well as on the handle, and (50, 41) is near the rail as well as its vertex.
    struct Case {
        gePoint2 at;
        int cursor;
    } cases[] = {
        {{30, 20}, Sweep::kCursorClaimed},    {{35, 40}, Sweep::kCursorSectionHandle}, {{65, 41}, Sweep::kCursorRail},
        {{50, 41}, Sweep::kCursorRailVertex}, {{120, 90}, Sweep::kCursorNothing},
    };
    for (const Case& c : cases) {
        Move(Pixel(c.at), 0);
        EXPECT_EQ(surface.shape, c.cursor) << c.at.x << ", " << c.at.y;
    }
    // The same empty spot as the last case, now with something selected, gives a different cursor.
    Select({vector});
    Move(Pixel({120, 90}), 0);
    EXPECT_EQ(surface.shape, Sweep::kCursorSelection);
    // A press on a rail away from any section opens the rail's menu; one on the form's claim
    // leaves the release to act, which clicks the form.
    Click({65, 41});
    Click({30, 20});
    EXPECT_EQ(form->log, (std::vector<std::string>{"rail menu", "click"}));
}

// -- The contour selector

TEST_F(PickingTools, CtrlCircularCopyPicksTheVectorUnderTheCursorAloneAndReturns)
{
    kcCadContour* a = AddSquare(10, 10, 20);
    kcCadContour* b = AddSquare(50, 10, 20);
    Select({a});
    // The hook reports Ctrl as held only while the command runs; it is released before the clicks,
    // so they are plain ones.
    keys = {kKeyControl};
    EXPECT_TRUE(kcdCommandTable::Execute(*document, 33653));
    keys.clear();
    ASSERT_TRUE(document->IsToolActive("kcContourSelectorTool"));
    // Between the squares, which span 10 to 30 and 50 to 70 in x, and above both.
    Click({40, 40});
    EXPECT_TRUE(document->IsToolActive("kcContourSelectorTool")) << "nothing under the cursor: it waits";
    EXPECT_EQ(Selected(), std::set<kcCadObject*>{a});
    // Half a unit inside the second square's left side, close enough to pick its outline. The pick
    // replaces the selection instead of adding to it.
    Click({50.5, 20});
    EXPECT_TRUE(document->IsToolActive("kcSelectTool"));
    EXPECT_EQ(Selected(), std::set<kcCadObject*>{b});

    // A right click gives up.
    ASSERT_TRUE(document->ActivateTool("kcContourSelectorTool"));
    view.OnRButtonDown(kcMouseKeys::RightButton, 5, 5);
    view.OnRButtonUp(0, 5, 5);
    EXPECT_TRUE(document->IsToolActive("kcSelectTool"));
    EXPECT_EQ(Selected(), std::set<kcCadObject*>{b});
}

// -- The nest tool

TEST_F(PickingTools, TheNestToolShowsTheCopyCountsOfSelectedPartsOnTheFirstSheet)
{
    kcCadContour* three = AddSquare(10, 10, 20);
    kcCadContour* one = AddSquare(50, 10, 20);
    kcCadContour* plain = AddSquare(90, 10, 20);
    three->SetIntParameter("nestNumCopies", 3);
    one->SetIntParameter("nestNumCopies", 1);
    Activate<kcNestTool>("kcNestTool");
    Select({three, one, plain});
    // Repaints on a cleared surface and keeps the texts in the count colour, so other text in the
    // view does not matter.
    const auto counts = [&] {
        surface.Clear();
        view.OnDraw();
        std::vector<testsupport::RecordingDrawSurface::Call> out;
        for (const auto& call : surface.CallsOf("text"))
            if (call.colour == kcNestTool::kCountColour)
                out.push_back(call);
        return out;
    };
    const auto drawn = counts();
    // Only the part with three copies is labelled: a count of 1 and a part without the parameter
    // both draw nothing.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, "3");
    EXPECT_TRUE(drawn[0].flag) << "transparent";
    // Centred on the part's extents (20, 20): the text's box about that pixel.
    const utPixelPoint centre = Pixel({20, 20});
    // The text starts about 3 pixels left of and 6 above the centre, half of a box some 6 by 12
    // pixels; the tolerance of 1 leaves room for rounding.
    EXPECT_NEAR(drawn[0].points[0].x, centre.x - 3, 1);
    EXPECT_NEAR(drawn[0].points[0].y, centre.y - 6, 1);

    ASSERT_TRUE(document->GetLayerManager()->SetupSheets(2, geBox2({0, 0}, {100, 50}), false));
    // Sheets count from 0, so this is the second one.
    ASSERT_TRUE(document->GetLayerManager()->SetActiveSheet(1));
    EXPECT_TRUE(counts().empty()) << "on the second sheet";
}

// -- The bitmap select tool

TEST_F(PickingTools, TheBitmapSelectToolKeepsOnlyOneSelectedBitmap)
{
    kcCadContour* a = AddSquare(10, 10, 20);
    auto owned =
        std::make_unique<kcCadBitmap>(std::make_unique<KorvaneImage>(4, 4, 24), gePoint2{60, 10}, 20, 20, "picture");
    kcCadBitmap* picture = owned.get();
    ASSERT_TRUE(document->GetLayerManager()->GetActiveLayer()->AddObject(std::move(owned), false));

    // Two objects are selected, so activating the tool drops them both, the bitmap included.
    Select({a, picture});
    Activate<kcBitmapSelectTool>("kcBitmapSelectTool");
    EXPECT_TRUE(Selected().empty());
    EXPECT_FALSE(document->GetActiveTool()->IsSelectionTool());

    // Back to the select tool first, so that the next activation is a real change of tool and runs
    // its start again.
    document->ActivateSelectTool();
    Select({picture});
    surface.Clear();
    Activate<kcBitmapSelectTool>("kcBitmapSelectTool");
    EXPECT_EQ(Selected(), std::set<kcCadObject*>{picture});
    EXPECT_GT(Invalidations(), 0u);
    EXPECT_NE(picture->GetPaletteState(), kcCadBitmap::Faded) << "drawn with its highlight";

    document->ActivateSelectTool();
    Select({a});
    surface.Clear();
    Activate<kcBitmapSelectTool>("kcBitmapSelectTool");
    // A single selected object that is no bitmap also stays selected, but nothing is repainted for
    // it.
    EXPECT_EQ(Selected(), std::set<kcCadObject*>{a});
    EXPECT_EQ(Invalidations(), 0u);

    // Single clicks only: a band selects nothing, a click picks.
    Select({});
    // The band encloses the whole square, so it would have selected it if bands worked here.
    Drag(Pixel({5, 5}), Pixel({40, 40}));
    EXPECT_TRUE(Selected().empty());
    Click({10.5, 20});
    EXPECT_EQ(Selected(), std::set<kcCadObject*>{a});
}

// -- The tab tool

class TabTool : public PickingTools {
protected:
    void SetUp() override
    {
        PickingTools::SetUp();
        square = AddSquare(10, 10, 20);
        other = AddSquare(50, 10, 20);
        Select({square});
        tool = Activate<kcToolpathTabTool>("kcToolpathTabTool");
        // Clears whatever the setup left in the flag, so that a modified document in a test means
        // a tab edit.
        document->SetModifiedFlag(false);
    }
    size_t Tabs(kcCadContour* vector) { return vector->GetTabs().size(); }

    kcCadContour* square = nullptr;
    kcCadContour* other = nullptr;
    kcToolpathTabTool* tool = nullptr;
};

class RecordingTabForm : public utToolboxForm, public kcIToolpathTabFormLink {
public:
    void OnTabToolDeactivated() override { ++told; }
    int told = 0;
};

TEST_F(TabTool, AClickAddsATabOnASelectedVectorAndAnotherRemovesIt)
{
    EXPECT_TRUE(ShowToolpathTabs) << "vectors draw their tabs while the tool is active";
    // Half a unit above the bottom side; the tab is expected on the side itself, at (20, 10).
    Click({20, 10.5});
    ASSERT_EQ(Tabs(square), 1u);
    EXPECT_NEAR(Distance(square->GetTabs()[0]->GetPoint(square->GetContour()), {20, 10}), 0, 1e-9);
    EXPECT_TRUE(document->IsModified()) << "tab edits make no undo record: the job is marked instead";
    EXPECT_EQ(Selected(), std::set<kcCadObject*>{square});

    // Reset so that the removal has to mark the job by itself.
    document->SetModifiedFlag(false);
    Move(Pixel({20, 10.5}), 0);
    EXPECT_EQ(surface.shape, kcToolpathTabTool::kCursorOverTab);
    // Half a unit from the tab, near enough to hit it, so the click removes it and does not add a
    // second one.
    Click({20.5, 10});
    EXPECT_EQ(Tabs(square), 0u);
    EXPECT_TRUE(document->IsModified());

    // An unselected vector takes none; Shift-click selects it, then it takes one. A click on
    // empty space keeps the selection.
    Move(Pixel({60, 10}), 0);
    EXPECT_EQ(surface.shape, kcToolpathTabTool::kCursorElsewhere);
    Click({60, 10});
    EXPECT_EQ(Tabs(other), 0u);
    Click({60, 10}, kcMouseKeys::Shift);
    EXPECT_EQ(Tabs(other), 0u) << "the Shift-click only selects";
    EXPECT_EQ(Selected(), (std::set<kcCadObject*>{square, other}));
    Move(Pixel({60, 10}), 0);
    EXPECT_EQ(surface.shape, kcToolpathTabTool::kCursorOverVector);
    Click({60, 10});
    EXPECT_EQ(Tabs(other), 1u);
    Click({40, 50});
    EXPECT_EQ(Selected(), (std::set<kcCadObject*>{square, other}));
    // Only the tab on the second square is left; the click on empty space added none.
    EXPECT_EQ(Tabs(square) + Tabs(other), 1u);
}

TEST_F(TabTool, ATabDraggedFourPixelsOrLessIsDeletedFartherItSlidesAlongItsVector)
{
    ASSERT_NE(square->AddTab({20, 10}), nullptr);
    const utPixelPoint at = Pixel({20, 10});
    // The limit holds for each axis separately: 4 pixels both ways is nearly 5.7 along the
    // diagonal and still deletes.
    Drag(at, {at.x + 4, at.y - 4});
    EXPECT_EQ(Tabs(square), 0u);
    EXPECT_TRUE(document->IsModified());

    ASSERT_NE(square->AddTab({20, 10}), nullptr);
    document->SetModifiedFlag(false);
    // Dragged well off the side, the tab stays on the side at the nearest point.
    Press(at);
    Move({at.x + 6, at.y + 8});
    EXPECT_FALSE(surface.CallsOf("xor").empty()) << "the dragged tab is drawn in XOR";
    // Screen y grows downwards, so this is 5 units right and 6 below the tab, at (25, 4), and the
    // nearest point of the square is (25, 10). The move stopped short of this, so the release's
    // own position decides.
    Release({at.x + 10, at.y + 12});
    ASSERT_EQ(Tabs(square), 1u);
    const gePoint2 placed = square->GetTabs()[0]->GetPoint(square->GetContour());
    EXPECT_NEAR(placed.x, 25, 1e-9);
    EXPECT_NEAR(placed.y, 10, 1e-9);
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(tool->GetDraggedTab(), nullptr);
}

TEST_F(TabTool, AnEnvelopeDistorterOffersTheConversionAndTakesNoTab)
{
    Select({other});
    // Built from the current selection, which is why the second square is selected first and the
    // distorter only afterwards.
    auto envelope = std::make_unique<kcContourEnvelopeDistorter>(&document->GetSelection(), 0.01, 0);
    kcContourEnvelopeDistorter* distorter = envelope.get();
    ASSERT_TRUE(document->GetLayerManager()->GetActiveLayer()->AddObject(std::move(envelope), false));
    Select({distorter});
    RecordingMessageHandler boxes;
    testsupport::ScopedMessageHandler handler(&boxes);
    // Queued before the click, because the box opens and is answered while the click is being
    // handled.
    boxes.QueueAnswer(IDNO);
    // Taken before the click, to show that answering No converts nothing.
    const size_t objects = document->GetLayerManager()->GetActiveLayer()->GetObjects().GetCount();
    Click({60, 10});
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find("envelope"), std::string::npos) << boxes.Boxes()[0].text;
    EXPECT_EQ(boxes.Boxes()[0].flags & MB_TYPEMASK, unsigned(MB_YESNO));
    EXPECT_EQ(Tabs(distorter), 0u);
    EXPECT_EQ(document->GetLayerManager()->GetActiveLayer()->GetObjects().GetCount(), objects);
    EXPECT_FALSE(document->IsModified());
}

TEST_F(TabTool, ATextBlockOffersTheConversionAndOnYesBecomesCurvesWithoutTabs)
{
    txtTtfFont font(txtLogFont::ForFace("DejaVu Sans", false, false));
    ASSERT_FALSE(font.HasFailed()) << "DejaVu Sans is missing: install fonts-dejavu-core";
    font.SetSize(10);
    auto owned = std::make_unique<txtBlock>(Utf8ToUtf16("I"), font, gePoint2{80, 20}, gePoint2{1, 0}, false);
    txtBlock* text = owned.get();
    ASSERT_TRUE(document->GetLayerManager()->GetActiveLayer()->AddObject(std::move(owned), false));
    Select({text});
    // Read before the click, since the conversion replaces the text block and text is not used
    // after it.
    const geBox2 box = text->GetExtents();
    RecordingMessageHandler boxes;
    testsupport::ScopedMessageHandler handler(&boxes);
    boxes.QueueAnswer(IDYES);
    // Half way up the left edge of the box. The letter is a plain upright bar in this font, so
    // that point lies on its outline.
    Click({box.min.x, (box.min.y + box.max.y) / 2});
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find("text"), std::string::npos) << boxes.Boxes()[0].text;
    ASSERT_FALSE(Selected().empty());
    for (kcCadObject* object : Selected()) {
        auto* curve = dynamic_cast<kcCadContour*>(object);
        ASSERT_NE(curve, nullptr) << "the letters became curves";
        // The click that led to the conversion is used up by it and adds no tab to the new curves.
        EXPECT_EQ(Tabs(curve), 0u);
    }
    EXPECT_EQ(Tabs(square), 0u);
}

TEST_F(TabTool, LeavingTheToolTellsTheTabsFormAndHidesTheTabs)
{
    auto owned = std::make_unique<RecordingTabForm>();
    RecordingTabForm* form = owned.get();
    shell.toolpaths.form = std::move(owned);
    // The form has to answer to this class name as well as be present, or the toolbox would not
    // report it as the tabs form.
    shell.toolpaths.classes = {kcToolpathTabTool::kTabFormClass};
    document->ActivateSelectTool();
    EXPECT_EQ(form->told, 1);
    EXPECT_FALSE(ShowToolpathTabs);
}

} // namespace
