// The nesting parts made from the selection and the copies placed back: what becomes one part of
// which kind, the copies asked, and the objects a placement adds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadObjectGroup.h"
#include "forms/drawing/NestingParts.h"
#include "forms/drawing/tests/DrawingFormFixture.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "platform/Text.h"
#include "text/txtBlock.h"
#include "text/txtTtfFont.h"
#include "view2d/kcShapeBuilders.h"

namespace {

using drawingformtest::DrawingFormTest;

// The tests put shapes into the document, let Build turn them into parts and, in the placement
// tests, hand single placements to PlaceNestedPart. The kinds they expect are 0 for one shape or a
// group nested whole, 1 for a letter of a text, 2 for loose vectors nested together and 3 for a
// piece of a group.
class NestingPartsTest : public DrawingFormTest {
protected:
    kcCadContour* Rect(double w, double h, gePoint2 corner) { return Add(CreateRectangle(w, h, corner, 0)); }
    kcCadContour* Circle(double d, gePoint2 centre) { return Add(CreateCircle(d, centre)); }
    // Takes over the members and keeps their order, so a test can later reach a member by its
    // position among the children.
    kcCadObjectGroup* Group(std::vector<std::unique_ptr<kcCadContour>> members)
    {
        auto group = std::make_unique<kcCadObjectGroup>();
        for (std::unique_ptr<kcCadContour>& member : members)
            group->AddChild(std::move(member));
        return Add(std::move(group));
    }
    nestJob::PartList Build(const std::vector<kcCadObject*>& sources, nestPartOptions options = {})
    {
        nestJob::PartList parts;
        uiNestingPartsBuilder builder(*document, options);
        // Success does not mean that there are parts: an open vector builds without error and
        // leaves the list empty.
        EXPECT_TRUE(builder.Build(sources, parts));
        return parts;
    }
    static std::vector<int> Kinds(const nestJob::PartList& parts)
    {
        std::vector<int> kinds;
        for (const std::unique_ptr<nestPartData>& part : parts)
            kinds.push_back(part->SourceKind);
        return kinds;
    }
};

// Two points with no line back to the start, so the vector encloses no area and cannot be an
// outline.
std::unique_ptr<kcCadContour> OpenLine(gePoint2 a, gePoint2 b)
{
    auto line = std::make_unique<kcCadPolyline>();
    line->AddLineTo(a);
    line->AddLineTo(b);
    return line;
}

TEST_F(NestingPartsTest, WhatBecomesOnePart)
{
    struct Case {
        const char* name;
        // A function and not a ready list, because the shapes go into the document as they are
        // made. Each case must make its own only after the layer has been cleared of the case
        // before.
        std::function<std::vector<kcCadObject*>()> make;
        std::vector<int> kinds;
        // Counts the outer outline and the holes or crossing vectors kept with it, so a plain
        // shape is 1.
        std::vector<int> contours; // per part
        double width = 0;          // of the first part, when not 0
    };
    const std::vector<Case> cases = {
        {"two separate rectangles",
         [&] {
             // The first rectangle ends at x = 10 and the second starts at 50, so nothing joins
             // them.
             return std::vector<kcCadObject*>{Rect(10, 10, {0, 0}), Rect(10, 10, {50, 0})};
         },
         {0, 0},
         {1, 1}},
        {"a rectangle holding a circle",
         [&] {
             // The circle comes first in the list, which shows that the container is found by
             // geometry and not by the order of selection.
             return std::vector<kcCadObject*>{Circle(4, {5, 5}), Rect(10, 10, {0, 0})};
         },
         {2},
         {2}},
        {"a circle across a rectangle's edge",
         [&] {
             // The circle spans x = 8 to 12 across the edge at 10. Crossing is enough to join
             // loose vectors into one part, and both contours are kept.
             return std::vector<kcCadObject*>{Rect(10, 10, {0, 0}), Circle(4, {10, 5})};
         },
         {2},
         {2}},
        {"an open vector",
         [&] {
             return std::vector<kcCadObject*>{Add(OpenLine({0, 0}, {10, 0}))};
         },
         {},
         {}},
        {"a group of two shapes",
         [&] {
             // The members lie 30 apart, so the group falls into one piece for each of them,
             // unlike a group nested whole.
             std::vector<std::unique_ptr<kcCadContour>> members;
             members.push_back(CreateRectangle(10, 10, {0, 0}, 0));
             members.push_back(CreateRectangle(10, 10, {40, 0}, 0));
             return std::vector<kcCadObject*>{Group(std::move(members))};
         },
         {3, 3},
         {1, 1}},
        {"a group of a rectangle and a circle across its edge",
         [&] {
             // The same crossing shapes as the loose pair above, but in a group they give a single
             // contour that runs round both, from x = 0 to the circle's far side at 12.
             std::vector<std::unique_ptr<kcCadContour>> members;
             members.push_back(CreateRectangle(10, 10, {0, 0}, 0));
             members.push_back(CreateCircle(4, {10, 5}));
             return std::vector<kcCadObject*>{Group(std::move(members))};
         },
         {0},
         {1},
         12},
        {"a group of one shape with a hole",
         [&] {
             // The circle lies wholly inside, so the group is nested by the rectangle alone and
             // the hole is not in the outline.
             std::vector<std::unique_ptr<kcCadContour>> members;
             members.push_back(CreateRectangle(20, 20, {0, 0}, 0));
             members.push_back(CreateCircle(5, {10, 10}));
             return std::vector<kcCadObject*>{Group(std::move(members))};
         },
         {0},
         {1}},
        {"an imported group",
         [&] {
             // The circle at (40, 40) stands clear of the two overlapping rectangles, yet the flag
             // set below keeps all three in one part with one contour.
             std::vector<std::unique_ptr<kcCadContour>> members;
             members.push_back(CreateRectangle(10, 10, {0, 0}, 0));
             members.push_back(CreateRectangle(10, 10, {5, 5}, 0));
             members.push_back(CreateCircle(2, {40, 40}));
             kcCadObjectGroup* group = Group(std::move(members));
             group->SetBoolParameter("_importedGroup", true);
             return std::vector<kcCadObject*>{group};
         },
         {0},
         {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Shapes left by the previous case are removed, so the layer holds only what this case
        // makes.
        for (kcCadObject* object : Objects())
            Layer().RemoveObject(object);
        const nestJob::PartList parts = Build(c.make());
        EXPECT_EQ(Kinds(parts), c.kinds);
        std::vector<int> contours;
        for (const std::unique_ptr<nestPartData>& part : parts)
            contours.push_back(part->GetOutline()->GetCount());
        EXPECT_EQ(contours, c.contours);
        // The check for an empty list matters because the EXPECT lines above do not stop the test,
        // and parts[0] would then be read out of range.
        if (c.width != 0 && !parts.empty()) {
            EXPECT_NEAR(parts[0]->Width, c.width, 1e-3) << "the outline's box takes in what crosses it";
        }
    }
}

TEST_F(NestingPartsTest, CopiesAskedAndBadValuesReadAsOne)
{
    struct Case {
        std::function<void(kcCadObject&)> set;
        int copies;
    };
    // A missing, zero, negative or unreadable count reads as one copy, while a number stored as a
    // string still counts: "7" gives 7.
    const std::vector<Case> cases = {
        {[](kcCadObject&) {}, 1},
        {[](kcCadObject& o) { o.SetIntParameter(kNestCopiesParameter, 3); }, 3},
        {[](kcCadObject& o) { o.SetIntParameter(kNestCopiesParameter, -4); }, 1},
        {[](kcCadObject& o) { o.SetIntParameter(kNestCopiesParameter, 0); }, 1},
        {[](kcCadObject& o) { o.SetStringParameter(kNestCopiesParameter, "abc"); }, 1},
        {[](kcCadObject& o) { o.SetStringParameter(kNestCopiesParameter, "7"); }, 7},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        for (kcCadObject* object : Objects())
            Layer().RemoveObject(object);
        kcCadContour* rect = Rect(10, 10, {0, 0});
        cases[i].set(*rect);
        EXPECT_EQ(NestCopiesOf(rect), cases[i].copies);
        const nestJob::PartList parts = Build({rect});
        ASSERT_EQ(parts.size(), 1u);
        // The count is checked again on the part, as the builder has to carry the same corrected
        // value into both quantities.
        EXPECT_EQ(parts[0]->Quantity, cases[i].copies);
        EXPECT_EQ(parts[0]->MaximumQuantity, cases[i].copies);
    }
}

// The step is in degrees, and 360 leaves one orientation only. A step of 0.001 would mean 360 /
// 0.001 = 360,000 orientations, so it is raised to 1. NaN needs its own case because every ordered
// comparison with it is false.
TEST(NestingRotationStep, OffZeroAndTinySteps)
{
    EXPECT_EQ(NestRotationStep({true, 90, false}), 90);
    EXPECT_EQ(NestRotationStep({false, 90, false}), 360) << "rotation off";
    EXPECT_EQ(NestRotationStep({true, 0, false}), 360) << "step 0";
    EXPECT_EQ(NestRotationStep({true, -5, false}), 360);
    EXPECT_EQ(NestRotationStep({true, 0.001, false}), 1) << "no 360,000 rotations";
    EXPECT_EQ(NestRotationStep({true, std::nan(""), false}), 360);
}

// A placement of the part at (x, y), turned by the angle, on the sheet.
nestNestedPart Placed(nestPartData* part, double x, double y, double angle = 0, int sheet = 1)
{
    // The placement is given a bare pointer, so the part list must outlive it.
    nestNestedPart placed(part);
    placed.Transform = NestPlacementTransform(false, angle, x, y);
    placed.Sheet = sheet;
    return placed;
}

TEST_F(NestingPartsTest, PlacedCopiesOfWholeVectorsCarryNoCopyCount)
{
    kcCadContour* rect = Rect(10, 10, {0, 0});
    kcCadContour* hole = Circle(4, {5, 5});
    // Only the rectangle asks for copies; the circle inside has no count of its own, and the
    // joined part still takes the 3.
    rect->SetIntParameter(kNestCopiesParameter, 3);
    nestJob::PartList parts = Build({rect, hole});
    ASSERT_EQ(parts.size(), 1u);
    ASSERT_EQ(parts[0]->SourceKind, 2);
    EXPECT_EQ(parts[0]->Quantity, 3);
    const size_t before = document->GetUndoManager().GetUndoCount();
    // One call places one copy, whatever the part's quantity is. The copies start at x = 100, 120
    // and 140, clear of each other since the part is 10 wide.
    for (int copy = 0; copy < 3; ++copy)
        ASSERT_TRUE(PlaceNestedPart(Placed(parts[0].get(), 100 + 20 * copy, 50), false, geMatrix3::translation({1, 1}),
                                    *document));
    // Each copy adds two objects, the rectangle and the circle, with a record for each: 3 * 2 = 6.
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), before + 6) << "one record per copy";
    std::vector<kcCadObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 8u) << "both sources copied three times";
    // The two sources come first in the layer, so the copies start at index 2.
    for (std::size_t i = 2; i < objects.size(); ++i) {
        // A copy that kept the count would itself ask for three copies when nested again.
        EXPECT_FALSE(objects[i]->HasParameter(kNestCopiesParameter, utParameter::Int));
        EXPECT_NE(objects[i]->GetId(), rect->GetId());
        // The placement names sheet 1, but the false passed to PlaceNestedPart leaves the index at
        // 0. The group piece test passes true and gets its sheet number.
        EXPECT_EQ(objects[i]->GetSheetIndex(), 0) << "one sheet";
    }
    // The placement first, then the sheet: the rectangle's corner (0, 0) lands at (101, 51).
    const geBox2& box = objects[2]->GetExtents();
    EXPECT_NEAR(box.min.x, 101, 1e-6);
    EXPECT_NEAR(box.min.y, 51, 1e-6);
}

