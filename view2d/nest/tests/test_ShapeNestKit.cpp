// Nesting runs through the nesting job on the program's own kit. Every layout is checked apart
// from the placer, with Clipper: each placed part (its material by parity of its contours) grown by
// just under half the distance lies inside its sheet and meets no other part on the same sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <polyclipping/clipper.hpp>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "foundation/services/AppProgress.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "testsupport/AppScopes.h"
#include "view2d/nest/ShapeNestKit.h"
#include "view2d/nestJob.h"

namespace {

using Outline = std::vector<gePoint2>;
using Shape = std::vector<Outline>; // the outer contour first, then its holes

// Corners run counter-clockwise from the lower left, and the first is not repeated at the end:
// Contour adds the closing point.
Outline Box(double x, double y, double w, double h) { return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}; }
// The upright stands on the left and the foot lies along the bottom, both arm wide. Ell(10, 10, 2)
// leaves an open notch of 8 by 8 at the upper right.
Outline Ell(double w, double h, double arm) { return {{0, 0}, {w, 0}, {w, arm}, {arm, arm}, {arm, h}, {0, h}}; }
Outline Tee(double w, double h, double arm)
{
    const double l = (w - arm) / 2;
    return {{l, 0}, {l + arm, 0}, {l + arm, h - arm}, {w, h - arm}, {w, h}, {0, h}, {0, h - arm}, {l, h - arm}};
}

