// The drill bank preview: the outline of each head position, its stored form and damaged
// records, the outline drawing and the holes' discs of the cut-width option.
#include "calc/creation/kcCadToolpathPreviewDrillBank.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cad/keEntityGroup.h"
#include "calc/creation/mcDrillBankToolpath.h"
#include "calc/tests/DrillBankFixtures.h"
#include "foundation/services/mcIToolpath.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordBytes.h"
#include "testsupport/RecordingGraphicsView.h"
#include "toolpaths/mcDrillParameterData.h"
#include "toolpaths/tests/ToolpathJobFake.h"

using drillbank_test::HeadSpec;
using drillbank_test::MakeHead;
using testsupport::Bytes;

namespace {

struct Shown : mcIToolpath {
    bool visible = true;
    bool IsVisible() const override { return visible; }
    void Transform2D(const geMatrix3&) override {}
};

struct Circle {
    double d;
    gePoint2 centre;
};

std::vector<Circle> Circles(const kdContourGroup& group)
{
    std::vector<Circle> circles;
    for (const kdContour* c : group.GetContourList()) {
        Circle circle{};
        if (c->IsCircle(circle.d, circle.centre))
            circles.push_back(circle);
    }
    return circles;
}

class DrillBankPreview : public ::testing::Test {
protected:
    DrillBankPreview()
    {
        job.Activate();
        HeadSpec spec;
        spec.xDiameters = {5, 8, 5};
        spec.reference = 1;
        head = std::make_unique<mcDrillBankTemplate>(drillbank_test::MakeHeadData(spec),
                                                     drillbank_test::HeadCuttingData());
        toolpath = std::make_unique<mcDrillBankToolpath>(record, nullptr, pos, nullptr, *head);
    }

    std::unique_ptr<kcCadToolpathPreviewDrillBank> Make(std::vector<mcDrillBankHoleGroup> groups)
    {
        toolpath->HoleGroups() = std::move(groups);
        return CreateDrillBankPreview(*toolpath);
    }

    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units{true};
    RecordingMessageHandler messages;
    testsupport::ScopedMessageHandler handler{&messages};
    toolpathtest::ToolpathJobFake job;
    mcDrillParameterData record;
    mcToolpathPosData pos;
    std::unique_ptr<mcDrillBankTemplate> head;
    std::unique_ptr<mcDrillBankToolpath> toolpath;
    Shown shown;
    testsupport::ScopedToolpathHooks hooks{mcToolpathHooks{[this](const GUID&) { return &shown; }, {}}};
};

} // namespace

TEST_F(DrillBankPreview, AHeadPositionOfTheReferenceSpindleAloneGivesTwoCirclesAndASquare)
{
    // Spindle 1 (8 mm, the reference) alone at (10, 20); d0 is spindle 0's 5 mm.
    auto preview = Make({{10, 20, 1u << 1}});
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->GetKind(), kcCadToolpathPreviewDrillBank::PreviewKind);
    EXPECT_EQ(preview->GetToolDiameter(), 5.0);
    EXPECT_EQ(preview->GetToolpathId(), toolpath->GetId());
    ASSERT_TRUE(preview->GetOutline());
    const kdContourGroup& outline = *preview->GetOutline();
    ASSERT_EQ(outline.GetCount(), 3);
    const std::vector<Circle> circles = Circles(outline);
    ASSERT_EQ(circles.size(), 2u);
    EXPECT_NEAR(circles[0].d, 5.0, 1e-9);
    EXPECT_NEAR(circles[1].d, 8.0, 1e-9);
    for (const Circle& c : circles) {
        EXPECT_NEAR(c.centre.x, 10.0, 1e-9);
        EXPECT_NEAR(c.centre.y, 20.0, 1e-9);
    }
    const kdContour* square = outline.GetContourList().back();
    EXPECT_EQ(square->GetSpanCount(), 4);
    EXPECT_TRUE(square->IsClosed());
    geBox2 box;
    outline.GetBounds(box);
    EXPECT_NEAR(box.min.x, 6.0, 1e-9);
    EXPECT_NEAR(box.max.y, 24.0, 1e-9);
    EXPECT_NEAR(square->StartPoint().x, 6.0, 1e-9);
    EXPECT_NEAR(square->StartPoint().y, 16.0, 1e-9);
    EXPECT_EQ(square->StartPoint().z, 5.0); // every contour carries d0

    ASSERT_TRUE(preview->GetContours());
    const std::vector<Circle> holes = Circles(*preview->GetContours());
    ASSERT_EQ(holes.size(), 1u);
    EXPECT_NEAR(holes[0].d, 8.0, 1e-9);
    ASSERT_EQ(preview->GetHolePoints().size(), 1u);
    EXPECT_EQ(preview->GetHoleDiameters(), std::vector<double>{8.0});
}