TEST_F(NestingPartsTest, PieceOfAGroupTakesItsMembersLayerAndParameters)
{
    std::vector<std::unique_ptr<kcCadContour>> members;
    members.push_back(CreateRectangle(10, 10, {0, 0}, 0));
    members.push_back(CreateRectangle(6, 4, {40, 0}, 0));
    // The parameters are set while the vector still owns the members, as Group moves them out.
    members[1]->SetStringParameter("Material", "oak");
    members[1]->SetIntParameter(kNestCopiesParameter, 2);
    kcCadLayer& first = Layer();
    kcCadObjectGroup* group = Group(std::move(members));
    // The second member is given this layer by id while the group stays where it was, so the copy
    // shows whose layer is used.
    kcCadLayer* other =
        document->GetLayers().CreateLayer(std::string_view("Other"), -1, 0, false, true, false, nullptr);
    ASSERT_NE(other, nullptr);
    // Creating a layer must not change the one the fixture works on, or the later checks would
    // look in the wrong place.
    ASSERT_EQ(&Layer(), &first);
    (*std::next(group->GetChildren().begin()))->SetLayer(other->GetId());
    nestJob::PartList parts = Build({group});
    ASSERT_EQ(Kinds(parts), (std::vector<int>{3, 3}));
    // The order of the pieces is not relied on: they are 10 and 6 wide, and 8 separates them.
    nestPartData* small = parts[0]->Width < 8 ? parts[0].get() : parts[1].get();
    // The part refers to the group and not to the member, so the member's layer and parameters
    // have to be found again when the piece is placed.
    EXPECT_EQ(small->SourceGuid, group->GetId());
    EXPECT_EQ(small->Quantity, 1) << "a member's copies are not the group's";
    ASSERT_TRUE(PlaceNestedPart(Placed(small, 100, 50, 90, 2), true, geMatrix3::identity(), *document));
    ASSERT_EQ(other->GetObjects().GetCount(), 1u);
    kcCadObject* copy = *other->GetObjects().begin();
    EXPECT_EQ(copy->GetStringParameter("Material", "", false), "oak");
    EXPECT_FALSE(copy->HasParameter(kNestCopiesParameter, utParameter::Int));
    EXPECT_EQ(copy->GetSheetIndex(), 2);
    // Turned a quarter anticlockwise about the origin, then moved: 4 wide, 6 high.
    const geBox2& box = copy->GetExtents();
    EXPECT_NEAR(box.width(), 4, 1e-6);
    EXPECT_NEAR(box.height(), 6, 1e-6);
}

