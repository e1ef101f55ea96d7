/*
 * Checks the selection list together with the monitors that listen to it. An add first asks the
 * monitors for leave, then sets the object's Selected bit and reports the selection, and a loud
 * add ends with a changed message and a step of the change counter. The tests compare a shared log
 * of these messages with the list, the bits, the cached box and the rotation anchor, since an
 * operation may touch some of them and leave others alone. Selections refer to objects owned by
 * the test, so the objects are declared first and outlive them.
 */
#include "cad/kcSelectionList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cad/kcCadBitmap.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadMarker.h"
#include "cad/tests/BitmapFixtures.h"
#include "foundation/ge/geMatrix3.h"
#include "geometry/kdContour.h"

namespace {

// Records every notification as "<name>:<event>".
struct LogMonitor : kcSelectionMonitor {
    LogMonitor(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(l) {}
    // The question is logged before it is answered, so a refused object still leaves a "can"
    // entry, with no "selected" after it.
    bool CanSelect(kcCadObject* object) override
    {
        log.push_back(name + ":can");
        return !(vetoBitmaps && object->IsImageObject());
    }
    void Selected(kcCadObject*) override { log.push_back(name + ":selected"); }
    void Deselected(kcCadObject*) override { log.push_back(name + ":deselected"); }
    void Changed() override { log.push_back(name + ":changed"); }
    void Transformed() override { log.push_back(name + ":transformed"); }
    void Cleared() override { log.push_back(name + ":cleared"); }
    std::string name;
    // Held by reference so that several monitors can write to one log and show their order among
    // each other; the vector must outlive the monitor, whose destruction may still be preceded by
    // messages.
    std::vector<std::string>& log;
    bool vetoBitmaps = false;
};

// The line runs from (x0, 0) to (x1, 1), so its box spans exactly x0 to x1; the extents tests
// count on these numbers.
std::unique_ptr<kcCadContour> Line(double x0, double x1)
{
    auto c = std::make_unique<kdContour>(0.001);
    c->AddLine2D({x0, 0}, {x1, 1});
    return std::make_unique<kcCadContour>(std::move(c));
}

std::unique_ptr<kcCadContour> Arc()
{
    auto c = std::make_unique<kdContour>(0.001);
    c->AddArc2D({0, 0}, {2, 0}, 1.0);
    return std::make_unique<kcCadContour>(std::move(c));
}

} // namespace

TEST(kcSelectionList, MonitorsHearEveryChangeNewestFirst)
{
    std::vector<std::string> log;
    auto line = Line(0, 1);
    kcSelectionList selection;
    LogMonitor first("a", log), second("b", log);
    EXPECT_TRUE(first.Attach(&selection));
    EXPECT_TRUE(second.Attach(&selection));
    EXPECT_FALSE(selection.AttachMonitor(&first)) << "attached once only";
    EXPECT_FALSE(selection.AttachMonitor(nullptr));

    ASSERT_TRUE(selection.AddTail(line.get()));
    // Messages go out in rounds, not monitor by monitor: both are asked before either hears
    // "selected", so a veto can still stop the add before anyone was told of it. Within a round b,
    // attached last, comes first.
    EXPECT_EQ(log, (std::vector<std::string>{"b:can", "a:can", "b:selected", "a:selected", "b:changed", "a:changed"}));
    EXPECT_TRUE(line->IsSelected());
    EXPECT_EQ(selection.GetChangeCount(), 1);

    log.clear();
    EXPECT_EQ(selection.RemoveHead(), line.get());
    EXPECT_EQ(log, (std::vector<std::string>{"b:deselected", "a:deselected", "b:changed", "a:changed"}));
    EXPECT_FALSE(line->IsSelected());
    EXPECT_EQ(selection.RemoveHead(), nullptr) << "an empty selection answers none";
    EXPECT_EQ(selection.RemoveTail(), nullptr);

    // Detaching clears the link on both sides: the monitor no longer names a selection, and the
    // list refuses to detach it a second time.
    second.Detach();
    EXPECT_EQ(second.GetSelection(), nullptr);
    EXPECT_FALSE(selection.DetachMonitor(&second));
    {
        // Left attached on purpose, so that its destructor has to take it out of the list;
        // otherwise the NotifyChanged below would call a dead object.
        LogMonitor passing("c", log);
        passing.Attach(&selection);
    }
    log.clear();
    selection.NotifyChanged();
    EXPECT_EQ(log, (std::vector<std::string>{"a:changed"})) << "a destroyed monitor has left";
}

TEST(kcSelectionList, VetoQuietAddsAndRemovingNonMembers)
{
    std::vector<std::string> log;
    auto bitmap = bitmap_fixtures::Placed(bitmap_fixtures::GreyRamp(2, 2));
    auto a = Line(0, 1), b = Line(2, 3);
    // The selection refers to its objects, so it goes before them.
    kcSelectionList selection;
    LogMonitor monitor("m", log);
    monitor.vetoBitmaps = true;
    monitor.Attach(&selection);
    EXPECT_FALSE(selection.AddTail(bitmap.get()));
    EXPECT_FALSE(bitmap->IsSelected());
    // The veto ends the add right after the question: no bit, no further message and no step of
    // the counter.
    EXPECT_EQ(log, (std::vector<std::string>{"m:can"}));
    EXPECT_EQ(selection.GetChangeCount(), 0);

    log.clear();
    // The second argument picks the tail (true) or the head (false), the third makes the add
    // quiet. With a at the tail and b then at the head, the list reads b, a. Quiet adds still ask
    // and still report "selected"; only "changed" and the counter are left out.
    EXPECT_TRUE(selection.Add(a.get(), true, true));
    EXPECT_TRUE(selection.Add(b.get(), false, true));
    EXPECT_EQ(log, (std::vector<std::string>{"m:can", "m:selected", "m:can", "m:selected"}));
    EXPECT_EQ(selection.GetChangeCount(), 0) << "quiet adds do not count";
    EXPECT_EQ(selection.GetHead(), b.get()) << "added at the head";
    // Inserting at a position goes through the same veto as adding at an end.
    EXPECT_FALSE(selection.InsertAfter(selection.Begin(), bitmap.get()));

    // A non-member is refused but loses its Selected bit.
    bitmap->SetSelected(true);
    EXPECT_FALSE(selection.Remove(bitmap.get(), false));
    EXPECT_FALSE(bitmap->IsSelected());
    // Removing quietly leaves the counter at 0 as well; b alone remains.
    EXPECT_TRUE(selection.Remove(a.get(), true));
    EXPECT_EQ(selection.GetChangeCount(), 0);
    EXPECT_EQ(selection.GetCount(), 1u);
}

// An object added twice stands in the list once, so that taking it out leaves no entry behind
// to outlive it; one forgotten with its bit still set is added again.
TEST(kcSelectionList, AnObjectIsAMemberOnce)
{
    std::vector<std::string> log;
    auto a = Line(0, 1);
    kcSelectionList selection;
    LogMonitor monitor("m", log);
    monitor.Attach(&selection);
    EXPECT_TRUE(selection.Add(a.get(), true, false));
    log.clear();
    // A member answers true without the monitors even being asked, so the log lacks a "can" entry
    // too. Asking for the head instead of the tail does not matter once the object is in.
    EXPECT_TRUE(selection.Add(a.get(), true, false));
    EXPECT_TRUE(selection.Add(a.get(), false, false));
    EXPECT_EQ(selection.GetCount(), 1u);
    EXPECT_TRUE(log.empty()) << "nothing changed, nothing told";
    EXPECT_TRUE(selection.Remove(a.get(), false));
    EXPECT_EQ(selection.GetCount(), 0u);
    EXPECT_EQ(selection.Find(a.get()), selection.End());

    // The bit is set by hand while the list is empty. Add must therefore judge membership by the
    // list and not by the bit alone, or this object could not be selected again.
    a->SetSelected(true);
    EXPECT_TRUE(selection.Add(a.get(), true, false));
    EXPECT_EQ(selection.GetCount(), 1u);
}

TEST(kcSelectionList, ClearOnAnEmptyListStillNotifiesAndForgetAllKeepsTheBits)
{
    std::vector<std::string> log;
    auto a = Line(0, 1);
    kcSelectionList selection;
    LogMonitor monitor("m", log);
    monitor.Attach(&selection);
    selection.Clear();
    EXPECT_EQ(log, (std::vector<std::string>{"m:cleared", "m:changed"}));
    EXPECT_EQ(selection.GetChangeCount(), 1);

    selection.AddTail(a.get());
    selection.GetRotationAnchor().SetPoint({5, 5});
    // Empties the list without touching the objects, so a keeps its Selected bit and the rotation
    // anchor stays set. Clear, further down, resets both.
    selection.ForgetAll();
    EXPECT_TRUE(selection.IsEmpty());
    EXPECT_TRUE(a->IsSelected());
    EXPECT_TRUE(selection.GetRotationAnchor().IsSet());
    selection.AddTail(a.get());
    selection.Clear();
    EXPECT_FALSE(a->IsSelected());
    EXPECT_FALSE(selection.GetRotationAnchor().IsSet());
    // One step for each of the five calls: Clear on the empty list, AddTail, ForgetAll, AddTail
    // again, and the last Clear.
    EXPECT_EQ(selection.GetChangeCount(), 5);
}

TEST(kcSelectionList, TransformAllMovesExtentsAndAnchorButNotTheCounter)
{
    std::vector<std::string> log;
    auto a = Line(0, 1), b = Line(4, 6);
    kcSelectionList selection;
    selection.AddTail(a.get());
    selection.AddTail(b.get());
    // Reading the box here gets it computed before the move, so the checks below would catch a
    // stale one.
    EXPECT_DOUBLE_EQ(selection.GetExtents().max.x, 6);
    selection.GetRotationAnchor().SetPoint({1, 1});
    // Attached after the adds, so the log holds nothing but what the transform sends.
    LogMonitor monitor("m", log);
    monitor.Attach(&selection);
    const int32_t before = selection.GetChangeCount();
    selection.TransformAll(geMatrix3::translation({10, 0}));
    EXPECT_EQ(log, (std::vector<std::string>{"m:transformed"}));
    EXPECT_EQ(selection.GetChangeCount(), before);
    // The members span 0 to 6; moved by 10 that gives 10 to 16, and the anchor goes from 1 to 11.
    EXPECT_DOUBLE_EQ(selection.GetExtents().min.x, 10);
    EXPECT_DOUBLE_EQ(selection.GetExtents().max.x, 16);
    EXPECT_DOUBLE_EQ(selection.GetRotationAnchor().GetPoint().x, 11);
}

TEST(kcSelectionList, TransformInHalvesGivesTheIdsInOrderAndNotifiesOnlyAtTheEnd)
{
    std::vector<std::string> log;
    auto a = Line(0, 1), b = Line(4, 6);
    kcSelectionList selection;
    selection.AddTail(b.get());
    selection.AddTail(a.get());
    selection.GetRotationAnchor().SetPoint({1, 1});
    LogMonitor monitor("m", log);
    monitor.Attach(&selection);
    // Starts with a stray id to show that the call replaces the contents of the vector instead of
    // appending to it.
    std::vector<GUID> ids{GUID::Create()};
    // First half: moves the objects, the box and the anchor and hands back the ids, but tells no
    // one. The caller owes the monitors the NotifyTransformed below once its own work is done.
    selection.TransformCollectingIds(geMatrix3::translation({10, 0}), ids);
    EXPECT_EQ(ids, (std::vector<GUID>{b->GetId(), a->GetId()})) << "list order, nothing left from before";
    EXPECT_TRUE(log.empty()) << "the monitors wait for the caller";
    EXPECT_DOUBLE_EQ(selection.GetExtents().min.x, 10);
    EXPECT_DOUBLE_EQ(selection.GetRotationAnchor().GetPoint().x, 11);
    selection.NotifyTransformed();
    EXPECT_EQ(log, (std::vector<std::string>{"m:transformed"}));
}

TEST(kcSelectionList, RemovingByKindLayerAndTransformSendsOneChange)
{
    std::vector<std::string> log;
    auto a = Line(0, 1), b = Line(2, 3);
    auto bitmap = bitmap_fixtures::Placed(bitmap_fixtures::GreyRamp(2, 2));
    kcSelectionList selection;
    GUID layer;
    utUuidCreate(layer);
    b->SetLayer(layer);
    // The casts give the braced list one element type; the contour and bitmap pointers differ, and
    // the list's type could not be deduced from them.
    for (kcCadObject* o : {static_cast<kcCadObject*>(a.get()), static_cast<kcCadObject*>(b.get()),
                           static_cast<kcCadObject*>(bitmap.get())})
        selection.AddTail(o);
    LogMonitor monitor("m", log);
    monitor.Attach(&selection);

    // Of the three members only the bitmap refuses this transform, so the matching removal below
    // takes out one object.
    EXPECT_EQ(selection.CountRefusingTransform(0x02), 1);
    EXPECT_EQ(selection.RemoveKindOf(CALVORA_CLASS(kcCadMarker)), 0);
    EXPECT_EQ(selection.RemoveKindOf(nullptr), 0);
    EXPECT_TRUE(log.empty()) << "nothing removed, nothing sent";
    EXPECT_EQ(selection.RemoveRefusingTransform(0x02), 1);
    // The removal sends one "deselected" for the object taken out and a single "changed" for the
    // call.
    EXPECT_EQ(log, (std::vector<std::string>{"m:deselected", "m:changed"}));
    EXPECT_FALSE(bitmap->IsSelected());
    // Only b was put on this layer, which leaves a as the sole member and so as the head.
    EXPECT_EQ(selection.RemoveOnLayer(layer), 1);
    EXPECT_EQ(selection.GetHead(), a.get());
    EXPECT_EQ(selection.RemoveKindOf(CALVORA_CLASS(kcCadContour)), 1);
    EXPECT_TRUE(selection.IsEmpty());
}

TEST(kcSelectionList, SingleOpenCurve)
{
    auto closed = std::make_unique<kdContour>(0.001);
    closed->AddLine2D({0, 0}, {1, 0});
    closed->AddLine2D({1, 0}, {1, 1});
    // The third line returns to (0, 0), which closes the contour; the two-line contour below ends
    // at (1, 1) and stays open.
    closed->AddLine2D({1, 1}, {0, 0});
    kcCadContour closedObject(std::move(closed));
    auto line = Line(0, 1), other = Line(3, 4), arc = Arc();
    auto twoLines = std::make_unique<kdContour>(0.001);
    twoLines->AddLine2D({0, 0}, {1, 0});
    twoLines->AddLine2D({1, 0}, {1, 1});
    kcCadContour polyline(std::move(twoLines));
    auto bitmap = bitmap_fixtures::Placed(bitmap_fixtures::GreyRamp(2, 2));

    struct Case {
        const char* what;
        std::vector<kcCadObject*> objects;
        bool single;
    };
    // True needs exactly one member, and that an open contour which is more than a single straight
    // line. One line fails, while one arc or two joined lines pass.
    const Case cases[] = {
        {"nothing", {}, false},
        {"one closed contour", {&closedObject}, false},
        {"one open line", {line.get()}, false},
        {"two open curves", {arc.get(), other.get()}, false},
        {"one open arc", {arc.get()}, true},
        {"two lines in one contour", {&polyline}, true},
        {"a bitmap", {bitmap.get()}, false},
    };
    for (const Case& c : cases) {
        // A new list for each case: the arc appears in two of them, and the old list releases it
        // when it is destroyed.
        kcSelectionList selection;
        for (kcCadObject* o : c.objects)
            selection.AddTail(o);
        EXPECT_EQ(selection.IsSingleOpenCurve(), c.single) << c.what;
    }
}

TEST(kcSelectionList, AppendListTakesWhatTheMonitorsAllowAndDestructionLetsGo)
{
    std::vector<std::string> log;
    auto a = Line(0, 1);
    auto bitmap = bitmap_fixtures::Placed(bitmap_fixtures::GreyRamp(2, 2));
    // The list must not own its objects, because the unique_ptrs above already do.
    kcCadObjectList source(false);
    source.AddTail(a.get());
    source.AddTail(bitmap.get());
    // Declared outside the block so that it outlives the selection and can hear what the
    // destructor sends.
    LogMonitor monitor("m", log);
    {
        kcSelectionList selection;
        monitor.vetoBitmaps = true;
        monitor.Attach(&selection);
        // One allowed object is enough for true. The source is emptied even of the refused bitmap,
        // and the whole append counts as one change.
        EXPECT_TRUE(selection.AppendList(source, true));
        EXPECT_TRUE(source.IsEmpty()) << "taken, refused or not";
        EXPECT_EQ(selection.GetCount(), 1u);
        EXPECT_FALSE(bitmap->IsSelected());
        EXPECT_EQ(selection.GetChangeCount(), 1);
        log.clear();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"m:cleared", "m:changed"}));
    EXPECT_FALSE(a->IsSelected());
    // The destructor also cuts the monitor's link, so the monitor's own destruction later does not
    // reach for a list that is gone.
    EXPECT_EQ(monitor.GetSelection(), nullptr);
}

