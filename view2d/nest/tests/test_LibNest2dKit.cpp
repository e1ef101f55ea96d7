// Real nesting runs on libnest2d through the nesting job, kept few and small. Every placement is
// checked: inside its sheet, and clear of every other placement on the same sheet by the distance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <polyclipping/clipper.hpp>
#include <vector>

#include "foundation/services/AppProgress.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "testsupport/AppScopes.h"
#include "view2d/nest/LibNest2dKit.h"
#include "view2d/nestJob.h"

namespace {

// Takes its own copy of the points because it appends the first one again to close the outline: n
// points give n lines. The list must not be empty.
std::unique_ptr<kdContour> Polygon(std::vector<gePoint2> points)
{
    auto contour = std::make_unique<kdContour>();
    points.push_back(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        contour->AddLine2D(points[i - 1], points[i]);
    return contour;
}

// The program's kit, one processor, for the test's lifetime.
struct UseLibNest2d {
    // The kit is declared before replaced, so it is fully built when its address is handed to the
    // job. SetParallel follows the installation but comes before the test can start a run.
    explicit UseLibNest2d(bool parallel = false) : replaced(nestJob::UseKit(&kit)) { kit.SetParallel(parallel); }
    // The earlier kit goes back in the destructor's body, before the member kit is destroyed, so
    // the job is not left with a pointer to a dead kit.
    ~UseLibNest2d() { nestJob::UseKit(replaced); }
    LibNest2dKit kit;
    INestKit* replaced;
};

// A bar that reports Cancel from its nth update on.
class CancellingBar : public utProgressBar {
public:
    explicit CancellingBar(int after) : m_after(after) {}
    // With 5, the first four updates answer true and the fifth false; from then on IsCancelled
    // agrees. The count goes on after the cancel, which lets a test see how long the run
    // continued.
    bool SetPercentProgress(int) override { return ++updates < m_after; }
    bool StepProgress() override { return true; }
    bool IsCancelled() override { return updates >= m_after; }
    void SetText(const std::string&, bool) override {}
    int updates = 0;

private:
    int m_after;
};

// A placed part's bounding box in sheet coordinates.
struct Placed {
    double left, bottom, right, top;
    int sheet;
};

// Runs rectangles w × h (quantity copies) on one sheet; the placed boxes (rectangles turned by
// multiples of 90 degrees stay boxes).
struct RectangleRun {
    // The whole run happens in the constructor, so a test has just to look at placed and job
    // afterwards.
    RectangleRun(double w, double h, int quantity, double sheetW, double sheetH, double clearance, int corner = 0,
                 double step = 90, utProgressBar* bar = nullptr)
        : job("Nesting", bar)
    {
        nestParameters parameters;
        parameters.ClearanceGap = clearance;
        job.SetParameters(parameters);
        auto parts = std::make_unique<nestJob::PartList>();
        auto part = std::make_unique<nestPartData>(Polygon({{0, 0}, {w, 0}, {w, h}, {0, h}}), quantity, quantity, 0);
        part->RotationStep = step;
        parts->push_back(std::move(part));
        job.SetParts(std::move(parts));
        auto sheet = std::make_unique<nestSheetData>("Sheet", 999, sheetW, sheetH);
        sheet->Corner = corner;
        job.AddSheet(sheet);
        // A run without results leaves placed empty, which the failure tests check.
        if (const nestJob::Results* results = job.Run())
            for (const auto& nested : *results) {
                geBox2 box;
                // All four corners are transformed because a turn changes which of them is lowest
                // and leftmost: a 2 × 3 part turned by 90 degrees about its origin spans -3 to 0
                // across and 0 to 2 up.
                for (gePoint2 p : {gePoint2{0, 0}, gePoint2{w, 0}, gePoint2{w, h}, gePoint2{0, h}}) {
                    const gePoint2 q = nested->Transform * p;
                    box.extend(q.x, q.y);
                }
                placed.push_back({box.min.x, box.min.y, box.max.x, box.max.y, nested->Sheet});
            }
    }
    nestJob job;
    std::vector<Placed> placed;
};

// Inside the sheet, and every two on a sheet apart by at least the distance.
void ExpectValid(const std::vector<Placed>& placed, double sheetW, double sheetH, double distance)
{
    // Leaves room for rounding in the coordinates.
    const double eps = 1e-5;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const Placed& a = placed[i];
        EXPECT_GE(a.left, -eps);
        EXPECT_GE(a.bottom, -eps);
        EXPECT_LE(a.right, sheetW + eps);
        EXPECT_LE(a.top, sheetH + eps);
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            const Placed& b = placed[j];
            if (a.sheet != b.sheet)
                continue;
            // A gap is negative where the boxes overlap along that axis, and the larger of the two
            // must reach the distance. Boxes from 0 to 2 and from 2.1 to 4.1 have a gapX of 0.1,
            // which is enough for 0.1 whatever gapY is. Boxes that lie diagonally are held to more
            // than their true distance: gaps of 0.08 and 0.08 fail although the corners are 0.113
            // apart.
            const double gapX = std::max(b.left - a.right, a.left - b.right);
            const double gapY = std::max(b.bottom - a.top, a.bottom - b.top);
            EXPECT_GE(std::max(gapX, gapY), distance - eps) << "copies " << i << " and " << j << " overlap";
        }
    }
}

