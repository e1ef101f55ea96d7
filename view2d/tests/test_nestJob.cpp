// The nesting job against a kit that records its calls and plays a kit's callbacks back: the call
// protocol compared whole, what the job sends as geometry, how it reads a sheet's layout and how it
// collects errors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/settings/utProfile.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "testsupport/AppScopes.h"
#include "view2d/nestJob.h"
#include "view2d/tests/RecordingNestKit.h"

namespace {

using testsupport::RecordingNestKit;

// Joins each point to the next, so the contour is closed only when the last point repeats the
// first. Fewer than two points give an empty contour.
std::unique_ptr<kdContour> Polyline(std::vector<gePoint2> points)
{
    auto contour = std::make_unique<kdContour>();
    for (std::size_t i = 1; i < points.size(); ++i)
        contour->AddLine2D(points[i - 1], points[i]);
    return contour;
}

std::unique_ptr<kdContour> Rectangle(double w, double h) { return Polyline({{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}}); }

// The list is filled by push_back because unique_ptr elements cannot be copied out of an
// initializer list.
std::unique_ptr<nestJob::PartList> Parts(std::unique_ptr<nestPartData> part)
{
    auto parts = std::make_unique<nestJob::PartList>();
    parts->push_back(std::move(part));
    return parts;
}

// The calls a job makes while it is constructed: the library is opened first, then the callbacks
// are registered between their start and end calls.
const std::vector<std::string> kOpening = {
    "NOpenNestLib(1)",           "NStartSettingCallBacks()",   "NSetProgressFunctionCB()",
    "NSetNewPartGeomHandleCB()", "NSetNewSheetGeomHandleCB()", "NSetNestedSheetResultCB()",
    "NSetNestedOrderResultCB()", "NEndSettingCallBacks()"};

TEST(NestJob, AWholeRunFollowsTheProtocolCallForCall)
{
    testsupport::ScopedUnits metric(true);
    RecordingNestKit kit;
    nestPartData::ResetSerial();
    {
        nestJob job("Nesting", nullptr);
        // Take also empties the record, so the next comparison starts after the opening calls.
        EXPECT_EQ(kit.Take(), kOpening);
        nestParameters parameters;
        parameters.ToolDiameter = 6.35;
        parameters.ClearanceGap = 0.5;
        parameters.Resolution = 0.5;
        ASSERT_TRUE(job.SetParameters(parameters));
        auto part = std::make_unique<nestPartData>(Rectangle(3, 2), 2, 2, 7);
        part->RotationStep = 90;
        // The pointer and the id are read before the part moves into the job, because the results
        // are compared by address and the script names the part by its id.
        nestPartData* placed = part.get();
        const std::string id = part->GetIdText();
        ASSERT_TRUE(job.SetParts(Parts(std::move(part))));
        auto sheet = std::make_unique<nestSheetData>("Sheet", 999, 100, 50);
        sheet->BorderGap = 1;
        sheet->Corner = 1;
        ASSERT_TRUE(job.AddSheet(sheet));
        EXPECT_FALSE(sheet) << "the job owns the sheet";
        // The script runs inside NNestOrder: the calls its callbacks cause stand after that call
        // in the expected record.
        kit.script = [&](RecordingNestKit& k) {
            EXPECT_EQ(k.partGeometry(id.c_str()), 1);
            EXPECT_EQ(k.sheetGeometry("Sheet"), 0) << "a rectangle has no outline to send";
            k.sheet = {{id, {RecordingNestKit::Placement(10, 5), RecordingNestKit::Placement(20, 5, 90)}}};
            EXPECT_EQ(k.sheetResult(1), 1);
        };
        const nestJob::Results* results = job.Run();
        ASSERT_TRUE(results);
        ASSERT_EQ(results->size(), 2u);
        EXPECT_EQ((*results)[0]->Part, placed);
        EXPECT_EQ((*results)[1]->Sheet, 1);
        EXPECT_EQ(job.GetSheetCount(), 1);
        // The second placement turns by 90 and moves by (20, 5). The point (1, 0) becomes (0, 1)
        // and then (20, 6).
        const gePoint2 corner = (*results)[1]->Transform * gePoint2{1, 0};
        EXPECT_NEAR(corner.x, 20, 1e-12);
        EXPECT_NEAR(corner.y, 6, 1e-12);
        // The cutter call carries half the tool diameter: 6.35 / 2 = 3.175. In the part's line, 3
        // and 2 are the outline's width and height, 90 is the rotation step and 7 the last
        // constructor argument.
        const std::vector<std::string> expected = {
            "NStartSetParams()", "NSetResolution(0.5)", "NSetPartDistType(0)", "NSetCutterDiameter(3.175)",
            "NSetClearance(0.5)", "NSetFitPartInPart(1, 1)", "NEndSetParam()", "NStartNewPartList()",
            "NAddPartInfo(" + id + ", 2, 2, 0, 3, 2, 90, N, 7, 2, 0, 0)", "NEndNewPartList()", "NStartNestOrder()",
            "NAddSheetInfo(Sheet, 999, 1, 1, 100, 50, corner 1, XN, gap 1)", "NNestOrder()",
            // the part's geometry: its one closed contour as four lines
            "NInqFitPartInPart()", "NDwgGeomStart()", "NDwgProfsStart(0)", "NDwgClosedProfStart(-1)",
            "NDwgAddLine(0, 0, 3, 0)", "NDwgAddLine(3, 0, 3, 2)", "NDwgAddLine(3, 2, 0, 2)", "NDwgAddLine(0, 2, 0, 0)",
            "NDwgClosedProfEnd()", "NDwgProfsEnd()", "NDwgGeomEnd()",
            // the sheet's layout
            "NInqNestedParameters()", "NInqNestedSheet()", "NInqNestedPartType(1)", "NInqNestedInstance(1, 1)",
            "NInqNestedInstance(1, 2)"};
        EXPECT_EQ(kit.Take(), expected);
    }
    EXPECT_EQ(kit.Take(), std::vector<std::string>{"NCloseNestLib()"});
    EXPECT_EQ(nestJob::Current(), nullptr);
}

TEST(NestJob, ASecondJobIsFailedAtBirthAndLeavesTheFirstWorking)
{
    RecordingNestKit kit;
    nestJob first("first", nullptr);
    // Drops the first job's opening calls, so that whatever is recorded afterwards comes from the
    // second job.
    kit.Take();
    {
        nestJob second("second", nullptr);
        EXPECT_TRUE(second.IsFailed());
        EXPECT_FALSE(second.SetParameters({}));
        EXPECT_TRUE(kit.Take().empty()) << "a job failed at birth called the kit";
    }
    EXPECT_TRUE(kit.Take().empty()) << "its end closed the kit under the first job";
    EXPECT_EQ(nestJob::Current(), &first);
    EXPECT_TRUE(first.SetParameters({}));
}

TEST(NestJob, AnyRefusedCallFailsTheJobAndEveryLaterStep)
{
    // One call from each stage: opening the library, registering callbacks, setting parameters and
    // listing parts. Wherever the refusal falls, the sheet and the run after it must be refused as
    // well.
    for (const char* refused : {"NOpenNestLib", "NSetNestedSheetResultCB", "NSetClearance", "NEndNewPartList"}) {
        RecordingNestKit kit;
        // Set before the job exists, because the first two of these calls are made in its
        // constructor.
        kit.failing = {refused};
        nestJob job("", nullptr);
        // The results of these two steps are not checked, since which of them fails depends on the
        // refused call. Only the state after both is the same for all.
        job.SetParameters({});
        job.SetParts(Parts(std::make_unique<nestPartData>(Rectangle(3, 2), 1, 1, 0)));
        EXPECT_TRUE(job.IsFailed()) << refused;
        auto sheet = std::make_unique<nestSheetData>("Sheet", 999, 10, 10);
        EXPECT_FALSE(job.AddSheet(sheet)) << refused;
        EXPECT_TRUE(sheet) << "a refused sheet stays with the caller";
        EXPECT_EQ(job.Run(), nullptr) << refused;
    }
}

TEST(NestJob, ParametersByTheJobsUnits)
{
    struct Case {
        bool metric;
        double resolution, tool;
        std::vector<std::string> calls;
    };
    // The stored resolution is in millimetres. An inch job has to convert it: 0.5 / 25.4 =
    // 0.01968503937, as the third case expects.
    ProfileSetDouble("Nesting", "ResolutionMM", 0.5);
    // A resolution of zero or below sends no NSetResolution call at all. In the third case the 1
    // only makes the test read the profile, which replaces it. Tool diameters are halved in either
    // unit: 10 gives 5 and 0.25 gives 0.125.
    for (const Case& c :
         {Case{true, 0, 10, {"NStartSetParams()", "NSetPartDistType(0)", "NSetCutterDiameter(5)"}},
          Case{false, -1, 0.25, {"NStartSetParams()", "NSetPartDistType(0)", "NSetCutterDiameter(0.125)"}},
          Case{false,
               1,
               0.25,
               {"NStartSetParams()", "NSetResolution(0.01968503937)", "NSetPartDistType(0)",
                "NSetCutterDiameter(0.125)"}}}) {
        testsupport::ScopedUnits units(c.metric);
        RecordingNestKit kit;
        nestJob job("", nullptr);
        kit.Take();
        nestParameters parameters;
        parameters.Resolution = c.resolution;
        if (c.resolution > 0)
            parameters.ReadResolution();
        parameters.ToolDiameter = c.tool;
        ASSERT_TRUE(job.SetParameters(parameters));
        std::vector<std::string> calls = kit.Take();
        // Only the leading calls are compared. If fewer were made, resize fills up with empty
        // strings and the comparison fails.
        calls.resize(c.calls.size());
        EXPECT_EQ(calls, c.calls);
    }
}

TEST(NestJob, APartWithoutOutlineAndAnEmptyListAreRefused)
{
    RecordingNestKit kit;
    const std::unique_ptr<kdContour> none;
    // The constructor reports a refused part by holding no outline, so these checks need no job.
    EXPECT_FALSE(nestPartData(Rectangle(3, 2), 0, 1, 0).GetOutline()) << "quantity 0";
    EXPECT_FALSE(nestPartData(Rectangle(3, 2), 3, 2, 0).GetOutline()) << "maximum below the quantity";
    EXPECT_FALSE(nestPartData(Polyline({{0, 0}, {5, 0}, {5, 5}}), 1, 1, 0).GetOutline()) << "open";
    EXPECT_FALSE(nestPartData(std::make_unique<kdContour>(), 1, 1, 0).GetOutline()) << "empty";
    // A maximum above the quantity is accepted, and the size is taken from the outline's box.
    const nestPartData part(Rectangle(3, 2), 2, 5, 0);
    ASSERT_TRUE(part.GetOutline());
    EXPECT_DOUBLE_EQ(part.Width, 3);
    EXPECT_DOUBLE_EQ(part.Height, 2);

    nestJob job("", nullptr);
    // An empty list and a null one are refused alike.
    EXPECT_FALSE(job.SetParts(std::make_unique<nestJob::PartList>()));
    EXPECT_FALSE(job.SetParts(nullptr));
}

// Lines of the walk: a point within 0.01 mm of the last one sent is not sent; a walk that ends
// off its start by 0.001 is closed onto it, one that ends on it is not.
TEST(NestJob, ContoursGoAsLinesWithoutTinyStepsAndClosedOnlyWhenOpen)
{
    // Metric units make the 0.01 mm limit equal to 0.01 in the coordinates below.
    testsupport::ScopedUnits metric(true);
    struct Case {
        const char* what;
        std::vector<gePoint2> points;
        std::vector<std::string> lines;
    };
    // In the second case the closing line is only 0.001 long and is sent all the same, so the
    // limit on tiny steps does not apply to closing. In the third, (4.005, 0) lies 0.005 from (4,
    // 0) and is skipped, and the next line starts at (4, 0), the last point sent, so no gap opens.
    const Case cases[] = {
        {"ends on its start", {{0, 0}, {4, 0}, {4, 4}, {0, 0}}, {"(0, 0, 4, 0)", "(4, 0, 4, 4)", "(4, 4, 0, 0)"}},
        {"ends 0.001 off",
         {{0, 0}, {4, 0}, {4, 4}, {0.001, 0}},
         {"(0, 0, 4, 0)", "(4, 0, 4, 4)", "(4, 4, 0.001, 0)", "(0.001, 0, 0, 0)"}},
        {"a step of 0.005",
         {{0, 0}, {4, 0}, {4.005, 0}, {4, 4}, {0, 0}},
         {"(0, 0, 4, 0)", "(4, 0, 4, 4)", "(4, 4, 0, 0)"}},
    };
    for (const Case& c : cases) {
        RecordingNestKit kit;
        nestJob job("", nullptr);
        auto contour = Polyline(c.points);
        contour->SetTolerance(100); // ends within 0.01 count as closed
        ASSERT_TRUE(contour->IsClosed()) << c.what;
        // This part is built from a contour group, not from a single outline as in the other
        // tests.
        auto group = std::make_unique<kdContourGroup>();
        group->AddContour(std::move(contour));
        auto part = std::make_unique<nestPartData>(std::move(group), 0, 1, 1, false, 0);
        const std::string id = part->GetIdText();
        ASSERT_TRUE(job.SetParts(Parts(std::move(part))));
        auto sheet = std::make_unique<nestSheetData>("Sheet", 999, 10, 10);
        ASSERT_TRUE(job.AddSheet(sheet));
        kit.Take();
        kit.script = [&](RecordingNestKit& k) { k.partGeometry(id.c_str()); };
        // The result is ignored: the script places nothing, so the run gives none, but the
        // geometry calls are recorded before that.
        job.Run();
        std::vector<std::string> lines;
        // rfind with position 0 matches only at the start of the call, and 11 is the length of
        // "NDwgAddLine", so what remains is the bracketed coordinates.
        for (const std::string& call : kit.Take())
            if (call.rfind("NDwgAddLine", 0) == 0)
                lines.push_back(call.substr(11));
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

// The kit names a part's mirrored type "Mirror" and its id; errors of one part make one record,
// a kind-3 error fails the job unrecorded, general errors one record per code.
TEST(NestJob, ErrorsAreRecordedOncePerPartAndOncePerGeneralCode)
{
    RecordingNestKit kit;
    // Numbering from 7 gives the second part number 8, which its error record must carry.
    nestPartData::ResetSerial(7);
    nestJob job("", nullptr);
    auto parts = std::make_unique<nestJob::PartList>();
    parts->push_back(std::make_unique<nestPartData>(Rectangle(3, 2), 1, 1, 0));
    parts->push_back(std::make_unique<nestPartData>(Rectangle(1, 1), 1, 1, 0));
    nestPartData* second = (*parts)[1].get();
    ASSERT_TRUE(job.SetParts(std::move(parts)));
    // The same code twice makes one record, and code 2 makes another.
    kit.error(1, 0, 0, "general");
    kit.error(1, 0, 0, "general again");
    kit.error(2, 4, 0, "shown and kept");
    // The type name is set before the progress call, and the errors after it are put down to that
    // part. The "Mirror" in front must be taken off to find it. Its second error adds no record,
    // so three remain in all.
    kit.nextPartType = "Mirror" + second->GetIdText();
    kit.progress(19, "");
    kit.error(651, 0, 0, "does not fit");
    kit.error(650, 0, 0, "second error of the part");
    ASSERT_EQ(job.GetErrors().size(), 3u);
    EXPECT_EQ(job.GetErrors()[0]->ErrorKind, nestPN_ErrorData::General);
    EXPECT_EQ(job.GetErrors()[0]->PartNumber, -1);
    EXPECT_EQ(job.GetErrors()[1]->Message, "shown and kept");
    EXPECT_EQ(job.GetErrors()[2]->Part, second);
    EXPECT_EQ(job.GetErrors()[2]->PartNumber, 8);
    EXPECT_EQ(job.GetErrors()[2]->ErrorKind, nestPN_ErrorData::PartDoesNotFit);
    EXPECT_FALSE(job.IsFailed());
    kit.error(9, 3, 0, "fatal");
    EXPECT_TRUE(job.IsFailed());
    EXPECT_EQ(job.GetErrors().size(), 3u);
}

// One layout used for three sheets after an earlier sheet: its parts land on sheets 2, 3 and 4.
TEST(NestJob, ALayoutOfSeveralSheetsNumbersItsCopiesOnFromTheSheetsBefore)
{
    RecordingNestKit kit;
    nestJob job("", nullptr);
    auto part = std::make_unique<nestPartData>(Rectangle(3, 2), 4, 4, 0);
    const std::string id = part->GetIdText();
    ASSERT_TRUE(job.SetParts(Parts(std::move(part))));
    auto sheet = std::make_unique<nestSheetData>("Sheet", 999, 10, 10);
    ASSERT_TRUE(job.AddSheet(sheet));
    // The argument of sheetResult is the number of sheets that share the layout. With one
    // placement each, the first call gives sheet 1 and the second gives sheets 2, 3 and 4.
    kit.script = [&](RecordingNestKit& k) {
        k.sheet = {{id, {RecordingNestKit::Placement(1, 1)}}};
        k.sheetResult(1);
        k.sheetResult(3);
    };
    const nestJob::Results* results = job.Run();
    ASSERT_TRUE(results);
    std::vector<int> sheets;
    for (const auto& placed : *results)
        sheets.push_back(placed->Sheet);
    EXPECT_EQ(sheets, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(job.GetSheetCount(), 4);
    EXPECT_EQ(job.Run(), nullptr) << "a job that has results runs no more";
}

TEST(NestJob, ARunWithoutPlacementsOrWithAnUnknownPartFails)
{
    // Without a script the kit reports no layout at all. With one, it names a part that is not in
    // the list, and the callback answers 0.
    for (bool unknown : {false, true}) {
        RecordingNestKit kit;
        nestJob job("", nullptr);
        ASSERT_TRUE(job.SetParts(Parts(std::make_unique<nestPartData>(Rectangle(3, 2), 1, 1, 0))));
        auto sheet = std::make_unique<nestSheetData>("Sheet", 999, 10, 10);
        ASSERT_TRUE(job.AddSheet(sheet));
        if (unknown)
            kit.script = [](RecordingNestKit& k) {
                k.sheet = {{"99 FF", {RecordingNestKit::Placement(1, 1)}}};
                EXPECT_EQ(k.sheetResult(1), 0);
            };
        EXPECT_EQ(job.Run(), nullptr);
        EXPECT_TRUE(job.IsFailed());
    }
}

TEST(NestJob, PlacementTransformMirrorsThenTurnsThenMoves)
{
    // The mirror turns (1, 0) into (-1, 0), the turn by 90 makes that (0, -1), and the move gives
    // (10, 4). Turning before mirroring would end at (10, 6).
    const gePoint2 p = NestPlacementTransform(true, 90, 10, 5) * gePoint2{1, 0};
    EXPECT_NEAR(p.x, 10, 1e-12);
    EXPECT_NEAR(p.y, 4, 1e-12);
}

} // namespace