// The box is kept as members come and go: each step answers the union of the members as they
// stand, whichever way the box was last reached.
TEST(kcSelectionList, ExtentsFollowEveryChangeOfMembership)
{
    auto a = Line(0, 1), b = Line(4, 6), c = Line(-3, -2);
    kcSelectionList selection;
    EXPECT_TRUE(selection.GetExtents().isUnset());
    selection.AddTail(a.get());
    selection.AddTail(b.get());
    EXPECT_DOUBLE_EQ(selection.GetExtents().max.x, 6);
    selection.Remove(b.get(), false);
    // Taking out b, which held the right edge at 6, must shrink the box back to a's edge at 1; a
    // box that can only grow would still say 6.
    EXPECT_DOUBLE_EQ(selection.GetExtents().max.x, 1);
    selection.AddHead(c.get());
    EXPECT_DOUBLE_EQ(selection.GetExtents().min.x, -3);
    EXPECT_DOUBLE_EQ(selection.GetExtents().max.x, 1);
    // A member moved on its own, told through InvalidateExtents, then one more added.
    a->Transform(geMatrix3::translation({20, 0}));
    // The list does not notice that a moved by itself. Without this call the old box of -3 to 1
    // would be joined with b's 4 to 6 and give 6, whereas a now reaches from 20 to 21.
    selection.InvalidateExtents();
    selection.AddTail(b.get());
    EXPECT_DOUBLE_EQ(selection.GetExtents().max.x, 21);
    selection.Clear();
    EXPECT_TRUE(selection.GetExtents().isUnset());
    kcCadObjectList others(false);
    others.AddTail(b.get());
    // The box must also start afresh when members arrive as a list: only b counts, 4 to 6, with
    // nothing left over from before the Clear.
    selection.AppendList(others, false);
    EXPECT_DOUBLE_EQ(selection.GetExtents().min.x, 4);
    EXPECT_DOUBLE_EQ(selection.GetExtents().max.x, 6);
    selection.RemoveTail();
    EXPECT_TRUE(selection.GetExtents().isUnset());
}

