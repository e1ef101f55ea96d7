/*
 * Exercises how a toolpath preview draws, answers hit tests and survives its archive, then how an
 * outline passes its moves on to toolpaths. Fake toolpaths sit in a map that installed hooks
 * search by GUID, so a test decides whether an id is known and visible. Drawing goes to a
 * recording view, and the checks read back its calls by name, point count and colour. Those calls
 * pile up until Clear, so a test that draws several previews clears in between wherever its counts
 * depend on it. Solid drawing hangs on a global flag that a scope object sets and puts back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "cad/kcCadToolpathPreview.h"
#include "cad/kcHitTestQuery.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/services/mcIToolpath.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdContourGroup.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordBytes.h"
#include "testsupport/RecordingGraphicsView.h"

namespace {

using testsupport::RecordingGraphicsView;

// Visible by default, so an entry made just by indexing the map already counts as a visible
// toolpath. Transform2D only records its matrix, which lets a test check both the number of moves
// and their effect.
struct FakeToolpath : mcIToolpath {
    bool visible = true;
    std::vector<geMatrix3> moves;
    bool IsVisible() const override { return visible; }
    void Transform2D(const geMatrix3& m) override { moves.push_back(m); }
};

// A toolpath manager of fakes for the scope.
class ScopedToolpaths {
public:
    // The hooks capture this, so the object must stay where it was built. The lookup hands out
    // addresses of map elements, which std::map keeps valid when further toolpaths are inserted;
    // an unknown id gives null.
    ScopedToolpaths()
        : m_hooks({[this](const GUID& id) -> mcIToolpath* {
                       auto it = toolpaths.find(id);
                       return it == toolpaths.end() ? nullptr : &it->second;
                   },
                   [this] { ++redraws; }})
    {
    }

    // Declared before m_hooks on purpose: members are destroyed in reverse order, so the hooks are
    // gone before the map and the counter they refer to.
    std::map<GUID, FakeToolpath> toolpaths;
    int redraws = 0;

private:
    testsupport::ScopedToolpathHooks m_hooks;
};

// Sets the global flag for one scope. The destructor puts the old value back even when a failed
// ASSERT leaves the test early, so later tests don't inherit solid drawing.
class ScopedSolid {
public:
    explicit ScopedSolid(bool on) : m_saved(ShowSolidToolpathPreviews) { ShowSolidToolpathPreviews = on; }
    ~ScopedSolid() { ShowSolidToolpathPreviews = m_saved; }

private:
    bool m_saved;
};

// Joins n points with n - 1 spans; types[i] belongs to span i, and spans beyond the end of types
// become plain lines. Writing the condition as i + 1 < size keeps an empty list from wrapping the
// unsigned count.
std::unique_ptr<kdContour> Path(const std::vector<gePoint2>& points, const std::vector<int32_t>& types = {})
{
    auto contour = std::make_unique<kdContour>(0.0);
    for (size_t i = 0; i + 1 < points.size(); ++i)
        contour->AddLine2D(points[i], points[i + 1], i < types.size() ? types[i] : kdSpan::TypeLine);
    return contour;
}

std::unique_ptr<kdContourGroup> Group(std::unique_ptr<kdContour> contour)
{
    auto group = std::make_unique<kdContourGroup>(true);
    group->AddContour(std::move(contour));
    return group;
}

class ToolpathPreviewTest : public ::testing::Test {
protected:
    // A preview of a known, visible toolpath.
    std::unique_ptr<kcCadToolpathPreview> Preview(std::unique_ptr<kdContourGroup> group, int32_t kind,
                                                  double diameter = 0.0)
    {
        // Indexing the map with the new id is what registers the toolpath: operator[] builds a
        // default FakeToolpath, which is visible. Without that line the preview would be an orphan
        // and draw nothing.
        const GUID id = GUID::Create();
        m_toolpaths.toolpaths[id];
        return std::make_unique<kcCadToolpathPreview>(id, std::move(group), kind, diameter, true, true);
    }
    // Use this only for previews made by Preview(): operator[] would silently register a toolpath
    // for an unknown id and so turn an orphan into a known one.
    FakeToolpath& ToolpathOf(const kcCadToolpathPreview& preview)
    {
        return m_toolpaths.toolpaths[preview.GetToolpathId()];
    }

    testsupport::ScopedUnits m_units{true};
    ScopedToolpaths m_toolpaths;
    RecordingGraphicsView m_view; // half a unit a pixel: arrows every 30 units, 3 long
};

// Symbols are told from the run by their point count: an arrow has 3 points, a tab symbol 7. A
// test path must therefore not itself have the count it looks for; the paths here have 2, 4 or 5
// points.
std::vector<RecordingGraphicsView::Call> PolylinesOf(const RecordingGraphicsView& view, size_t points)
{
    std::vector<RecordingGraphicsView::Call> out;
    for (const auto& call : view.CallsOf("polyline"))
        if (call.points.size() == points)
            out.push_back(call);
    return out;
}

TEST(DrillSymbol, RunsOnceRoundClockwiseThenAcrossWithTheDiameterAsZ)
{
    // A default-built point is refused even with a good diameter, yet {0, 0} is a valid centre, as
    // the solid drilling test relies on. The next two calls are thus refused for their diameter.
    EXPECT_EQ(MakeDrillSymbol(gePoint2(), 2.0), nullptr);
    EXPECT_EQ(MakeDrillSymbol({0, 0}, 0.0), nullptr);
    EXPECT_EQ(MakeDrillSymbol({0, 0}, -1.0), nullptr);

    auto symbol = MakeDrillSymbol({10, 20}, 4.0);
    ASSERT_NE(symbol, nullptr);
    // With centre (10, 20) and radius 2 the path goes up to the rim, round by right, bottom, left
    // and back to the top, then down through the circle, back to the centre, right and left: 1 + 4
    // + 4 = 9 spans.
    const std::vector<gePoint2> ends = {{10, 22}, {12, 20}, {10, 18}, {8, 20}, {10, 22},
                                        {10, 18}, {10, 20}, {12, 20}, {8, 20}};
    ASSERT_EQ(symbol->GetSpanCount(), 9);
    EXPECT_EQ(symbol->StartPoint().x, 10.0);
    EXPECT_EQ(symbol->StartPoint().y, 20.0);
    int index = 0;
    for (const kdSpan* span : symbol->GetSpanList()) {
        EXPECT_NEAR(span->GetEnd().x, ends[index].x, 1e-12) << index;
        EXPECT_NEAR(span->GetEnd().y, ends[index].y, 1e-12) << index;
        // Both ends of each span carry the diameter as z, because solid drilling reads the disc
        // size from the start z when the preview has no tool diameter.
        EXPECT_EQ(span->GetStart().z, 4.0);
        EXPECT_EQ(span->GetEnd().z, 4.0);
        // Span 0 is the line out from the centre and spans 5 to 8 form the cross, so only the four
        // between them are quarter arcs.
        const bool arc = index >= 1 && index <= 4;
        EXPECT_EQ(span->IsArc(), arc) << index;
        if (arc) {
            // A bulge is the tangent of a quarter of the arc's angle: tan(90 / 4 degrees) =
            // 0.41421356, negative because the arc runs clockwise.
            EXPECT_EQ(static_cast<const kdArcSpan*>(span)->GetBulge(), -0.41421356237309515);
        }
        ++index;
    }
}

TEST(DrillSymbol, NearestIntRoundsHalvesAwayFromZero)
{
    // The negative halves matter most: floor(x + 0.5) would turn -0.5 into 0 and -2.5 into -2, and
    // rounding halves to even would turn 0.5 into 0.
    const std::pair<double, int> cases[] = {{0.5, 1}, {-0.5, -1}, {1.49, 1}, {-2.5, -3}, {2.4999, 2}};
    for (auto [x, n] : cases)
        EXPECT_EQ(NearestInt(x), n) << x;
}

TEST_F(ToolpathPreviewTest, ArrowsEverySixtyPixelsCarryOverCornersAfterAFilledStartMarker)
{
    // 20 along x, then 50 and 1 up: arrows at 30 and 60 along the path.
    auto preview = Preview(Group(Path({{0, 0}, {20, 0}, {20, 50}, {20, 51}})), kcCadToolpathPreview::Plain);
    // The path is 71 long, so a third arrow at 90 is never reached. The distance left over from
    // the first segment carries on: 30 - 20 puts the first tip at y = 10, and 60 - 20 the second
    // at y = 40.
    preview->Draw(&m_view, nullptr, nullptr);

    const auto markers = m_view.CallsOf("marker");
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].points[0], gePoint2(0, 0));
    EXPECT_TRUE(markers[0].filled);
    EXPECT_EQ(markers[0].fillColour, 0x00C800u);

    const auto arrows = PolylinesOf(m_view, 3);
    ASSERT_EQ(arrows.size(), 2u);
    // Tips up the second segment; the V opens 3 back and 1.8 either side;
    EXPECT_NEAR(arrows[0].points[1].y, 10.0, 1e-3);
    EXPECT_NEAR(arrows[1].points[1].y, 40.0, 1e-3);
    // heading up, the clockwise normal points to +x, and the V starts on its far side.
    EXPECT_NEAR(arrows[0].points[0].x, 20 - 1.8, 1e-3);
    // Point 1 is the tip and points 0 and 2 are the ends of the V, so both ends lie 3 behind the
    // tip: 10 - 3 = 7.
    EXPECT_NEAR(arrows[0].points[0].y, 7.0, 1e-3);
    EXPECT_NEAR(arrows[0].points[2].x, 20 + 1.8, 1e-3);
    for (const auto& arrow : arrows)
        EXPECT_EQ(arrow.colour, 0x323232u);
    // The run itself in the preview colour.
    EXPECT_EQ(PolylinesOf(m_view, 3).size() + 1, m_view.CallsOf("polyline").size());
    EXPECT_EQ(m_view.CallsOf("polyline")[0].colour, kcCadToolpathPreview::DefaultColour);
}

TEST_F(ToolpathPreviewTest, HolesDrawNoArrowsAndHiddenOrMissingToolpathsNothing)
{
    // At 100 units this line is long enough for arrows at 30, 60 and 90, so their absence comes
    // from the kind and not from the length. The one polyline left is the run itself.
    auto holes = Preview(Group(Path({{0, 0}, {100, 0}})), kcCadToolpathPreview::Holes);
    holes->Draw(&m_view, nullptr, nullptr);
    EXPECT_TRUE(PolylinesOf(m_view, 3).empty());
    EXPECT_EQ(m_view.CallsOf("polyline").size(), 1u);

    auto hidden = Preview(Group(Path({{0, 0}, {100, 0}})), kcCadToolpathPreview::Plain);
    // Two different reasons for drawing nothing: this toolpath is found but says it is hidden,
    // while the orphan's id was never put in the map and the lookup gives null.
    ToolpathOf(*hidden).visible = false;
    auto orphan = std::make_unique<kcCadToolpathPreview>(GUID::Create(), Group(Path({{0, 0}, {100, 0}})),
                                                         kcCadToolpathPreview::Plain, 0.0, true, true);
    for (kcCadToolpathPreview* preview : {hidden.get(), orphan.get()}) {
        m_view.Clear();
        preview->Draw(&m_view, nullptr, nullptr);
        EXPECT_TRUE(m_view.calls.empty());
        // The cursor lies exactly on the line and the query carries the right bit, so a miss can
        // only come from the state of the toolpath.
        kcHitTestQuery query(&m_view, {50, 0}, 1.0, kcHitTestQuery::TestToolpathPreviews);
        EXPECT_FALSE(preview->HitTest(query));
    }
}

TEST_F(ToolpathPreviewTest, HitsNeedThePreviewBitAndReportNodesBeforeSpans)
{
    auto preview = Preview(Group(Path({{0, 0}, {100, 0}})), kcCadToolpathPreview::Plain);
    // The cursor is 0.5 from the line with a tolerance of 1, and the span and node bits are set;
    // it still misses because the preview answers to its own bit alone.
    kcHitTestQuery spansOnly(&m_view, {50, 0.5}, 1.0, kcHitTestQuery::TestSpans | kcHitTestQuery::TestNodes);
    EXPECT_FALSE(preview->HitTest(spansOnly));

    kcHitTestQuery onSpan(&m_view, {50, 0.5}, 1.0, kcHitTestQuery::TestToolpathPreviews);
    ASSERT_TRUE(preview->HitTest(onSpan));
    EXPECT_EQ(onSpan.result->kind, kCursorHitInfo::Span);
    EXPECT_EQ(onSpan.result->object, preview.get());
    EXPECT_NEAR(onSpan.result->hitPoint.x, 50.0, 1e-9);

    // The cursor is 0.5 from the span but about 0.71 from the end node. Both are within tolerance,
    // and the node wins although the span is nearer; the hit point is then the node itself.
    kcHitTestQuery atEnd(&m_view, {99.5, 0.5}, 1.0, kcHitTestQuery::TestToolpathPreviews);
    ASSERT_TRUE(preview->HitTest(atEnd));
    EXPECT_EQ(atEnd.result->kind, kCursorHitInfo::Node);
    EXPECT_EQ(atEnd.result->hitPoint, gePoint2(100, 0));
}

TEST_F(ToolpathPreviewTest, TabSymbolsOpenAndCloseEachRunOfTabSpans)
{
    // Spans 0 and 3 are tabs. Closed, the walk starts inside the run of span 3, so span 0 opens
    // nothing: a closing symbol after span 0 and an opening one at span 3. Open, span 0 opens too.
    const std::vector<int32_t> types = {kdSpan::TypeTabLine, kdSpan::TypeLine, kdSpan::TypeLine, kdSpan::TypeTabLine};
    struct Case {
        std::vector<gePoint2> points;
        size_t symbols;
    };
    // The first path ends where it starts and is closed. The second stops at (-50, 100), so its
    // three symbols are an opening at span 0, a closing after it and an opening at span 3; the run
    // that reaches the open end gets no closing symbol.
    const Case cases[] = {
        {{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, 2},
        {{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {-50, 100}}, 3},
    };
    for (const Case& c : cases) {
        // The diameter is what makes tab spans count as tabs; the last check of this test repeats
        // the first path without one. The kind keeps arrows out of the recording.
        auto preview = Preview(Group(Path(c.points, types)), kcCadToolpathPreview::Holes, 6.0);
        ASSERT_TRUE(preview->HasTabs());
        m_view.Clear();
        preview->Draw(&m_view, nullptr, nullptr);
        const auto symbols = PolylinesOf(m_view, 7);
        ASSERT_EQ(symbols.size(), c.symbols);
        for (const auto& symbol : symbols) {
            EXPECT_EQ(symbol.colour, 0x96C896u);
            // A half circle of the tool's radius about its middle point's foot.
            EXPECT_NEAR((symbol.points[0] - symbol.points[6]).length(), 6.0, 1e-9);
        }
    }
    // No tabs without a tool diameter.
    EXPECT_FALSE(Preview(Group(Path(cases[0].points, types)), kcCadToolpathPreview::Plain)->HasTabs());
}

TEST_F(ToolpathPreviewTest, SolidFormsFollowTheKind)
{
    ScopedSolid solid(true);
    // Drilling without a diameter: one disc per hole, half the start z as radius (whole pixels).
    auto holes = std::make_unique<kdContourGroup>(true);
    for (double x : {0.0, 50.0}) {
        // The symbol stores 7 as z, so the disc's radius is 3.5. At half a unit a pixel that is
        // exactly 7 pixels, and whole-pixel rounding leaves it alone.
        auto hole = MakeDrillSymbol({x, 0}, 7.0);
        holes->AddContour(std::move(hole));
    }
    auto drilling = Preview(std::move(holes), kcCadToolpathPreview::Holes);
    drilling->Draw(&m_view, nullptr, nullptr);
    const auto discs = m_view.CallsOf("circle");
    ASSERT_EQ(discs.size(), 2u);
    EXPECT_EQ(discs[0].points[0], gePoint2(0, 0));
    // A recorded circle keeps its centre in point 0 and its radius in the x of point 1. The
    // tapered band test shows the difference, where the end disc is centred at x = 100 but has 2
    // here.
    EXPECT_EQ(discs[0].points[1].x, 3.5);
    EXPECT_TRUE(m_view.CallsOf("polyline").empty());

    // Kind 3 has no solid form: the lines are drawn.
    m_view.Clear();
    // The diameter of 6 would give a band for the Plain kind, as the last case shows, so the kind
    // alone brings back the lines.
    Preview(Group(Path({{0, 0}, {100, 0}})), kcCadToolpathPreview::NoSolid, 6.0)->Draw(&m_view, nullptr, nullptr);
    EXPECT_TRUE(m_view.CallsOf("circle").empty());
    EXPECT_FALSE(m_view.CallsOf("polyline").empty());

    // A tool wider than 2000 pixels gives the lines too.
    m_view.Clear();
    // The limit is in pixels, so it depends on the zoom: 2100 units at half a unit a pixel are
    // 4200 pixels.
    Preview(Group(Path({{0, 0}, {100, 0}})), kcCadToolpathPreview::Plain, 2100.0)->Draw(&m_view, nullptr, nullptr);
    EXPECT_TRUE(m_view.CallsOf("polygon").empty());
    EXPECT_FALSE(m_view.CallsOf("polyline").empty());

    // A tool band: discs at both ends and a band one pixel inside the tool's radius.
    m_view.Clear();
    Preview(Group(Path({{0, 0}, {100, 0}})), kcCadToolpathPreview::Plain, 6.0)->Draw(&m_view, nullptr, nullptr);
    ASSERT_EQ(m_view.CallsOf("circle").size(), 2u);
    // A diameter of 6 gives a radius of 3 units, or 6 pixels; one pixel less leaves 5, which is
    // 2.5 units. The band's edge at y = -2.5 uses the same reduced radius.
    EXPECT_EQ(m_view.CallsOf("circle")[0].points[1].x, 2.5); // 6 pixels less one
    const auto bands = m_view.CallsOf("polygon");
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_NEAR(bands[0].points[0].y, -2.5, 1e-12);
    EXPECT_EQ(bands[0].colour, Get2dToolpathPreviewSolidColour());
}

TEST_F(ToolpathPreviewTest, WidthFromZDrawsTaperedBands)
{
    ScopedSolid solid(true);
    auto contour = std::make_unique<kdContour>(0.0);
    // For this kind z is the radius itself, not the diameter as in drilling: the band tapers from
    // radius 4 to radius 2 over a length of 100.
    contour->AddLine(gePoint3(0, 0, 4), gePoint3(100, 0, 2), kdSpan::TypeLine);
    Preview(Group(std::move(contour)), kcCadToolpathPreview::WidthFromZ)->Draw(&m_view, nullptr, nullptr);
    const auto hexagons = m_view.CallsOf("polygon");
    ASSERT_EQ(hexagons.size(), 1u);
    ASSERT_EQ(hexagons[0].points.size(), 6u);
    // The hexagon's sides touch both circles: f = 4 * 2 / 100 along, hA across.
    EXPECT_NEAR(hexagons[0].points[1].x, 0.08, 1e-12);
    EXPECT_NEAR(hexagons[0].points[1].y, -std::sqrt(16 - 0.0064), 1e-12);
    // A disc at the start and one at the end of the end radius.
    ASSERT_EQ(m_view.CallsOf("circle").size(), 2u);
    EXPECT_EQ(m_view.CallsOf("circle")[1].points[1].x, 2.0);
}

// -- Archive.

size_t ObjectRecordSize()
{
    // The base class part comes first in a preview's record, so its length is the offset of the
    // preview's own version number. Measuring it keeps the patched offset right when the base
    // record changes size.
    kcCadObject object;
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    object.kcCadObject::Serialize(ar);
    return stream.Bytes().size();
}

TEST_F(ToolpathPreviewTest, ArchiveVersionsAddTheirFieldsInTurn)
{
    auto preview = Preview(Group(Path({{0, 0}, {10, 0}}, {kdSpan::TypeTabLine})), kcCadToolpathPreview::WidthFromZ, 3);
    const std::vector<uint8_t> bytes = testsupport::StoredRecord(*preview);
    kcCadToolpathPreview back;
    testsupport::LoadRecord(back, bytes);
    EXPECT_EQ(back.GetToolpathId(), preview->GetToolpathId());
    EXPECT_EQ(back.GetKind(), kcCadToolpathPreview::WidthFromZ);
    EXPECT_EQ(back.GetToolDiameter(), 3.0);
    EXPECT_TRUE(back.HasTabs());
    ASSERT_NE(back.GetContours(), nullptr);
    EXPECT_EQ(back.GetContours()->GetCount(), 1);
    // Storing the loaded preview again must give identical bytes, which also catches a field that
    // the getters above don't show.
    EXPECT_EQ(testsupport::StoredRecord(back), bytes);

    // Version 1 is the id and the contours alone: the rest keeps its defaults.
    const size_t version = ObjectRecordSize();
    // Cuts the later fields off the tail: 8 bytes for the diameter, 3 one-byte flags and 4 for the
    // kind. The id and the contours before them stay as they were.
    std::vector<uint8_t> first(bytes.begin(), bytes.end() - (8 + 3 + 4));
    const int32_t one = 1;
    // Only the version number is overwritten. Copying bytes works even when the offset is not a
    // multiple of four.
    std::memcpy(first.data() + version, &one, 4);
    kcCadToolpathPreview old;
    testsupport::LoadRecord(old, first);
    EXPECT_EQ(old.GetToolDiameter(), 0.0);
    EXPECT_TRUE(old.IsMetric());
    EXPECT_TRUE(old.HasStartMarker());
    // The loaded contour was built with a tab span, yet the flag stays false: loading an old
    // record does not work it out again from the spans.
    EXPECT_FALSE(old.HasTabs());
    EXPECT_EQ(old.GetKind(), kcCadToolpathPreview::Plain);
    ASSERT_NE(old.GetContours(), nullptr);

    // The kind and the start marker set after construction are stored too.
    preview->SetKind(kcCadToolpathPreview::NoSolid);
    preview->SetStartMarker(false);
    const std::vector<uint8_t> changed = testsupport::StoredRecord(*preview);
    // Both changed fields have a fixed width, so the record may differ in content but not in
    // length.
    ASSERT_EQ(changed.size(), bytes.size());
    kcCadToolpathPreview fill;
    testsupport::LoadRecord(fill, changed);
    EXPECT_EQ(fill.GetKind(), kcCadToolpathPreview::NoSolid);
    EXPECT_FALSE(fill.HasStartMarker());
    EXPECT_TRUE(fill.IsMetric());
    EXPECT_EQ(testsupport::StoredRecord(fill), changed);

    // Differs from a record that loads well only in its version number, so the exception must come
    // from the version check and not from damaged data.
    std::vector<uint8_t> newer = bytes;
    const int32_t five = 5;
    std::memcpy(newer.data() + version, &five, 4);
    kcCadToolpathPreview refused;
    EXPECT_EQ(testsupport::LoadRecordThrows(refused, newer), "kcCadToolpathPreview::Serialize - wrong version");
}

// -- Outlines.

std::unique_ptr<kcCadToolpathOutline> Outline(const std::vector<GUID>& ids)
{
    auto outline = std::make_unique<kcCadToolpathOutline>();
    // The child's extents start at (0, 0), so after a move their minimum equals the translation
    // itself.
    outline->AddChild(std::make_unique<kcCadContour>(Path({{0, 0}, {10, 0}, {10, 10}})));
    for (const GUID& id : ids)
        outline->AddToolpathId(id);
    return outline;
}

TEST_F(ToolpathPreviewTest, MovingAnOutlineMovesItsToolpaths)
{
    const GUID known = GUID::Create();
    m_toolpaths.toolpaths[known];
    // The unknown id comes first so that the move has to pass over an id without a toolpath and
    // still reach the known one.
    auto outline = Outline({GUID::Create(), known});
    EXPECT_EQ(outline->GetToolpathId(1), known);
    // Asking beyond the last id gives the null GUID instead of failing.
    EXPECT_EQ(outline->GetToolpathId(2), GUID::Null());

    const geMatrix3 move = geMatrix3::translation({5, 7});
    outline->Transform(move);
    const FakeToolpath& toolpath = m_toolpaths.toolpaths[known];
    ASSERT_EQ(toolpath.moves.size(), 1u);
    EXPECT_EQ(toolpath.moves[0] * gePoint2(1, 1), gePoint2(6, 8));
    // The counter covers the whole test: the first move adds one redraw, and the second outline,
    // whose only id is unknown, must leave it at 1.
    EXPECT_EQ(m_toolpaths.redraws, 1);
    EXPECT_EQ(outline->GetExtents().min, gePoint2(5, 7));

    // Without a listed toolpath nothing asks the 3D view.
    Outline({GUID::Create()})->Transform(move);
    EXPECT_EQ(m_toolpaths.redraws, 1);

    EXPECT_TRUE(outline->CanTransform(0x01));
    EXPECT_FALSE(outline->CanTransform(0x02));
    EXPECT_FALSE(outline->CanTransform(0x08));
    EXPECT_FALSE(outline->CanTransform(0x10));
    // An outline yields no copy, so code that clones objects has to cope with null here.
    EXPECT_EQ(outline->Clone(), nullptr);
}

} // namespace