TEST_F(NestingPartsTest, GroupsNestedAsOneOutlineAreCopiedWhole)
{
    // Both ways to a single outline are run, the flag and the lone shape with a hole, since both
    // must copy the source group and not its outline.
    for (const bool imported : {true, false}) {
        SCOPED_TRACE(imported ? "imported" : "one shape with a hole");
        for (kcCadObject* object : Objects())
            Layer().RemoveObject(object);
        std::vector<std::unique_ptr<kcCadContour>> members;
        members.push_back(CreateRectangle(20, 20, {0, 0}, 0));
        members.push_back(CreateCircle(5, {10, 10}));
        // The extra rectangle starts at x = 30, clear of the first, which ends at 20, so geometry
        // alone would not make this one outline.
        if (imported)
            members.push_back(CreateRectangle(5, 5, {30, 0}, 0));
        kcCadObjectGroup* group = Group(std::move(members));
        if (imported)
            group->SetBoolParameter("_importedGroup", true);
        nestJob::PartList parts = Build({group});
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(parts[0]->GetOutline()->GetCount(), 1) << "nested by its outer outline";
        ASSERT_TRUE(PlaceNestedPart(Placed(parts[0].get(), 100, 0), false, geMatrix3::identity(), *document));
        ASSERT_EQ(Objects().size(), 2u);
        auto* copy = dynamic_cast<kcCadObjectGroup*>(Objects()[1]);
        ASSERT_NE(copy, nullptr);
        // The outline has one contour, yet the copy has as many children as the source, hole
        // included.
        EXPECT_EQ(copy->GetChildCount(), group->GetChildCount());
        EXPECT_NEAR(copy->GetExtents().min.x, 100, 1e-6);
    }
}