// A run of quiet adds (a box selection's hits) ends as the same adds one by one would, with or
// without monitors: order, bits, box, vetoes, members met again, and no change counted.
TEST(kcSelectionList, AddQuietIsARunOfQuietAdds)
{
    for (const bool monitored : {false, true}) {
        SCOPED_TRACE(monitored ? "monitored" : "no monitor");
        std::vector<std::string> log;
        auto a = Line(0, 1), b = Line(4, 6), c = Line(-3, -2);
        auto bitmap = bitmap_fixtures::Placed(bitmap_fixtures::GreyRamp(2, 2));
        kcSelectionList selection;
        LogMonitor monitor("m", log);
        // The veto works only through an attached monitor, so in the unmonitored pass the bitmap
        // gets in.
        monitor.vetoBitmaps = true;
        if (monitored)
            monitor.Attach(&selection);
        selection.AddTail(a.get());
        const double bitmapMaxX = bitmap->GetExtents().max.x;
        // Mixes the special cases in one run: a null is skipped, a is already a member and keeps
        // its first place, and the bitmap depends on the monitor. The new members follow in the
        // order given.
        EXPECT_TRUE(selection.AddQuiet({b.get(), nullptr, a.get(), bitmap.get(), c.get()}));
        std::vector<kcCadObject*> members(selection.begin(), selection.end());
        if (monitored) {
            EXPECT_EQ(members, (std::vector<kcCadObject*>{a.get(), b.get(), c.get()}));
            EXPECT_FALSE(bitmap->IsSelected());
            EXPECT_DOUBLE_EQ(selection.GetExtents().max.x, 6);
            EXPECT_EQ(std::count(log.begin(), log.end(), "m:changed"), 1) << "only the first, loud add";
        } else {
            EXPECT_EQ(members, (std::vector<kcCadObject*>{a.get(), b.get(), bitmap.get(), c.get()}));
            EXPECT_TRUE(bitmap->IsSelected());
            // The bitmap's right edge comes from the fixture and may lie on either side of b's 6,
            // so the larger of the two is expected.
            EXPECT_DOUBLE_EQ(selection.GetExtents().max.x, std::max(6.0, bitmapMaxX));
        }
        EXPECT_EQ(selection.GetChangeCount(), 1) << "the run is quiet";
        EXPECT_TRUE(b->IsSelected() && c->IsSelected());
        EXPECT_DOUBLE_EQ(selection.GetExtents().min.x, -3);
        // With nothing but a null to add, no object ends up selected and the answer is false.
        EXPECT_FALSE(selection.AddQuiet({nullptr}));
        EXPECT_TRUE(selection.AddQuiet({a.get()})) << "a member stays and answers true";
        EXPECT_EQ(selection.GetCount(), members.size());
        selection.Clear();
    }
}