TEST_F(DrillBankPreview, HolesFollowTheSpindleNumbersAndTheReferenceCircleOnlyWhenItDrills)
{
    auto preview = Make({{0, 0, (1u << 0) | (1u << 2)}});
    ASSERT_TRUE(preview);
    // The head circle and the rectangle; the reference spindle 1 drills nothing here.
    EXPECT_EQ(preview->GetOutline()->GetCount(), 2);
    ASSERT_EQ(preview->GetHolePoints().size(), 2u);
    EXPECT_DOUBLE_EQ(preview->GetHolePoints()[0].x, -32.0);
    EXPECT_DOUBLE_EQ(preview->GetHolePoints()[1].x, 32.0);

    InstallActiveToolpathDocument(nullptr);
    EXPECT_FALSE(CreateDrillBankPreview(*toolpath));
    InstallActiveToolpathDocument(&job);
}

TEST_F(DrillBankPreview, TheStoredFormEndsWithItsCountedLists)
{
    auto preview = Make({{10, 20, 1u << 1}, {50, 20, 1u << 0}});
    ASSERT_TRUE(preview);
    kcCadToolpathPreviewDrillBank plain(toolpath->GetId(), nullptr, 5.0, true, nullptr, {{1, 2}, {3, 4}}, {6, 7});
    const std::vector<uint8_t> bytes = testsupport::StoredRecord(plain);
    Bytes tail;
    tail.i32(1).u16(0).u32(2).f64(1).f64(2).f64(3).f64(4).u32(2).f64(6).f64(7);
    ASSERT_GT(bytes.size(), tail.data.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - std::ptrdiff_t(tail.data.size()), bytes.end()), tail.data);

    MemoryArchiveStream stream;
    {
        Archive out(stream, Archive::Store);
        out.WriteObject(preview.get());
    }
    Archive in(stream, Archive::Load);
    std::unique_ptr<SerialObject> object(in.ReadObject());
    auto* back = dynamic_cast<kcCadToolpathPreviewDrillBank*>(object.get());
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->GetOutline());
    EXPECT_EQ(back->GetOutline()->GetCount(), preview->GetOutline()->GetCount());
    EXPECT_EQ(back->GetHoleDiameters(), preview->GetHoleDiameters());
    ASSERT_EQ(back->GetHolePoints().size(), 2u);
    EXPECT_EQ(back->GetHolePoints()[1].x, 50.0 - 32.0); // spindle 0 sits a pitch before the reference
    EXPECT_EQ(back->GetKind(), preview->GetKind());
}

