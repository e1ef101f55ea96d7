// The dimensioning tool and its three modes on a 2D view: which clicks each mode takes, what the
// document is asked to build, the step back, the arc mode's pick surviving no edit or undo, the
// form's close posted from the tool switch, and the XOR rubber band leaving the picture clean.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadDimensioningObject.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/txtAutoLayoutData.h"
#include "document/umUndoRedoManager.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContour.h"
#include "testsupport/AppScopes.h"
#include "view2d/kcDimensioningModes.h"
#include "view2d/kcDimensioningTool.h"
#include "view2d/tests/DimensionParts.h"
#include "view2d/tests/ToolEventJob.h"

namespace {

using dimensionparts::ValueText;

// The form as the modes see it.
struct FakeLook : kcIDimensioningFormLook {
    FakeLook() { text.height = 2; }
    const txtAutoLayoutData& GetTextSettings() const override { return text; }
    int GetDecimalPlaces() const override { return decimals; }
    double GetOffset() const override { return 0.5; }
    double GetArrowWidth() const override { return 1; }
    double GetArrowLength() const override { return 2; }
    std::string GetLayerName() const override { return layer; }
    void PostClose() override { ++closes; }

    txtAutoLayoutData text;
    int decimals = 2;
    std::string layer;
    int closes = 0;
};

// The screen as the XOR drawing leaves it: every XOR line's pixels flipped by its pen's colour,
// so that a band drawn and erased again leaves nothing behind.
class XorPicture {
public:
    void Add(const std::vector<testsupport::RecordingDrawSurface::Call>& calls)
    {
        uint32_t pen = 0;
        for (const auto& call : calls) {
            if (call.what == "pen")
                pen = call.colour | 0x1000000u; // black flips too
            else if (call.what == "polyline" && call.flag)
                for (size_t i = 1; i < call.points.size(); ++i)
                    Line(call.points[i - 1], call.points[i], pen);
        }
    }
    // Pixels not back to their first state.
    size_t Changed() const
    {
        size_t count = 0;
        for (const auto& [at, flip] : m_flips)
            count += flip != 0;
        return count;
    }

private:
    void Line(utPixelPoint a, const utPixelPoint& b, uint32_t colour)
    {
        const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
        const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
        int error = dx + dy;
        for (;;) {
            m_flips[{a.x, a.y}] ^= colour;
            if (a.x == b.x && a.y == b.y)
                return;
            const int twice = 2 * error;
            if (twice >= dy) {
                error += dy;
                a.x += sx;
            }
            if (twice <= dx) {
                error += dx;
                a.y += sy;
            }
        }
    }
    std::map<std::pair<int, int>, uint32_t> m_flips;
};

class DimensioningTool : public ToolEventJob {
protected:
    void SetUp() override
    {
        ToolEventJob::SetUp();
        ASSERT_TRUE(document->ActivateTool("kcDimensioningTool"));
        tool = dynamic_cast<kcDimensioningTool*>(document->GetActiveTool());
        ASSERT_NE(tool, nullptr);
        EXPECT_TRUE(tool->IsSnapping());
    }
    void Use(kcDimensioningMode& mode) { tool->SetMode(&mode); }
    void Escape() { view.OnKeyDown(kcDimensioningMode::kKeyEscape, 1, 0); }
    // The dimensions of the active layer.
    std::vector<kcCadDimensioningObject*> Dimensions()
    {
        return dimensionparts::DimensionsOf(*document->GetLayerManager()->GetActiveLayer());
    }
    // A contour of an upper half circle round (50, 20) of radius 10, anticlockwise from (60, 20),
    // then a line down to (60, 0).
    kcCadPolyline* AddArcAndLine()
    {
        auto polyline = std::make_unique<kcCadPolyline>();
        polyline->AddLineTo({60, 20});
        polyline->AddArcTo({40, 20}, 1.0);
        polyline->AddLineTo({40, 0});
        kcCadPolyline* placed = polyline.get();
        EXPECT_TRUE(document->GetLayerManager()->GetActiveLayer()->AddObject(std::move(polyline), true));
        return placed;
    }