TEST_F(NestingPartsTest, ATextLineGivesAPartPerLetterRebuiltAsVectorsWithTheTextsParameters)
{
    // The letters' outlines come from a real installed font, so the test stops at once when the
    // face cannot be loaded.
    txtTtfFont font(txtLogFont::ForFace("DejaVu Sans", false, false));
    ASSERT_FALSE(font.HasFailed()) << "DejaVu Sans is missing: install fonts-dejavu-core";
    font.SetSize(10);
    txtBlock* text = Add(std::make_unique<txtBlock>(Utf8ToUtf16("IO"), font, gePoint2{20, 60}, gePoint2{1, 0}, false));
    text->SetStringParameter("Material", "oak");
    text->SetIntParameter(kNestCopiesParameter, 2);
    nestJob::PartList parts = Build({text});
    ASSERT_EQ(Kinds(parts), (std::vector<int>{1, 1})) << "the I and the O";
    std::vector<int> contours;
    for (const std::unique_ptr<nestPartData>& part : parts) {
        contours.push_back(part->GetOutline()->GetCount());
        EXPECT_EQ(part->SourceGuid, text->GetId());
        EXPECT_EQ(part->Quantity, 2);
    }
    // Sorted because the order of the letters in the list is not relied on.
    std::sort(contours.begin(), contours.end());
    EXPECT_EQ(contours, (std::vector<int>{1, 2})) << "the O keeps its hole";
    // The O is known by its second contour, the hole.
    nestPartData* o = parts[0]->GetOutline()->GetCount() == 2 ? parts[0].get() : parts[1].get();
    ASSERT_TRUE(PlaceNestedPart(Placed(o, 100, 0), false, geMatrix3::identity(), *document));
    const std::vector<kcCadObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 3u) << "the text and the O's two vectors";
    // Index 0 is the text itself; what follows must be plain contours, as a single letter is
    // placed as vectors and not as text.
    for (std::size_t i = 1; i < objects.size(); ++i) {
        EXPECT_NE(dynamic_cast<kcCadContour*>(objects[i]), nullptr);
        EXPECT_EQ(objects[i]->GetStringParameter("Material", "", false), "oak");
        EXPECT_FALSE(objects[i]->HasParameter(kNestCopiesParameter, utParameter::Int));
    }
}

TEST_F(NestingPartsTest, AMissingSourceIsReportedNotCopied)
{
    RecordingMessageHandler boxes;
    // Declared after the recorder so that it is destroyed first, and the recorder is never left
    // installed once it is gone.
    testsupport::ScopedMessageHandler scope{&boxes};
    kcCadContour* rect = Rect(10, 10, {0, 0});
    nestJob::PartList parts = Build({rect});
    // The part knows its source by id, so once the rectangle has left the layer the lookup finds
    // nothing. The call then returns false and shows one message. The rect pointer is not used
    // after this.
    Layer().RemoveObject(rect);
    EXPECT_FALSE(PlaceNestedPart(Placed(parts[0].get(), 0, 0), false, geMatrix3::identity(), *document));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "AddNestedObjectCopyToDocument - failed to find object");
}

} // namespace
