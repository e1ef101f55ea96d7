/*
 * Drives k3dDisplayList with Probe drawables and a recording view to check drawing order, bounds,
 * list membership, picking with the cursor read-out, and the bounds diagnostic. A test sets a
 * Probe's public fields, calls the list, then compares the log, the view's Invalidate count, or a
 * Readout filled through a scoped callback. Probes append to a log vector that the test owns, so
 * the log is declared before them. The view is likewise held by plain pointer, so tests that set
 * one on the list clear it before they end.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/services/AppProgress.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/services/k3dDrawable.h"
#include "testsupport/AppScopes.h"
#include "testsupport/Recording3dView.h"
#include "testsupport/TestEnvironment.h"

namespace {

// A drawable that logs its drawing, answers a set box, and, as a surface, a set pick.
class Probe : public k3dDrawable {
public:
    Probe(std::string name, std::vector<std::string>* log, bool surface = false)
        : m_name(std::move(name)), m_log(log), m_surface(surface)
    {
    }
    bool Draw(IKorvaneGraphicsView*) override
    {
        // Logged before the result is returned, so a drawable that refuses still appears, as the
        // last entry of the walk.
        m_log->push_back(m_name);
        return drawResult;
    }
    bool IsSurface() const override { return m_surface; }
    bool Pick(k3dIGraphicsView*, int, int, gePoint3& point, int& cellX, int& cellY, bool* approximate) override
    {
        // A null approximate pointer stands for an exact pick. A Probe answers one kind only: by
        // default exact picks, and with hitOnlyApproximately set just the calls that pass the
        // pointer.
        if (hit.isUnset() || (approximate != nullptr) != hitOnlyApproximately)
            return false;
        point = hit;
        cellX = cell[0];
        cellY = cell[1];
        if (approximate)
            *approximate = true;
        return true;
    }
    bool GetGridReadout(int, int, double& base, gePoint3* normal) const override
    {
        if (!grid)
            return false;
        base = zBase;
        if (normal)
            *normal = gridNormal;
        return true;
    }

    bool drawResult = true;
    geBox3 box;
    gePoint3 hit;
    bool hitOnlyApproximately = false;
    int cell[2] = {0, 0};
    bool grid = false;
    double zBase = 0;
    gePoint3 gridNormal;

protected:
    void ComputeBounds() override
    {
        // With an unset box nothing is cached, so the Probe reports no bounds of its own.
        if (!box.isUnset())
            SetCachedBounds(box);
    }

private:
    std::string m_name;
    // Not owned; it must outlive the Probe's last Draw.
    std::vector<std::string>* m_log;
    bool m_surface;
};

// The read-out as the status bar would show it.
struct Readout {
    bool shown = false;
    double x = 0, y = 0, z = 0;
    bool planeOnly = false;
    int calls = 0;
};

k3dCursorReadout RecordInto(Readout& r)
{
    // The new value is built from the old r before it is assigned, so calls goes up by one while
    // the rest is replaced. r is held by reference and must outlive the hook.
    return
        [&r](bool show, double x, double y, double z, bool planeOnly) { r = {show, x, y, z, planeOnly, r.calls + 1}; };
}

// Keys held for the scope.
utAppHooks KeysHeld(std::vector<int> keys)
{
    utAppHooks hooks;
    // The keys are captured by value, because the hook is called after this function has returned.
    hooks.isKeyDown = [keys](int key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); };
    return hooks;
}

constexpr int kAlt = 0x12;

} // namespace

TEST(k3dDisplayList, DrawsSurfacesFirstThenTheRestInListOrderAndStopsWhereADrawRefuses)
{
    std::vector<std::string> log;
    k3dDisplayList list;
    Recording3dView view;
    list.DrawAll(&view, true);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(list.GetBounds(true).isUnset());

    Probe a("a", &log), b("b", &log), relief("relief", &log, true), front("front", &log);
    EXPECT_TRUE(list.Add(&a, false, false));
    EXPECT_TRUE(list.Add(&relief, false, false));
    EXPECT_TRUE(list.Add(&b, false, false));
    EXPECT_TRUE(list.Add(&front, false, true));
    // The refused Add also asks for a redraw, yet the count checked next is still 0.
    EXPECT_FALSE(list.Add(&a, true, false)) << "listed already";
    EXPECT_EQ(list.GetRedrawCount(), 0);
    list.DrawAll(&view, true);
    // relief comes first as a surface although it was added second; front, added last with the
    // third argument true, goes ahead of a and b.
    EXPECT_EQ(log, (std::vector<std::string>{"relief", "front", "a", "b"}));

    // Without surfaces they are left out; a false Draw ends the walk.
    log.clear();
    a.drawResult = false;
    list.DrawAll(&view, false);
    EXPECT_EQ(log, (std::vector<std::string>{"front", "a"}));
    log.clear();
    // A refusal among the surfaces also stops the drawables that would follow them, so front is
    // not reached.
    relief.drawResult = false;
    list.DrawAll(&view, true);
    EXPECT_EQ(log, (std::vector<std::string>{"relief"}));
}

TEST(k3dDisplayList, AHiddenDrawableLeavesThePaintAndTheBoundsUntilShownAgain)
{
    std::vector<std::string> log;
    k3dDisplayList list;
    Recording3dView view;
    // The view is set before the drawables are added, so that the redraw asked for by the second
    // Add reaches it. The first Add asks for none, which makes the count 1.
    list.SetView(&view);
    Probe a("a", &log), relief("relief", &log, true);
    a.box = geBox3(gePoint3(0, 0, 0), gePoint3(1, 1, 1));
    relief.box = geBox3(gePoint3(-5, -5, -5), gePoint3(2, 2, 2));
    list.Add(&a, false, false);
    list.Add(&relief, true, false);
    EXPECT_EQ(view.Count("Invalidate"), 1) << "a redraw goes to the view";
    EXPECT_EQ(list.GetBounds(true).min, gePoint3(-5, -5, -5));
    EXPECT_EQ(list.GetBounds(false).min, gePoint3(0, 0, 0)) << "without the surfaces";

    EXPECT_TRUE(relief.SetVisible(false, true));
    EXPECT_EQ(view.Count("Invalidate"), 2);
    EXPECT_FALSE(relief.IsVisible());
    list.DrawAll(&view, true);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    EXPECT_EQ(list.GetBounds(true).min, gePoint3(0, 0, 0));
    relief.SetVisible(true, true);
    log.clear();
    list.DrawAll(&view, true);
    EXPECT_EQ(log, (std::vector<std::string>{"relief", "a"}));
    // The view is declared after the list and so destroyed before it; clearing the pointer keeps
    // the list from holding a dead view.
    list.SetView(nullptr);
}

TEST(k3dDisplayList, ADrawableBelongsToItsListAndLeavesItWhenDestroyed)
{
    std::vector<std::string> log;
    k3dDisplayList list, preview;
    Recording3dView view;
    list.SetView(&view);
    Probe kept("kept", &log);
    {
        // Destroyed at the end of this block while still listed. Neither Add asks for a redraw, so
        // the single Invalidate counted below comes from its leaving.
        Probe gone("gone", &log);
        list.Add(&gone, false, false);
        list.Add(&kept, false, false);
        EXPECT_EQ(gone.GetDisplayList(), &list);
        EXPECT_TRUE(gone.IsVisible());
    }
    EXPECT_EQ(list.GetDrawables(), (std::vector<k3dDrawable*>{&kept}));
    EXPECT_EQ(view.Count("Invalidate"), 1) << "leaving redraws";

    // Taken out, it is in no list and so not visible; then a private list may take it.
    EXPECT_TRUE(list.Remove(&kept, false));
    // It is already out, so the call returns false and its redraw request is dropped: the count
    // stays at 1.
    EXPECT_FALSE(list.Remove(&kept, true));
    EXPECT_EQ(view.Count("Invalidate"), 1);
    EXPECT_EQ(kept.GetDisplayList(), nullptr);
    EXPECT_FALSE(kept.IsVisible());
    // The drawable's own flag survives removal; IsVisible needs both the flag and a list.
    EXPECT_TRUE(kept.IsFlaggedVisible());
    EXPECT_TRUE(preview.Add(&kept, true, false));
    EXPECT_EQ(kept.GetDisplayList(), &preview);
    EXPECT_EQ(view.Count("Invalidate"), 1) << "the preview has no view";
    list.SetView(nullptr);
}

TEST(k3dDisplayList, ADestroyedListLetsItsDrawablesGo)
{
    std::vector<std::string> log;
    Probe probe("probe", &log);
    {
        // The reverse order of destruction: the list dies first, and the probe must not keep a
        // pointer to it for its own destructor to use.
        k3dDisplayList preview;
        preview.Add(&probe, false, false);
    }
    EXPECT_EQ(probe.GetDisplayList(), nullptr);
}

TEST(k3dDisplayList, PickGivesTheFirstHitAndTheReadOutOfTheLastSurfaceThatAnswers)
{
    std::vector<std::string> log;
    k3dDisplayList list;
    Recording3dView view;
    Readout readout;
    testsupport::ScopedCursorReadout3d scoped(RecordInto(readout));
    testsupport::ScopedAppHooks keys(KeysHeld({}));
    Probe first("first", &log, true), later("later", &log, true), toolpath("toolpath", &log);
    first.hit = gePoint3(1, 2, 3);
    first.cell[0] = 4;
    first.cell[1] = 5;
    later.hit = gePoint3(10, 20, 30);
    later.cell[0] = 40;
    later.cell[1] = 50;
    later.grid = true;
    later.zBase = 7;
    later.gridNormal = gePoint3(0, 0.6, 0.8);
    toolpath.hit = gePoint3(99, 99, 99); // not a surface: never asked
    list.Add(&toolpath, false, false);
    list.Add(&first, false, false);
    list.Add(&later, false, false);

    gePoint3 point;
    // Both surfaces would answer; the point is that of first, which was added before later.
    EXPECT_TRUE(list.Pick(&view, 3, 4, &point));
    EXPECT_EQ(point, gePoint3(1, 2, 3));
    EXPECT_EQ(readout.calls, 0) << "a point asked for sets no read-out";

    // Keys held, the read-out of the later relief.
    struct Case {
        std::vector<int> keys;
        bool shown;
        gePoint3 expected;
    };
    const Case cases[] = {
        {{}, true, {10, 20, 30}},
        {{kKeyShift}, true, {10, 20, 23}},              // Z above the grid's base
        {{kKeyShift, kKeyControl}, true, {40, 50, 30}}, // the cell and Z
        {{kKeyShift, kAlt}, true, {0, 0.6, 0.8}},       // the cell's normal
        {{kKeyShift, kKeyControl, kAlt}, true, {0, 0.6, 0.8}},
    };
    for (const Case& c : cases) {
        testsupport::ScopedAppHooks held(KeysHeld(c.keys));
        // Reset so that a value left by the previous case cannot satisfy this one.
        readout = {};
        // Without a point to fill, Pick returns false even when a surface was hit; the result is
        // in the read-out.
        EXPECT_FALSE(list.Pick(&view, 3, 4, nullptr));
        EXPECT_EQ(readout.shown, c.shown);
        EXPECT_FALSE(readout.planeOnly);
        EXPECT_EQ(gePoint3(readout.x, readout.y, readout.z), c.expected) << c.keys.size();
    }
    // A cell without a normal clears the read-out.
    {
        // The last case left shown true, so false below means the read-out was actively cleared.
        later.gridNormal = gePoint3();
        testsupport::ScopedAppHooks held(KeysHeld({kKeyShift, kAlt}));
        list.Pick(&view, 3, 4, nullptr);
        EXPECT_FALSE(readout.shown);
    }
    // A near miss shows the plane point only; with Shift and Ctrl its cell.
    later.hitOnlyApproximately = true;
    readout = {};
    list.Pick(&view, 3, 4, nullptr);
    EXPECT_TRUE(readout.shown);
    EXPECT_TRUE(readout.planeOnly);
    EXPECT_EQ(readout.x, 10);
    {
        testsupport::ScopedAppHooks held(KeysHeld({kKeyShift, kKeyControl}));
        list.Pick(&view, 3, 4, nullptr);
        EXPECT_EQ(readout.x, 40);
        EXPECT_EQ(readout.y, 50);
    }

    // Surfaces hidden: the read-out is cleared and no point comes back.
    view.showSurfaces = false;
    // The read-out and the point start with values in them, so that the checks below prove Pick
    // cleared both.
    readout = {true, 1, 1, 1, false, 0};
    point = gePoint3(5, 5, 5);
    EXPECT_FALSE(list.Pick(&view, 3, 4, &point));
    EXPECT_TRUE(point.isUnset());
    EXPECT_FALSE(list.Pick(&view, 3, 4, nullptr));
    EXPECT_FALSE(readout.shown);
    // Nothing answering clears it too.
    view.showSurfaces = true;
    first.hit = gePoint3();
    later.hit = gePoint3();
    readout = {true, 1, 1, 1, false, 0};
    list.Pick(&view, 3, 4, nullptr);
    EXPECT_FALSE(readout.shown);
}

TEST(k3dDisplayList, TheBoundsDiagnosticGoesToTheLogNotToABox)
{
    std::vector<std::string> log;
    k3dDisplayList list;
    Probe a("a", &log);
    a.box = geBox3(gePoint3(1, 2, 3), gePoint3(4, 5, 6));
    list.Add(&a, false, false);
    // With all three keys held, GetBounds writes its diagnostic.
    testsupport::ScopedAppHooks keys(KeysHeld({kKeyShift, kKeyControl, kAlt}));
    // The recorder is shared between tests, so the number of boxes is compared with the count
    // before the call.
    const size_t boxes = testsupport::Messages().Boxes().size();
    std::ostringstream written;
    std::streambuf* old = std::clog.rdbuf(written.rdbuf());
    const geBox3 box = list.GetBounds(true);
    // Restored before written goes out of scope, or std::clog would keep a pointer to a destroyed
    // buffer.
    std::clog.rdbuf(old);
    EXPECT_EQ(box.max, gePoint3(4, 5, 6));
    EXPECT_EQ(testsupport::Messages().Boxes().size(), boxes) << "no box opens inside a paint";
    EXPECT_EQ(written.str(),
              "Bounding Box: blc = (1.000, 2.000, 3.000) trc = (4.000, 5.000, 6.000)\r\nNum objects visible = 1\n");
}