    testsupport::ScopedTextBlockMaker standIn{txtBlockMaker()};
    kcDimensioningTool* tool = nullptr;
    FakeLook look;
};

// Horizontal, vertical and aligned dimensions from the same clicks: a second click that the mode's
// direction does not separate from the first is not taken; the third click places the text and
// the dimension is one undo step.
TEST_F(DimensioningTool, LinearModesTakeTheirClicks)
{
    using Kind = kcCadLinearDimensioningObject;
    struct Case {
        int orientation;
        gePoint2 first, second;
        int stateAfterSecond;
        const char* text;
    } cases[] = {
        {Kind::Horizontal, {10, 10}, {10, 30}, 1, nullptr}, // no x distance
        {Kind::Aligned, {10, 10}, {10, 30}, 2, "20.0"},
        {Kind::Vertical, {10, 10}, {22.5, 10}, 1, nullptr}, // no y distance
        {Kind::Horizontal, {10, 10}, {22.5, 30}, 2, "12.5"},
        {Kind::Vertical, {10, 10}, {22.5, 30}, 2, "20.0"},
    };
    // The clicks as they are, without the angle snaps towards the first point.
    tool->SetSnapping(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.orientation << " " << c.second.x << "," << c.second.y);
        const size_t before = Dimensions().size();
        kcLinearDimensioningMode mode(document.get(), &look, c.orientation);
        Use(mode);
        Click(c.first);
        EXPECT_EQ(mode.GetState(), 1);
        Click(c.second);
        ASSERT_EQ(mode.GetState(), c.stateAfterSecond);
        if (!c.text) {
            EXPECT_TRUE(mode.GetSecondPoint().isUnset());
            continue;
        }
        Click({70, 40});
        EXPECT_EQ(mode.GetState(), 0);
        EXPECT_TRUE(mode.GetFirstPoint().isUnset() && mode.GetSecondPoint().isUnset());
        ASSERT_EQ(Dimensions().size(), before + 1);
        auto* made = dynamic_cast<kcCadLinearDimensioningObject*>(Dimensions().back());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetKind(), c.orientation);
        EXPECT_EQ(made->GetTextPoint(), gePoint2(70, 40)) << "the text where the third click was";
        EXPECT_EQ(ValueText(*made), c.text);
        EXPECT_EQ(document->GetUndoManager().GetUndoState(0)->GetNameId(), 924);
    }
}

// Esc and a right press take back one click at a time; the first point survives a step back from
// the position.
TEST_F(DimensioningTool, StepBackRemovesOnlyTheLastPoint)
{
    kcLinearDimensioningMode mode(document.get(), &look, kcCadLinearDimensioningObject::Aligned);
    Use(mode);
    Click({10, 10});
    Click({40, 10});
    ASSERT_EQ(mode.GetState(), 2);
    Escape();
    EXPECT_EQ(mode.GetState(), 1);
    EXPECT_TRUE(mode.GetSecondPoint().isUnset());
    EXPECT_EQ(mode.GetFirstPoint(), gePoint2(10, 10));
    view.OnRButtonDown(0, 10, 10);
    EXPECT_EQ(mode.GetState(), 0);
    EXPECT_TRUE(mode.GetFirstPoint().isUnset());
    Escape();
    EXPECT_EQ(mode.GetState(), 0);
    EXPECT_TRUE(Dimensions().empty());
}

// A dimension the document refuses (a layer name no layer can have) leaves nothing behind, and the
// mode starts again all the same.
TEST_F(DimensioningTool, ARefusedDimensionStillResetsTheMode)
{
    look.layer = "  ";
    kcLinearDimensioningMode mode(document.get(), &look, kcCadLinearDimensioningObject::Aligned);
    Use(mode);
    for (gePoint2 p : {gePoint2{10, 10}, gePoint2{40, 10}, gePoint2{25, 20}})
        Click(p);
    EXPECT_EQ(mode.GetState(), 0);
    EXPECT_TRUE(mode.GetFirstPoint().isUnset());
    EXPECT_TRUE(Dimensions().empty());
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0u);
}