// Takes the outline by value because it appends the first point to its own copy, so that n corners
// become n lines and the contour closes. The outline must have at least one point.
std::unique_ptr<kdContour> Contour(Outline points)
{
    auto contour = std::make_unique<kdContour>();
    points.push_back(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        contour->AddLine2D(points[i - 1], points[i]);
    return contour;
}

// The constructor is left implicit and its last three arguments optional, so that the tests can
// write a part as nested braces. Step is in degrees.
struct PartSpec {
    PartSpec(Shape shape, int quantity = 1, double step = 90, bool mirror = false)
        : shape(std::move(shape)), quantity(quantity), step(step), mirror(mirror)
    {
    }
    Shape shape;
    int quantity;
    double step;
    bool mirror;
};

// The first four vectors run in parallel: index i in all of them means the same placement. They
// stay empty when the run gives no results, while the fields after them are filled either way.
struct Nested {
    std::vector<Shape> placed; // in sheet coordinates
    // Counted from 1, as the job numbers its sheets.
    std::vector<int> sheet;
    std::vector<std::size_t> part; // index into the specs
    std::vector<bool> mirrored;
    bool failed = false;
    int sheets = 0;
    std::vector<std::pair<int, int>> errors; // part number, code
};

// The program's kit, no search past the first pass unless asked.
struct UseShapeNest {
    // The job picks up the kit in its constructor, so this object must exist before Nest is
    // called. Member order matters: kit is constructed before its address is handed out, and it is
    // destroyed after the destructor has put the former kit back.
    explicit UseShapeNest(int passes = 0) : replaced(nestJob::UseKit(&kit)) { kit.SetSearch(passes, 10); }
    ~UseShapeNest() { nestJob::UseKit(replaced); }
    ShapeNestKit kit;
    INestKit* replaced;
};

struct SheetSpec {
    // Implicit, so that a case can give a rectangle as {200, 200}; the outlined form has to be
    // named.
    SheetSpec(double width, double height) : width(width), height(height) {}
    explicit SheetSpec(Outline outline) : outline(std::move(outline)) {}
    double width = 0, height = 0;
    Outline outline; // empty: a rectangle
    int corner = 1;
    char direction = 'X';
    double borderGap = 0;
};

// Runs one whole job and copies what the checks need out of it, since the job owns the results and
// they end with it. Parts and placements are matched by pointer, and the placed shapes are rebuilt
// from the specs, so the reported transforms are put to the test as well.
Nested Nest(const std::vector<PartSpec>& specs, const SheetSpec& sheetSpec, double clearance, bool partInPart = true,
            utProgressBar* bar = nullptr)
{
    Nested run;
    // Part numbers start afresh, so the spec at index i gets number i + 1. The expected part
    // numbers in the error test rest on this.
    nestPartData::ResetSerial();
    nestJob job("Nesting", bar);
    nestParameters parameters;
    parameters.ClearanceGap = clearance;
    parameters.PartInPart = partInPart;
    job.SetParameters(parameters);
    auto parts = std::make_unique<nestJob::PartList>();
    // Plain pointers in the order of the specs. They outlive the move of the list into the job,
    // because the parts themselves stay where they are on the heap.
    std::vector<const nestPartData*> made;
    for (const PartSpec& spec : specs) {
        auto group = std::make_unique<kdContourGroup>();
        for (const Outline& outline : spec.shape)
            group->AddContour(Contour(outline));
        // The quantity is given both as the wanted and as the largest number; the part refuses an
        // outline whose maximum lies below its quantity.
        auto part = std::make_unique<nestPartData>(std::move(group), 0, spec.quantity, spec.quantity, false, 0);
        part->RotationStep = spec.step;
        part->MirrorAllowed = spec.mirror ? 1 : 0;
        made.push_back(part.get());
        parts->push_back(std::move(part));
    }
    job.SetParts(std::move(parts));
    std::unique_ptr<nestSheetData> sheet;
    if (sheetSpec.outline.empty()) {
        sheet = std::make_unique<nestSheetData>("Sheet", 999, sheetSpec.width, sheetSpec.height);
    } else {
        auto outline = std::make_unique<kdContourGroup>();
        outline->AddContour(Contour(sheetSpec.outline));
        sheet = std::make_unique<nestSheetData>("Sheet - Vectors", 999, std::move(outline));
    }
    sheet->Corner = sheetSpec.corner;
    sheet->Direction = sheetSpec.direction;
    sheet->BorderGap = sheetSpec.borderGap;
    // AddSheet takes the sheet out of this pointer, so its settings have to be made before the
    // call.
    job.AddSheet(sheet);
    // Null means that the run failed or placed nothing. The loop is then skipped, but the failure
    // flag, the sheet count and the errors below are still read.
    if (const nestJob::Results* results = job.Run())
        for (const auto& nested : *results) {
            // The position in made is also the position in specs, as both were filled by the same
            // loop.
            const std::size_t index = std::find(made.begin(), made.end(), nested->Part) - made.begin();
            Shape shape;
            // All contours move by the same transform and keep their order, so the outer one stays
            // in front, where BoxOf looks for it.
            for (const Outline& outline : specs[index].shape) {
                Outline moved;
                for (const gePoint2& p : outline)
                    moved.push_back(nested->Transform * p);
                shape.push_back(moved);
            }
            run.placed.push_back(shape);
            run.sheet.push_back(nested->Sheet);
            run.part.push_back(index);
            run.mirrored.push_back(nested->Mirrored());
        }
    run.failed = job.IsFailed();
    run.sheets = job.GetSheetCount();
    for (const auto& error : job.GetErrors())
        run.errors.push_back({error->PartNumber, error->Code});
    return run;
}

// Clipper works on integers, so coordinates are scaled: 12.34567 becomes 123457. One grid step is
// 0.0001 of a drawing unit, and an area of 1.0 on the grid is 1e-8 square units.
constexpr double kGrid = 1e4;

// Rounds to the nearest grid point instead of cutting off, which keeps the error of a coordinate
// within half a step on both sides of zero.
ClipperLib::Paths ToPaths(const Shape& shape)
{
    ClipperLib::Paths paths;
    for (const Outline& outline : shape) {
        ClipperLib::Path path;
        for (const gePoint2& p : outline)
            path.push_back({ClipperLib::cInt(std::llround(p.x * kGrid)), ClipperLib::cInt(std::llround(p.y * kGrid))});
        paths.push_back(path);
    }
    return paths;
}

// Clipper's area is signed by direction, so holes in its results count against their outer
// contours. The sign is dropped after summing, not per path, or holes would be added.
double Area(const ClipperLib::Paths& paths)
{
    double area = 0;
    for (const ClipperLib::Path& path : paths)
        area += ClipperLib::Area(path);
    return std::fabs(area);
}

// The part's material (its contours by parity) grown by the margin.
ClipperLib::Paths Material(const Shape& shape, double margin)
{
    // The union by parity comes first because the offset goes by direction: it needs outer
    // contours and holes wound opposite ways to grow the one and narrow the other.
    ClipperLib::Clipper clipper;
    clipper.AddPaths(ToPaths(shape), ClipperLib::ptSubject, true);
    ClipperLib::Paths material, grown;
    clipper.Execute(ClipperLib::ctUnion, material, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    // Round joins keep the grown edge at the margin's distance round a corner too, where mitred
    // ones would reach farther and report parts that are far enough apart. The arc tolerance is
    // 0.01 units, scaled to the grid.
    ClipperLib::ClipperOffset offset(2.0, 0.01 * kGrid);
    offset.AddPaths(material, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    offset.Execute(grown, margin * kGrid);
    return grown;
}

// Overlapping pairs and parts outside their sheet: both must be none.
void ExpectValid(const Nested& run, const SheetSpec& sheet, double clearance)
{
    // Both parts of a pair grow by half the distance, so they meet when they lie closer than the
    // whole. A clearance of 2 gives 0.999; the thousandth held back absorbs rounding to the grid,
    // and the lower bound of zero keeps a tiny clearance from shrinking the parts.
    const double margin = std::max(0.0, clearance / 2 - 1e-3);
    // A rectangular sheet starts at the origin, while an outlined one stays in its own
    // coordinates, as the placements do.
    const ClipperLib::Paths area =
        ToPaths({sheet.outline.empty() ? Box(0, 0, sheet.width, sheet.height) : sheet.outline});
    std::vector<ClipperLib::Paths> grown;
    for (std::size_t i = 0; i < run.placed.size(); ++i) {
        grown.push_back(Material(run.placed[i], margin));
        ClipperLib::Clipper clipper;
        clipper.AddPaths(grown.back(), ClipperLib::ptSubject, true);
        clipper.AddPaths(area, ClipperLib::ptClip, true);
        ClipperLib::Paths outside;
        // What is left of the grown part after cutting away the sheet sticks out over the edge.
        // This also demands half the clearance between a part and the edge.
        clipper.Execute(ClipperLib::ctDifference, outside, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        EXPECT_LT(Area(outside), 1.0) << "part " << i << " leaves its sheet";
    }
    for (std::size_t i = 0; i < grown.size(); ++i)
        for (std::size_t j = i + 1; j < grown.size(); ++j) {
            // Sheets share one coordinate system, so parts on different sheets may cover the same
            // place.
            if (run.sheet[i] != run.sheet[j])
                continue;
            ClipperLib::Clipper clipper;
            clipper.AddPaths(grown[i], ClipperLib::ptSubject, true);
            clipper.AddPaths(grown[j], ClipperLib::ptClip, true);
            ClipperLib::Paths both;
            clipper.Execute(ClipperLib::ctIntersection, both, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
            EXPECT_LT(Area(both), 1.0) << "parts " << i << " and " << j << " lie closer than the clearance";
        }
}

geBox2 BoxOf(const Shape& shape)
{
    geBox2 box;
    for (const gePoint2& p : shape.front())
        box.extend(p.x, p.y);
    return box;
}

int TotalQuantity(const std::vector<PartSpec>& specs)
{
    int total = 0;
    for (const PartSpec& spec : specs)
        total += spec.quantity;
    return total;
}

// Star-shaped outlines of random radii: concave, with no two edges alike.
std::vector<PartSpec> Stars(int count)
{
    // The fixed seed gives the same stars on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> radius(3, 12);
    std::vector<PartSpec> stars;
    for (int i = 0; i < count; ++i) {
        Outline star;
        // From 9 to 14 corners. The angles rise steadily round the origin and the radii are
        // positive, so an outline cannot cross itself however its radii jump.
        const int points = 9 + i % 6;
        for (int k = 0; k < points; ++k) {
            const double a = 2 * M_PI * k / points, r = radius(random);
            star.push_back({r * std::cos(a), r * std::sin(a)});
        }
        stars.push_back(PartSpec({star}, 1, 60, true));
    }
    return stars;
}

TEST(ShapeNestKit, EverySetIsPlacedWholeApartByTheClearanceAndInsideTheSheet)
{
    // The job chooses its tolerance and smallest step by the unit system when it is constructed,
    // so the units have to be set before Nest.
    testsupport::ScopedUnits metric(true);
    const Outline ring = Box(0, 0, 40, 40);
    const Outline letterA = {{0, 0}, {8, 0}, {11, 10}, {19, 10}, {22, 0}, {30, 0}, {19, 40}, {11, 40}};
    const Outline letterAHole = {{13, 17}, {17, 17}, {15, 28}};
    struct Case {
        const char* name;
        std::vector<PartSpec> parts;
        SheetSpec sheet;
        double clearance;
        int passes;
    };
    // The contour reaching out shows the parity rule: the two boxes share the strip from x = 15 to
    // 20 and y = 5 to 15, which becomes a hole, while the rest of the smaller box is material. The
    // area is 400 + 100 - 2 * 50 = 400. The last case is the one that runs search passes.
    const std::vector<Case> cases = {
        {"L and T shapes", {{{Ell(60, 60, 15)}, 6}, {{Tee(60, 50, 15)}, 6}}, {200, 200}, 2, 0},
        {"letters with holes", {{{letterA, letterAHole}, 8}, {{Ell(20, 40, 7)}, 8}}, {150, 150}, 1, 0},
        {"frames holding parts", {{{ring, Box(5, 5, 30, 30)}, 3}, {{Box(0, 0, 12, 8)}, 20}}, {130, 60}, 1, 0},
        {"a contour reaching out across its outline",
         {{{Box(0, 0, 20, 20), Box(15, 5, 10, 10)}, 12}},
         SheetSpec(80, 80),
         1,
         0},
        {"an outline away from the origin", {{{Box(0, 0, 10, 10)}, 4}}, SheetSpec(Box(100, 50, 40, 40)), 1, 0},
        {"random stars at 60 degrees, mirrored", Stars(12), SheetSpec(80, 80), 0.8, 0},
        {"triangles and boxes at 45 degrees",
         {{{{{0, 0}, {30, 0}, {0, 20}}}, 10, 45}, {{Box(0, 0, 25, 10)}, 10, 45}},
         SheetSpec(120, 120),
         1,
         0},
        {"an outlined sheet, the search on",
         {{{Ell(30, 30, 8)}, 6}, {{Tee(30, 24, 8)}, 6}},
         SheetSpec({{10, 10}, {150, 10}, {150, 60}, {80, 130}, {10, 130}}),
         1.5,
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseShapeNest kit(c.passes);
        const Nested run = Nest(c.parts, c.sheet, c.clearance);
        EXPECT_FALSE(run.failed);
        EXPECT_TRUE(run.errors.empty());
        // The layout check looks at the parts that were placed, so a dropped part would slip
        // through without this count.
        EXPECT_EQ(int(run.placed.size()), TotalQuantity(c.parts));
        ExpectValid(run, c.sheet, c.clearance);
    }
}

// A square fits only inside an L shape's notch: on one sheet beside the L, where the L's hull
// would leave it no room.
TEST(ShapeNestKit, APartGoesIntoAnotherPartsNotch)
{
    testsupport::ScopedUnits metric(true);
    UseShapeNest kit;
    // The L needs 10 plus a quarter on both sides, which is the whole sheet. Its arms then end at
    // 2.25, so the square may start at 2.75 and end at 7.75. A placer that kept out of the notch
    // would need a second sheet.
    const SheetSpec sheet(10.5, 10.5);
    const Nested run = Nest({{{Ell(10, 10, 2)}}, {{Box(0, 0, 5, 5)}}}, sheet, 0.5);
    ASSERT_EQ(run.placed.size(), 2u);
    EXPECT_EQ(run.sheets, 1);
    ExpectValid(run, sheet, 0.5);
}

TEST(ShapeNestKit, PartsGoInsideHolesOnlyWhenAllowedAndWhenTheyFit)
{
    testsupport::ScopedUnits metric(true);
    struct Case {
        double hole;
        bool partInPart;
        bool inside;
    };
    // The square needs 30 plus a clearance of 1 on both sides, thus 32: a hole of 80 takes it, one
    // of 30.5 does not although the bare square would go in.
    for (const Case& c : {Case{80, true, true}, Case{80, false, false}, Case{30.5, true, false}}) {
        SCOPED_TRACE(testing::Message() << "hole " << c.hole << (c.partInPart ? " on" : " off"));
        UseShapeNest kit;
        const double wall = (100 - c.hole) / 2;
        // The frame with half the clearance round it fills the sheet, so the square goes into the
        // hole or onto a second sheet.
        const SheetSpec sheet(101, 101);
        const Nested run = Nest({{{Box(0, 0, 100, 100), Box(wall, wall, c.hole, c.hole)}}, {{Box(0, 0, 30, 30)}}},
                                sheet, 1, c.partInPart);
        ASSERT_EQ(run.placed.size(), 2u);
        ExpectValid(run, sheet, 1);
        // The order of the placements is left open, so the square is found by its part index.
        const std::size_t square = run.part[0] == 1 ? 0 : 1;
        const geBox2 box = BoxOf(run.placed[square]);
        const bool inHole = run.sheet[0] == run.sheet[1] && box.min.x > wall && box.max.x < 100 - wall &&
                            box.min.y > wall && box.max.y < 100 - wall;
        EXPECT_EQ(inHole, c.inside);
        EXPECT_EQ(run.sheets, c.inside ? 1 : 2);
    }
}

// The first part on every sheet sits in the start corner, half the clearance in, whichever corner
// and direction: the second sheet as the first.
TEST(ShapeNestKit, EverySheetIsFilledFromItsStartCorner)
{
    testsupport::ScopedUnits metric(true);
    for (int corner = 1; corner <= 4; ++corner)
        for (char direction : {'X', 'Y'}) {
            SCOPED_TRACE(testing::Message() << "corner " << corner << " along " << direction);
            UseShapeNest kit;
            SheetSpec sheet(10, 10);
            sheet.corner = corner;
            sheet.direction = direction;
            // Twenty parts of 3 by 2 cover 120, more than the 100 of one sheet, so a second sheet
            // is needed and its start corner can be checked.
            const Nested run = Nest({{{Box(0, 0, 3, 2)}, 20}}, sheet, 0.1);
            ASSERT_EQ(run.placed.size(), 20u);
            EXPECT_EQ(run.sheets, 2);
            ExpectValid(run, sheet, 0.1);
            for (int s = 1; s <= 2; ++s) {
                // The part nearest the corner.
                const bool right = corner == 2 || corner == 3, top = corner == 3 || corner == 4;
                // The start values also catch a sheet without parts: nearX and nearY would stay 0
                // and miss the expected 0.05.
                double best = 1e9, nearX = 0, nearY = 0;
                for (std::size_t i = 0; i < run.placed.size(); ++i) {
                    if (run.sheet[i] != s)
                        continue;
                    const geBox2 box = BoxOf(run.placed[i]);
                    // Distances are measured inwards from the start corner, so the same
                    // expectation serves all four. At corner 3 a box reaching to (9.95, 9.95)
                    // gives x = y = 0.05.
                    const double x = right ? 10 - box.max.x : box.min.x, y = top ? 10 - box.max.y : box.min.y;
                    if (x + y < best) {
                        best = x + y;
                        nearX = x;
                        nearY = y;
                    }
                }
                EXPECT_NEAR(nearX, 0.05, 1e-4) << "sheet " << s;
                EXPECT_NEAR(nearY, 0.05, 1e-4) << "sheet " << s;
            }
        }
}

// A right triangle fits the outlined sheet (placed in the outline's own coordinates) only as its
// mirror image.
TEST(ShapeNestKit, MirrorImagesAreTriedWhereThePartAllowsThem)
{
    testsupport::ScopedUnits metric(true);
    // The sheet's right angle is at the lower right, the part's at the lower left. Mirrored in x,
    // the part turns its right angle to the same side and its legs of 10 and 5 go within 12 and
    // 6.5.
    const SheetSpec sheet({{100, 50}, {112, 50}, {112, 56.5}});
    const Outline triangle = {{0, 0}, {10, 0}, {0, 5}};
    {
        UseShapeNest kit;
        // A step of 360 degrees leaves no second rotation to try, so the mirror image alone
        // decides between the two runs.
        const Nested run = Nest({{{triangle}, 1, 360, true}}, sheet, 0.2);
        ASSERT_EQ(run.placed.size(), 1u);
        EXPECT_TRUE(run.mirrored[0]);
        ExpectValid(run, sheet, 0.2);
    }
    {
        UseShapeNest kit;
        const Nested run = Nest({{{triangle}, 1, 360, false}}, sheet, 0.2);
        EXPECT_TRUE(run.placed.empty());
        ASSERT_EQ(run.errors.size(), 1u);
        EXPECT_EQ(run.errors[0].second, 651);
    }
}

// A part larger than the sheet, an outline that crosses itself and a part without area are each
// reported against their part; the others are nested.
TEST(ShapeNestKit, BadPartsAreReportedAndTheOthersNested)
{
    testsupport::ScopedUnits metric(true);
    UseShapeNest kit;
    const SheetSpec sheet(50, 50);
    // The strip of 60 is too long for the sheet both ways round at steps of 90 degrees. The third
    // outline crosses itself, and the fourth has its three points on one line. What remains is 3 +
    // 2 = 5 parts.
    const Nested run = Nest({{{Box(0, 0, 10, 10)}, 3},
                             {{Box(0, 0, 60, 5)}},
                             {{{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}},
                             {{{{0, 0}, {10, 0}, {20, 0}}}},
                             {{Ell(20, 20, 5)}, 2}},
                            sheet, 1);
    // An error against a single part must not end the job, which fails as a whole on errors of
    // kind 3.
    EXPECT_FALSE(run.failed);
    EXPECT_EQ(run.placed.size(), 5u);
    ExpectValid(run, sheet, 1);
    std::vector<std::pair<int, int>> errors = run.errors;
    // Sorted by part number, so that the test does not depend on the order in which the kit
    // reports.
    std::sort(errors.begin(), errors.end());
    const std::vector<std::pair<int, int>> expected = {{2, 651}, {3, 653}, {4, 652}};
    EXPECT_EQ(errors, expected);
}

// A bar that reports Cancel from its nth update on.
class CancellingBar : public utProgressBar {
public:
    explicit CancellingBar(int after) : m_after(after) {}
    // With after = 5 the first four updates return true and the fifth returns false. Counting
    // happens here alone, so asking IsCancelled any number of times does not bring the cancel
    // nearer.
    bool SetPercentProgress(int) override { return ++updates < m_after; }
    bool StepProgress() override { return true; }
    bool IsCancelled() override { return updates >= m_after; }
    void SetText(const std::string&, bool) override {}
    int updates = 0;

private:
    int m_after;
};

TEST(ShapeNestKit, CancelEndsTheRunWithNoPlacements)
{
    testsupport::ScopedUnits metric(true);
    for (int passes : {0, 50}) {
        SCOPED_TRACE(passes);
        UseShapeNest kit(passes);
        CancellingBar bar(passes == 0 ? 5 : 30);
        const Nested run = Nest({{{Ell(6, 6, 2)}, 40}}, SheetSpec(100, 100), 0.1, true, &bar);
        EXPECT_TRUE(run.placed.empty());
        EXPECT_TRUE(run.failed);
        // The count stands still at the update that cancelled, which shows that the kit heeded the
        // answer at once, in the first pass as well as in the search.
        EXPECT_EQ(bar.updates, passes == 0 ? 5 : 30) << "the run went on after Cancel";
    }
}

} // namespace