TEST(LibNest2dKit, TwentyRectanglesAreAllPlacedApartByTheClearance)
{
    testsupport::ScopedUnits metric(true);
    UseLibNest2d kit;
    RectangleRun run(2, 3, 20, 10, 10, 0.1);
    ASSERT_EQ(run.placed.size(), 20u);
    // Two is also the fewest possible, as one sheet cannot hold 120.
    EXPECT_EQ(run.job.GetSheetCount(), 2) << "120 square units on sheets of 100";
    ExpectValid(run.placed, 10, 10, 0.1);
}

TEST(LibNest2dKit, CornerOneStartsAtTheLowerLeftHalfTheDistanceIn)
{
    testsupport::ScopedUnits metric(true);
    UseLibNest2d kit;
    // A step of 360 leaves the part unturned, so its lower left corner is the box's; half of the
    // 0.1 clearance gives the 0.05 expected below.
    RectangleRun run(3, 2, 1, 10, 10, 0.1, 1, 360);
    ASSERT_EQ(run.placed.size(), 1u);
    EXPECT_NEAR(run.placed[0].left, 0.05, 1e-4);
    EXPECT_NEAR(run.placed[0].bottom, 0.05, 1e-4);
}

TEST(LibNest2dKit, APartThatFitsNoSheetIsReportedAsSuch)
{
    testsupport::ScopedUnits metric(true);
    UseLibNest2d kit;
    // The step of 360 matters: turned by 45 degrees the 12 × 1 part would span 13 × 0.707, about
    // 9.2, and fit the sheet of 10.
    RectangleRun run(12, 1, 1, 10, 10, 0, 0, 360);
    EXPECT_TRUE(run.placed.empty());
    EXPECT_TRUE(run.job.IsFailed());
    ASSERT_EQ(run.job.GetErrors().size(), 1u);
    EXPECT_EQ(run.job.GetErrors()[0]->Code, 651);
    EXPECT_EQ(run.job.GetErrors()[0]->ErrorKind, nestPN_ErrorData::PartDoesNotFit);
}

TEST(LibNest2dKit, CancelEndsTheRunWithNoPlacements)
{
    testsupport::ScopedUnits metric(true);
    UseLibNest2d kit;
    CancellingBar bar(5);
    // The copies cover 600 of the sheet's 10000 square units, so an empty result comes from the
    // cancel and not from a lack of room.
    RectangleRun run(2, 3, 100, 100, 100, 0.1, 0, 90, &bar);
    EXPECT_TRUE(run.placed.empty());
    EXPECT_TRUE(run.job.IsFailed());
    // The fifth update is the one refused; a single further one is tolerated.
    EXPECT_LE(bar.updates, 6) << "the run went on after Cancel";
}

TEST(LibNest2dKit, AnOutlineThatDoesNotHoldItsStartIsAGeneralError)
{
    testsupport::ScopedUnits metric(true);
    UseLibNest2d kit;
    nestJob job("", nullptr);
    job.SetParameters({});
    auto parts = std::make_unique<nestJob::PartList>();
    parts->push_back(std::make_unique<nestPartData>(Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), 3, 3, 0));
    job.SetParts(std::move(parts));
    // A right triangle: the centre of its box lies on its long edge.
    auto outline = std::make_unique<kdContourGroup>();
    // The box is 20 × 20 with its centre at (10, 10), and the long edge is the line x + y = 20.
    outline->AddContour(Polygon({{0, 0}, {20, 0}, {0, 20}}));
    auto sheet = std::make_unique<nestSheetData>("Sheet - Vectors", 999, std::move(outline));
    ASSERT_TRUE(job.AddSheet(sheet));
    EXPECT_EQ(job.Run(), nullptr);
    ASSERT_EQ(job.GetErrors().size(), 1u);
    EXPECT_EQ(job.GetErrors()[0]->ErrorKind, nestPN_ErrorData::General);
    // Code 1 and the General kind tell this failure of the sheet from a part that does not fit,
    // which has code 651.
    EXPECT_EQ(job.GetErrors()[0]->Code, 1);
}