// The angle mode ignores clicks within the units tolerance of the vertex after the first, in
// millimetre and inch jobs alike; the angle shows one decimal whatever the form's decimals.
TEST_F(DimensioningTool, AngleClicksAtTheVertexAreIgnored)
{
    struct Case {
        bool metric;
        double offset;
        bool taken;
    } cases[] = {
        {true, 0.0009, false},  {true, 0.0011, true},  {false, 0.00003, false},
        {false, 0.00005, true}, {false, 0.0009, true},
    };
    const gePoint2 vertex{20, 20};
    const gePoint2 steps[] = {vertex, {30, 20}, {20, 30}};
    const auto press = [](kcDimensioningMode& mode, const gePoint2& point) {
        kcInspectEvent event;
        event.point = point;
        mode.OnLButtonDown(event);
    };
    for (const Case& c : cases) {
        testsupport::ScopedUnits units{c.metric};
        for (int state = 1; state <= 3; ++state) {
            SCOPED_TRACE(testing::Message() << c.metric << " " << c.offset << " in state " << state);
            kcAngleDimensioningMode mode(document.get(), &look);
            for (int i = 0; i < state; ++i)
                press(mode, steps[i]);
            ASSERT_EQ(mode.GetState(), state);
            press(mode, {vertex.x + c.offset, vertex.y});
            EXPECT_EQ(mode.GetState(), c.taken ? (state + 1) % 4 : state);
        }
    }
    const size_t made = Dimensions().size();
    look.decimals = 4;
    kcAngleDimensioningMode mode(document.get(), &look);
    Use(mode);
    for (gePoint2 p : {vertex, gePoint2{40, 20}, gePoint2{20, 40}, gePoint2{35, 35}})
        Click(p);
    ASSERT_EQ(Dimensions().size(), made + 1);
    EXPECT_EQ(ValueText(*Dimensions().back()), "90.0\xC2\xB0");
}

// The arc mode highlights and takes only arcs of vectors; a position outside the arc's sweep or
// on its centre does nothing; a right press drops the pick.
TEST_F(DimensioningTool, ArcModeTakesArcsAndPositionsWithinTheSweep)
{
    AddArcAndLine();
    kcArcDimensioningMode mode(document.get(), &look);
    Use(mode);
    Move({60, 10}); // on the line
    EXPECT_FALSE(mode.IsHighlighted());
    EXPECT_NE(tool->GetCursorInUse(), kcInspectTool::kCursorVector) << "a line is not snapped to";
    Click({60, 10});
    EXPECT_EQ(mode.GetState(), 0);
    Move({50, 30.5}); // half a unit off the arc's top
    EXPECT_TRUE(mode.IsHighlighted());
    EXPECT_NEAR(tool->GetEvent().point.y, 30, 1e-9) << "the cursor on the arc";
    Click({50, 30.5});
    ASSERT_EQ(mode.GetState(), 1);
    EXPECT_EQ(mode.GetPickedSpanIndex(), 0);
    EXPECT_NEAR(mode.GetRadius(), 10, 1e-9);
    for (gePoint2 outside : {gePoint2{50, 5}, gePoint2{50, 20}}) {
        Click(outside);
        EXPECT_EQ(mode.GetState(), 1) << outside.x << "," << outside.y;
    }
    EXPECT_TRUE(Dimensions().empty());
    view.OnRButtonDown(0, 10, 10);
    EXPECT_EQ(mode.GetState(), 0);
    Click({50, 30.5});
    Click({55, 40});
    EXPECT_EQ(mode.GetState(), 0);
    ASSERT_EQ(Dimensions().size(), 1u);
    EXPECT_EQ(ValueText(*Dimensions()[0]), "R10.0");
}