TEST_F(DrillBankPreview, TheReaderRefusesANewerVersionAndCountsBeyondTheStream)
{
    kcCadToolpathPreviewDrillBank plain(toolpath->GetId(), nullptr, 5.0, true, nullptr, {{1, 2}}, {6});
    const std::vector<uint8_t> bytes = testsupport::StoredRecord(plain);
    // From the end: 8 (diameter), 4 (count), 16 (point), 4 (count), 2 (null outline), 4 (version).
    const size_t diameterCount = bytes.size() - 12, pointCount = diameterCount - 20, version = pointCount - 6;
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        const char* error;
    };
    const Case cases[] = {
        {"version 2", version, 2, "kcCadToolpathPreviewDrillBank::Serialize - wrong version"},
        {"points beyond the stream", pointCount, 0xFFFFFFFFu, "kcCadToolpathPreviewDrillBank::Serialize - bad count"},
        {"diameters beyond the stream", diameterCount, 2, "kcCadToolpathPreviewDrillBank::Serialize - bad count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> damaged = bytes;
        std::memcpy(damaged.data() + c.at, &c.value, 4);
        MemoryArchiveStream stream(damaged);
        Archive ar(stream, Archive::Load);
        kcCadToolpathPreviewDrillBank back;
        try {
            back.Serialize(ar);
            FAIL() << "read";
        } catch (const SerializeError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST_F(DrillBankPreview, TheOutlineIsDrawnInItsColourWhileTheToolpathIsShown)
{
    auto preview = Make({{10, 20, 1u << 1}});
    ASSERT_TRUE(preview);
    testsupport::RecordingGraphicsView view;
    preview->Draw(&view, nullptr, nullptr);
    int outlined = 0;
    for (const auto& call : view.CallsOf("polyline"))
        outlined += call.colour == kcCadToolpathPreviewDrillBank::OutlineColour;
    EXPECT_EQ(outlined, 3);
    EXPECT_EQ(kcCadToolpathPreviewDrillBank::OutlineColour & 0xFF, 122u); // red in the low byte

    view.Clear();
    const geMatrix3 shift = geMatrix3::translation({100, 0});
    preview->DrawTransformed(&view, shift, 0x123456, false);
    const auto lines = view.CallsOf("polyline");
    ASSERT_EQ(lines.size(), 4u); // the hole, then the three outline contours
    EXPECT_EQ(lines[0].colour, 0x123456u);
    for (const gePoint2& p : lines[3].points)
        EXPECT_GT(p.x, 100.0);

    shown.visible = false;
    view.Clear();
    preview->Draw(&view, nullptr, nullptr);
    EXPECT_TRUE(view.CallsOf("polyline").empty());
}

TEST_F(DrillBankPreview, TheCutWidthDiscsStopAtAHoleWiderThan2001Pixels)
{
    const bool saved = ShowSolidToolpathPreviews;
    ShowSolidToolpathPreviews = true;
    struct Case {
        double secondDiameter; // at 0.5 units a pixel
        size_t discs;
    };
    // A radius of 2001 pixels draws with 2000 segments; 2002 stops before the hole and all after it.
    const Case cases[] = {{2001.0, 3}, {2002.0, 1}, {4000.0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondDiameter);
        kcCadToolpathPreviewDrillBank preview(toolpath->GetId(), std::make_unique<kdContourGroup>(true), 5.0, true,
                                              nullptr, {{0, 0}, {10, 0}, {20, 0}}, {8.0, c.secondDiameter, 8.0});
        testsupport::RecordingGraphicsView view;
        std::vector<gePoint2> points;
        const bool drawn = preview.DrawSolid(&view, points, 0.1);
        EXPECT_EQ(drawn, c.discs == 3);
        const auto discs = view.CallsOf("circle");
        ASSERT_EQ(discs.size(), c.discs);
        // 8 mm: a radius of 8 pixels, 7 segments of half a unit.
        EXPECT_DOUBLE_EQ(discs[0].points[1].x, 3.5);
    }

    // Made in millimetres, drawn in an inch job: the radius in inches.
    testsupport::ScopedUnits inches{false};
    kcCadToolpathPreviewDrillBank preview(toolpath->GetId(), std::make_unique<kdContourGroup>(true), 5.0, true, nullptr,
                                          {{0, 0}}, {8.0});
    testsupport::RecordingGraphicsView view;
    view.unitsPerPixel = 0.001;
    std::vector<gePoint2> points;
    EXPECT_TRUE(preview.DrawSolid(&view, points, 0.1));
    const auto discs = view.CallsOf("circle");
    ASSERT_EQ(discs.size(), 1u);
    const int pixels = NearestInt(4.0 * 0.03937007874 / 0.001);
    EXPECT_DOUBLE_EQ(discs[0].points[1].x, (pixels - 1) * 0.001);

    ShowSolidToolpathPreviews = false;
    EXPECT_FALSE(preview.DrawSolid(&view, points, 0.1));
    ShowSolidToolpathPreviews = saved;
}