// libnest2d's no-fit polygons are those of convex shapes: a small square must not be placed in an
// L shape's notch, over its arms.
TEST(LibNest2dKit, NothingIsPlacedOverAConcavePart)
{
    testsupport::ScopedUnits metric(true);
    UseLibNest2d kit;
    nestJob job("", nullptr);
    job.SetParameters({});
    const std::vector<gePoint2> ell = {{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 10}, {0, 10}};
    const std::vector<gePoint2> square = {{0, 0}, {3, 0}, {3, 3}, {0, 3}};
    auto parts = std::make_unique<nestJob::PartList>();
    parts->push_back(std::make_unique<nestPartData>(Polygon(ell), 2, 2, 0));
    parts->push_back(std::make_unique<nestPartData>(Polygon(square), 6, 6, 0));
    // Taken before the list is moved into the job. Moving the list does not move the part itself,
    // so the address still tells the L shapes from the squares in the results.
    const nestPartData* ellPart = (*parts)[0].get();
    job.SetParts(std::move(parts));
    auto sheet = std::make_unique<nestSheetData>("Sheet", 999, 30, 30);
    job.AddSheet(sheet);
    const nestJob::Results* results = job.Run();
    ASSERT_TRUE(results);
    // Two L shapes and six squares: all must be placed, or the overlap check below would pass on
    // too few.
    ASSERT_EQ(results->size(), 8u);
    std::vector<ClipperLib::Path> placed;
    for (const auto& nested : *results) {
        ClipperLib::Path path;
        for (const gePoint2& p : nested->Part == ellPart ? ell : square) {
            const gePoint2 q = nested->Transform * p;
            // Clipper works on integers, so a unit becomes 10000 steps and a square unit 1e8 of
            // Clipper's area. The limit of 1.0 below is thus a hundred-millionth of a square unit,
            // while a square lying wholly on an arm would count in the hundreds of millions.
            path.push_back({ClipperLib::cInt(std::llround(q.x * 1e4)), ClipperLib::cInt(std::llround(q.y * 1e4))});
        }
        placed.push_back(path);
    }
    // Pairs are compared without regard to their sheet, which relies on all eight sharing one: the
    // shapes cover 2 × 36 + 6 × 9 = 126 of its 900 square units.
    for (std::size_t i = 0; i < placed.size(); ++i)
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            // A new Clipper for each pair, since paths added to one stay in it after Execute.
            ClipperLib::Clipper clipper;
            clipper.AddPath(placed[i], ClipperLib::ptSubject, true);
            clipper.AddPath(placed[j], ClipperLib::ptClip, true);
            ClipperLib::Paths both;
            clipper.Execute(ClipperLib::ctIntersection, both);
            double area = 0;
            // Clipper signs an area by the path's direction, so the absolute value is summed.
            for (const ClipperLib::Path& path : both)
                area += std::fabs(ClipperLib::Area(path));
            EXPECT_LT(area, 1.0) << "parts " << i << " and " << j << " overlap";
        }
}

TEST(LibNest2dKit, PlacementsOnAllProcessorsAreThoseOnOne)
{
    testsupport::ScopedUnits metric(true);
    std::vector<Placed> serial, parallel;
    {
        // Each run has its own block, so the first kit is taken out again before the second is
        // installed.
        UseLibNest2d kit(false);
        serial = RectangleRun(2, 3, 12, 10, 10, 0.1).placed;
    }
    {
        UseLibNest2d kit(true);
        parallel = RectangleRun(2, 3, 12, 10, 10, 0.1).placed;
    }
    // Stops here on different counts, as the loop reads both lists by the same index. Comparing by
    // index also requires the copies to come back in the same order.
    ASSERT_EQ(serial.size(), parallel.size());
    for (std::size_t i = 0; i < serial.size(); ++i) {
        EXPECT_NEAR(serial[i].left, parallel[i].left, 1e-6) << i;
        EXPECT_NEAR(serial[i].bottom, parallel[i].bottom, 1e-6) << i;
    }
}

} // namespace