// A picked arc is held by its ends as picked: when an edit leaves another span at its index, or
// takes the vector away, the mode starts again instead of dimensioning what is there now; an undo
// resets it too.
TEST_F(DimensioningTool, AnEditOrUndoDropsThePickedArc)
{
    enum Edit { None, OtherArc, Deleted, Undo };
    for (Edit edit : {None, OtherArc, Deleted, Undo}) {
        SCOPED_TRACE(edit);
        kcCadPolyline* vector = AddArcAndLine();
        // An undo record to take back.
        ASSERT_TRUE(document->AddObjectToNamedLayer(std::make_unique<kcCadPolyline>(), ""));
        const size_t before = Dimensions().size();
        kcArcDimensioningMode mode(document.get(), &look);
        Use(mode);
        Click({50, 30.5});
        ASSERT_EQ(mode.GetState(), 1);
        if (edit == OtherArc) {
            // A node edit: the span at the picked index becomes a flatter arc with other ends.
            auto* arc = dynamic_cast<kdArcSpan*>(vector->GetContour()->GetSpan(0));
            ASSERT_NE(arc, nullptr);
            arc->SetEnd({38, 20, 0});
            arc->SetBulge(0.8);
        } else if (edit == Deleted) {
            document->GetLayerManager()->GetActiveLayer()->RemoveObject(vector);
            vector = nullptr;
        } else if (edit == Undo) {
            document->GetUndoManager().Undo(document.get());
            EXPECT_EQ(mode.GetState(), 0) << "before the step is undone";
        }
        Click({55, 40});
        EXPECT_EQ(mode.GetState(), 0);
        EXPECT_EQ(Dimensions().size(), before + (edit == None ? 1 : 0));
        tool->SetMode(nullptr);
        if (vector)
            document->GetLayerManager()->GetActiveLayer()->RemoveObject(vector);
    }
}

// Picking another tool lets the mode go and asks the form to close, once, without deleting
// anything inside the switch; the mode let go draws nothing more, not even on an undo.
TEST_F(DimensioningTool, AnotherToolAsksTheFormToClose)
{
    AddArcAndLine();
    ASSERT_TRUE(document->AddObjectToNamedLayer(std::make_unique<kcCadPolyline>(), ""));
    auto mode = std::make_unique<kcArcDimensioningMode>(document.get(), &look);
    Use(*mode);
    Click({50, 30.5});
    ASSERT_EQ(mode->GetState(), 1);
    ASSERT_TRUE(document->ActivateTool("kcMeasureTool"));
    EXPECT_EQ(look.closes, 1);
    EXPECT_EQ(tool->GetMode(), nullptr);
    EXPECT_EQ(mode->GetTool(), nullptr);
    surface.Clear();
    document->GetUndoManager().Undo(document.get());
    EXPECT_EQ(mode->GetState(), 0);
    for (const auto& line : surface.CallsOf("polyline"))
        EXPECT_FALSE(line.flag) << "no XOR band from a mode let go";
    mode.reset();
    document->ActivateSelectTool(0, 0);
    EXPECT_EQ(look.closes, 1);
}

// Whatever a mode went through, the band erased at the end leaves the picture as it was: every
// change is an erase, the change and a draw.
TEST_F(DimensioningTool, TheRubberBandLeavesThePictureClean)
{
    AddArcAndLine();
    kcLinearDimensioningMode linear(document.get(), &look, kcCadLinearDimensioningObject::Aligned);
    kcAngleDimensioningMode angle(document.get(), &look);
    kcArcDimensioningMode arc(document.get(), &look);
    struct Case {
        kcDimensioningMode* mode;
        std::vector<gePoint2> clicks;
    } cases[] = {
        {&linear, {{10, 10}, {40, 10}}},
        {&angle, {{20, 20}, {40, 20}, {20, 40}}},
        {&arc, {{50, 30.5}}},
        {&arc, {}}, // only the highlight
    };
    for (const Case& c : cases) {
        surface.Clear();
        Use(*c.mode);
        for (const gePoint2& p : c.clicks)
            Click(p);
        for (gePoint2 p : {gePoint2{70, 45}, gePoint2{50, 30}, gePoint2{55, 42}, gePoint2{20, 21}})
            Move(p);
        Escape(); // a step back while the band shows
        Move({52, 31});
        XorPicture shown;
        shown.Add(surface.calls);
        EXPECT_GT(shown.Changed(), 0u) << "the band is on the screen";
        document->ActivateSelectTool(0, 0); // the tool erases the band as it goes
        XorPicture after;
        after.Add(surface.calls);
        EXPECT_EQ(after.Changed(), 0u);
        ASSERT_TRUE(document->ActivateTool("kcDimensioningTool"));
    }
}

} // namespace
