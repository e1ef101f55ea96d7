// Profile toolpaths made from the selection of a job fake: offsets and their arcs, pass
// depths, reduction, the open-vector question, open vectors cut on the line, the stepped inlay,
// the tags, and what a failed or cancelled calculation leaves in the manager.
#include "calc/creation/mcCreateProfileToolpath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcGeometryFilter.h"
#include "components/cmMeshModel.h"
#include "geometry/kdContour.h"
#include "geometry/tests/ContourFixtures.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcCompositeToolpath.h"
#include "toolpaths/mcLeadData.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcProfileParameterData.h"
#include "toolpaths/mcProfileToolpath.h"
#include "toolpaths/mcRampingData.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcTabsData.h"
#include "toolpaths/mcToolpathDepths.h"
#include "toolpaths/mcToolpathPosData.h"
#include "toolpaths/mcToolpathTexts.h"
#include "toolpaths/tests/KindMoves.h"
#include "toolpaths/tests/ToolpathJobFake.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace {

using kindmoves::Move;
using kindmoves::Records;

// The default diameter of 6 gives the radius of 3 on which the expected offsets in the tests rest.
// The stepdown of 10 is larger than the fixture's cut depth of 3, so a profile is cut in one pass,
// and the stepover of 2 sets the ring spacing for the stepped inlay.
mcEndMillTool EndMill(double diameter = 6.0)
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = diameter;
    data.m_stepdown = 10.0;
    data.m_stepover = 2.0;
    return mcEndMillTool(data);
}

// The moves with each arc as its header alone (its radius and centre), its feeds skipped.
struct Cut {
    Move move;
    // The radius and centre stay zero for a move that is not an arc.
    double radius = 0.0;
    float cx = 0.0f, cy = 0.0f;
};

// Walks the raw move buffer record by record. Each record starts with its type at byte 0, six
// coordinate floats at 4 and its size at 28. An arc adds its radius at 32, its centre at 48 and
// 52, and the number of its feeds at 80.
std::vector<Cut> Cuts(const mcToolpath& toolpath)
{
    std::vector<Cut> cuts;
    const uint8_t* bytes = toolpath.GetMoves();
    const int32_t length = toolpath.GetMovesLength();
    int32_t at = 0;
    // A null buffer gives an empty list, and a tail too short for a 32 byte record head is not
    // read.
    while (bytes && at + 32 <= length) {
        Cut cut;
        int32_t size = 0;
        std::memcpy(&cut.move.type, bytes + at, 4);
        // Fills the start and end points in one copy, which relies on Move holding its six floats
        // side by side, from sx on, in the buffer's order.
        std::memcpy(&cut.move.sx, bytes + at + 4, 24);
        std::memcpy(&size, bytes + at + 28, 4);
        // A size under the record head cannot be right, and a size of zero would keep the loop on
        // the same record for ever.
        if (size < 32)
            break;
        if (cut.move.type == mrArc) {
            int32_t count = 0;
            std::memcpy(&cut.radius, bytes + at + 32, 8);
            std::memcpy(&cut.cx, bytes + at + 48, 4);
            std::memcpy(&cut.cy, bytes + at + 52, 4);
            std::memcpy(&count, bytes + at + 80, 4);
            // The arc's own size covers its header alone. Its feeds follow as records of 32 bytes,
            // so an arc with 4 feeds moves the walk on by a further 128 bytes.
            size += 32 * count;
        }
        cuts.push_back(cut);
        // The end record is already in the list when the walk stops on it. One of that type at the
        // very start of the buffer does not stop the walk.
        if (cut.move.type == mrEnd && at > 0)
            break;
        at += size;
    }
    return cuts;
}

// The fifth point repeats the first, which closes the outline. With x0 below x1 and y0 below y1 it
// runs anticlockwise.
std::unique_ptr<kdContour> Rectangle(double x0, double y0, double x1, double y1)
{
    return contourtest::Polyline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}});
}

// Holds the settings as members, so a test changes just the fields it is about and calls Create
// again. The selection, the manager's list and the recorded messages carry over from one call to
// the next within a test, and loops must clear what they do not want to keep.
class ProfileCreation : public ::testing::Test {
protected:
    ProfileCreation()
    {
        // The block reaches from -50 to 250 in x and from -50 to 150 in y, around the vectors the
        // tests draw. Z zero is at its surface, so a cut 3 deep ends at z -3, and the tests take
        // an end below -2.9 as cutting at full depth.
        block.SetBlock(true, 300, 200, 18, mcMaterialBlock::XYLowerLeft, {-50, -50}, mcMaterialBlock::ZSurface);
        job.Activate();
        params.m_toolpathName = "Profile 1";
        params.m_cutDepth = 3.0;
        params.m_tolerance = 0.01;
        pos.SetUnits(true);
        pos.SetSafeZGap(5.0);
    }

    // Adds to the selection and does not replace it, so two calls select two vectors.
    kcCadContour* Select(std::unique_ptr<kdContour> contour)
    {
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        // The plain pointer has to be taken before the move, which empties the unique_ptr. From
        // then on the layer owns the contour.
        kcCadContour* raw = object.get();
        job.GetLayerManager()->GetActiveLayer()->AddObject(std::move(object), false);
        job.AddToSelection(raw);
        return raw;
    }

    // Passes the current settings with the given tool, or the 6 mm mill when there is none. The
    // tests do not delete the result: it stands in the manager's list, so a pointer from before
    // RemoveAll or an edit must not be used afterwards.
    mcToolpath* Create(bool interactive, const mcTool* tool = nullptr)
    {
        return mcCreateProfileToolpath({params, tabs, ramping, leads, sequencing, filter, depths}, pos,
                                       tool ? tool : &mill, {.interactive = interactive});
    }

    // Copies the texts in the order the boxes were recorded, so the list outlives a later Clear.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : answers.Boxes())
            texts.push_back(box.text);
        return texts;
    }

    // The order of these members matters. The handler takes the address of the answers and the job
    // that of the manager, so each comes after what it points to and is destroyed before it.
    mcMaterialBlock block;
    testsupport::ScopedUnits units{true};
    // The second hook hands out the fixture's own block, so a test's material is the one set up in
    // the constructor.
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, {}}};
    RecordingMessageHandler answers;
    testsupport::ScopedMessageHandler handler{&answers};
    mcToolpathManager manager;
    toolpathtest::ToolpathJobFake job{&manager};
    mcEndMillTool mill = EndMill();
    mcProfileParameterData params;
    mcTabsData tabs;
    mcRampingData ramping;
    mcLeadData leads;
    mcSequencingData sequencing;
    mcToolpathPosData pos;
    kcGeometryFilter filter;
    mcToolpathDepthData depths;
};

TEST_F(ProfileCreation, AnOutsideSquareHasStraightSidesAndQuarterArcsOfTheToolRadius)
{
    Select(Rectangle(0, 0, 10, 10));
    mcToolpath* toolpath = Create(true);
    ASSERT_NE(toolpath, nullptr) << ::testing::PrintToString(Texts());
    EXPECT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(toolpath->GetString("ToolpathType", "", false), "Profile Outside");
    int arcs = 0, sides = 0;
    // Cuts leaves out the feeds inside an arc, which would otherwise be counted as sides here.
    for (const Cut& cut : Cuts(*toolpath)) {
        const Move& m = cut.move;
        // Keeps only the arcs and feeds that end at the cut depth of 3, dropping moves higher up.
        if (m.ez > -2.9f || (m.type != mrArc && m.type != mrFeed))
            continue;
        if (m.type == mrArc) {
            // Each arc turns a quarter about a corner of the square.
            ++arcs;
            EXPECT_NEAR(cut.radius, 3.0, 1e-4) << m;
            // One expression accepts both corner coordinates: a centre at 0 or at 10 is 5 away
            // from the middle, so the difference is zero for either.
            EXPECT_TRUE(std::fabs(std::fabs(cut.cx - 5.0f) - 5.0f) < 1e-3f &&
                        std::fabs(std::fabs(cut.cy - 5.0f) - 5.0f) < 1e-3f)
                << cut.cx << " " << cut.cy;
            EXPECT_NEAR(std::hypot(m.sx - cut.cx, m.sy - cut.cy), 3.0, 1e-3) << m;
            EXPECT_NEAR(std::hypot(m.ex - cut.cx, m.ey - cut.cy), 3.0, 1e-3) << m;
            // A quarter turn between two sides moves by the radius in both x and y, as from (10,
            // -3) to (13, 0). A half turn would leave one of the two unchanged.
            EXPECT_TRUE(std::fabs(m.sx - m.ex) > 2.9f && std::fabs(m.sy - m.ey) > 2.9f) << m;
        } else if (std::hypot(m.ex - m.sx, m.ey - m.sy) > 1e-3) {
            // A side: along an edge, 3 out from it.
            ++sides;
            const bool alongX = std::fabs(m.sy - m.ey) < 1e-3f, alongY = std::fabs(m.sx - m.ex) < 1e-3f;
            EXPECT_TRUE(alongX || alongY) << m;
            // The coordinate that stays constant along the side tells how far out it lies. For a
            // square from 0 to 10 and a radius of 3 that is -3 or 13.
            const float off = alongX ? m.sy : m.sx;
            EXPECT_TRUE(std::fabs(off + 3.0f) < 1e-3f || std::fabs(off - 13.0f) < 1e-3f) << m;
        }
    }
    EXPECT_EQ(arcs, 4);
    EXPECT_EQ(sides, 4);
}

TEST_F(ProfileCreation, ThePassDepthErrorIsShownForAPassBeyondTheCut)
{
    struct Case {
        double excess;
        bool made;
    };
    // The two cases bracket the allowed excess: a last pass at 3.00005 is accepted for a cut of 3,
    // one at 3.0002 is refused.
    for (const Case& c : {Case{0.0002, false}, Case{0.00005, true}}) {
        // Both cases share the fixture. Without this reset the error of the first would still be
        // counted in the second, and the selection would hold two squares.
        answers.Clear();
        manager.RemoveAll();
        job.ClearSelection();
        Select(Rectangle(0, 0, 10, 10));
        depths = mcToolpathDepthData();
        depths.m_depths.AddDepth(1.5);
        depths.m_depths.AddDepth(3.0 + c.excess);
        // Marks the passes added by hand as usable, so that they are the ones judged against the
        // cut depth.
        depths.m_valid = true;
        // Not interactive: the error shows all the same.
        const bool made = Create(false) != nullptr;
        EXPECT_EQ(made, c.made) << c.excess;
        const std::vector<std::string> texts = Texts();
        // Requires the error exactly once, so a message shown twice would fail the refused case
        // too.
        const bool shown = std::count(texts.begin(), texts.end(),
                                      "ERROR: Invalid pass depth calculated for profile toolpath - please contact "
                                      "Korvane") == 1;
        EXPECT_EQ(shown, !c.made) << c.excess;
        EXPECT_EQ(manager.GetCount(), c.made ? 1 : 0);
    }
}

TEST_F(ProfileCreation, AToleranceNearTheFactoryOneLeavesThePathsUnreduced)
{
    // A line on a closed outline broken into steps of 0.5 that zigzag by 0.001: reduction within
    // 0.01 would merge them into one side.
    std::vector<gePoint2> points;
    // Gives 41 points from x 0 to x 20, with every odd one raised by 0.001. The last has an even
    // index and so lies back on y 0, where the plain sides begin.
    for (int i = 0; i <= 40; ++i)
        points.push_back({i * 0.5, (i % 2) * 0.001});
    points.push_back({20, 10});
    points.push_back({0, 10});
    points.push_back({0, 0});
    auto outline = std::make_unique<kdContour>(0.001);
    outline->MoveToXY(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        outline->LineToXY(points[i].x, points[i].y);
    Select(std::move(outline));
    // Type 2 cuts on the line, so the feeds follow the drawn steps with no offset to change their
    // number.
    params.m_profileType = 2;
    struct Case {
        double tolerance;
        bool reduced;
    };
    // The tolerance is matched to 0.01 within a narrow band and not exactly: 0.01009 still counts
    // as the factory value, while 0.0098 and 0.0102, each 0.0002 away, do not.
    for (const Case& c : {Case{0.01, false}, Case{0.01009, false}, Case{0.0098, true}, Case{0.0102, true}}) {
        params.m_tolerance = c.tolerance;
        manager.RemoveAll();
        mcToolpath* toolpath = Create(false);
        ASSERT_NE(toolpath, nullptr) << c.tolerance;
        int feeds = 0;
        for (const Move& m : Records(toolpath->GetMoves(), toolpath->GetMovesLength()))
            feeds += m.type == mrFeed && m.ez < -2.9f ? 1 : 0;
        // The zigzag alone has 40 steps, while the reduced outline needs about one feed for each
        // of its four sides, so 10 separates the two clearly.
        EXPECT_EQ(feeds < 10, c.reduced) << c.tolerance << " feeds " << feeds;
    }
}

TEST(ProfileRecord, AFreshRecordEditsNoToolpath)
{
    // Made over memory full of ones, as a record inside a larger object may be: its edited
    // toolpath must still be none, or every new toolpath would replace a phantom one.
    alignas(mcProfileParameterData) unsigned char memory[sizeof(mcProfileParameterData)];
    std::memset(memory, 0xff, sizeof(memory));
    // A constructor written for the record runs over these bytes as they are, so a member it
    // forgets keeps its ones and shows up in the check below.
    auto* record = new (memory) mcProfileParameterData();
    EXPECT_TRUE(record->m_objectId.IsNull());
    // The record lives in the local array, so its destructor is called by hand and nothing is
    // deleted.
    record->~mcProfileParameterData();
}

TEST_F(ProfileCreation, OnlyAMixedSelectionRaisesTheOpenVectorQuestion)
{
    // An open line by itself: the toolpath is made without a yes or no question.
    Select(contourtest::Polyline({{0, 0}, {20, 0}}));
    ASSERT_NE(Create(true), nullptr);
    for (const auto& box : answers.Boxes())
        EXPECT_NE(box.flags & MB_YESNO, unsigned{MB_YESNO}) << box.text;

    answers.Clear();
    // The line is still selected, so the square makes the selection mixed. The answer has to be
    // queued before the call that asks for it.
    Select(Rectangle(40, 0, 50, 10));
    answers.QueueAnswer(IDYES);
    ASSERT_NE(Create(true), nullptr);
    ASSERT_FALSE(answers.Boxes().empty());
    EXPECT_EQ(answers.Boxes()[0].flags & MB_YESNO, unsigned{MB_YESNO});
    // No object id is set, so the second toolpath is added beside the first and does not replace
    // it.
    EXPECT_EQ(manager.GetCount(), 2);
}

TEST_F(ProfileCreation, OpenVectorsCutOnTheLineRunBackwardsForCutDirectionZero)
{
    // The creation turns the open line; the toolpath must not turn it back, whether it may move
    // start points or not.
    Select(contourtest::Polyline({{0, 0}, {20, 0}}));
    params.m_profileType = 2;
    for (bool keepStarts : {true, false}) {
        for (int direction : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "keep starts " << keepStarts << " direction " << direction);
            params.m_keepStartPoints = keepStarts;
            params.m_cutDirection = direction;
            manager.RemoveAll();
            mcToolpath* toolpath = Create(false);
            ASSERT_NE(toolpath, nullptr);
            EXPECT_EQ(toolpath->GetString("ToolpathType", "", false), "Profile On");
            const std::vector<Move> moves = Records(toolpath->GetMoves(), toolpath->GetMovesLength());
            auto plunge = std::find_if(moves.begin(), moves.end(), [](const Move& m) { return m.type == mrPlunge; });
            ASSERT_NE(plunge, moves.end());
            // The first plunge goes down where the cut begins: at x 20, the far end of the line as
            // drawn, for direction 0, and at its first point for direction 1.
            EXPECT_NEAR(plunge->ex, direction == 0 ? 20.0f : 0.0f, 1e-4);
        }
    }
}

// Twice the signed area of each closed run of feeds, in order: positive runs anticlockwise.
std::vector<double> RunAreas(const mcToolpath& toolpath)
{
    std::vector<double> areas;
    double area = 0.0;
    bool inRun = false;
    for (const Move& m : Records(toolpath.GetMoves(), toolpath.GetMovesLength())) {
        if (m.type == mrFeed) {
            area += static_cast<double>(m.sx) * m.ey - static_cast<double>(m.ex) * m.sy;
            // Widened to double before multiplying, so the large products that cancel between
            // sides are not rounded as floats.
            inRun = true;
        } else if (inRun && (m.type == mrPlunge || m.type == mrRetract)) {
            // A plunge or a retract closes the run before it. The first plunge closes nothing,
            // since no feed has come yet.
            areas.push_back(area);
            area = 0.0;
            // After a plunge the next run counts as begun at once, so a plunge followed directly
            // by a retract adds an area of zero. The caller passes over such small areas.
            inRun = m.type == mrPlunge;
        }
    }
    return areas;
}

TEST_F(ProfileCreation, ClosedVectorsOnTheLineKeepTheirCutDirectionHoweverDrawn)
{
    // One square drawn anticlockwise, one clockwise, once alone and once beside an open line.
    Select(Rectangle(0, 0, 10, 10));
    // Goes up its left side first, which makes it clockwise, the opposite of what Rectangle draws.
    Select(contourtest::Polyline({{20, 0}, {20, 10}, {30, 10}, {30, 0}, {20, 0}}));
    params.m_profileType = 2;
    // The open line is added in the second round and joins the two squares, which stay selected.
    for (bool withOpenLine : {false, true}) {
        if (withOpenLine)
            Select(contourtest::Polyline({{40, 0}, {60, 0}}));
        for (bool keepStarts : {true, false}) {
            for (int direction : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "open line " << withOpenLine << " keep starts " << keepStarts
                                                << " direction " << direction);
                params.m_keepStartPoints = keepStarts;
                params.m_cutDirection = direction;
                manager.RemoveAll();
                mcToolpath* toolpath = Create(false);
                ASSERT_NE(toolpath, nullptr);
                int squares = 0;
                for (double area : RunAreas(*toolpath)) {
                    // The line lies on y 0, so both of its cross products are zero and its run has
                    // no area.
                    if (std::fabs(area) < 1.0)
                        continue; // the open line
                    ++squares;
                    // CutDirection 0 runs an outer vector clockwise (climb with a clockwise spindle).
                    EXPECT_NEAR(area, direction == 0 ? -200.0 : 200.0, 0.1);
                }
                // Without this count the loop could pass on a toolpath that had lost a square.
                EXPECT_EQ(squares, 2);
            }
        }
    }
}

TEST_F(ProfileCreation, ASteppedMaleInlayWithoutStepWidthIsATwoStageComposite)
{
    Select(Rectangle(0, 0, 30, 30));
    // Mode 2 is the stepped male inlay. With a step depth of 1 in a cut of 3, the stages should
    // end at -1 and -3.
    params.m_profileMode = 2;
    params.m_inlayStepWidth = 0.0;
    params.m_inlayStepDepth = 1.0;
    params.m_cutDepth = 3.0;
    mcToolpath* toolpath = Create(false);
    ASSERT_NE(toolpath, nullptr) << ::testing::PrintToString(Texts());
    auto* composite = dynamic_cast<mcCompositeToolpath*>(toolpath);
    ASSERT_NE(composite, nullptr);
    ASSERT_EQ(composite->GetCount(), 2);
    // The second stage starts where the step ends and runs to the full depth.
    float lowest[2] = {0, 0};
    for (int i = 0; i < 2; ++i)
        for (const Move& m : Records(composite->GetChild(i)->GetMoves(), composite->GetChild(i)->GetMovesLength()))
            lowest[i] = std::min(lowest[i], m.ez);
    EXPECT_NEAR(lowest[0], -1.0f, 1e-4);
    EXPECT_NEAR(lowest[1], -3.0f, 1e-4);
    // The composite itself carries the tag of the editing form, not just its stages.
    EXPECT_EQ(composite->GetString("EditingDialog", "", false), "uiProfileMachineForm");
}

TEST_F(ProfileCreation, AFemaleInlayOffsetsEachBoundaryOnItsOwn)
{
    // Two squares 4 apart: out by 3 they would merge, and back in by 6 the merged outline would
    // keep a bridge across the gap. Each on its own gives one path each.
    Select(Rectangle(0, 0, 10, 10));
    Select(Rectangle(14, 0, 24, 10));
    // Mode 3 is the female inlay.
    params.m_profileMode = 3;
    mcToolpath* toolpath = Create(false);
    ASSERT_NE(toolpath, nullptr) << ::testing::PrintToString(Texts());
    const std::vector<Move> moves = Records(toolpath->GetMoves(), toolpath->GetMovesLength());
    // The cut takes a single pass, so one plunge stands for one path.
    EXPECT_EQ(kindmoves::Count(moves, mrPlunge), 2);
    for (const Move& m : moves) {
        if (m.type == mrFeed && m.ez < -2.9f) {
            // The gap between the squares runs from x 10 to x 14. A bridge left by a merged
            // outline would put the end of a feed inside it.
            EXPECT_TRUE(m.ex < 10.001f || m.ex > 13.999f) << m;
        }
    }
}

TEST_F(ProfileCreation, ASteppedInlayWithAStepWidthCutsRingsAcrossTheStep)
{
    // A step of 4 at a stepover of 2: two rings outward of the inlay's outline in the first stage.
    Select(Rectangle(0, 0, 30, 30));
    params.m_profileMode = 2;
    params.m_inlayStepWidth = 4.0;
    params.m_inlayStepDepth = 1.0;
    mcToolpath* toolpath = Create(false);
    ASSERT_NE(toolpath, nullptr) << ::testing::PrintToString(Texts());
    auto* composite = dynamic_cast<mcCompositeToolpath*>(toolpath);
    ASSERT_NE(composite, nullptr);
    ASSERT_EQ(composite->GetCount(), 2);
    const mcToolpath* first = composite->GetChild(0);
    const std::vector<Move> moves = Records(first->GetMoves(), first->GetMovesLength());
    // Starts far below any real coordinate, so the first feed replaces it. Other moves compare the
    // value with itself and leave it as it is.
    float right = -1e9f;
    for (const Move& m : moves)
        right = std::max(right, m.type == mrFeed ? m.ex : right);
    // The outermost ring lies the whole step beyond the outline (30 + 3 - 0 + 4).
    EXPECT_NEAR(right, 37.0f, 1e-3);
    EXPECT_FALSE(dynamic_cast<const mcProfileToolpath*>(first)->GetProfileData().m_oriented);
}

TEST_F(ProfileCreation, TabMessagesShowEvenWithoutTheInteractiveFlag)
{
    Select(Rectangle(0, 0, 10, 10));
    // Tabs are switched on, but the square has none placed on it.
    params.m_useTabs = true;
    ASSERT_NE(Create(false), nullptr); // the calculation goes on without tabs
    std::vector<std::string> texts = Texts();
    // Comparing the whole list also shows that no other message came up.
    EXPECT_EQ(texts, std::vector<std::string>{mcFormatToolpathText(mcMsgNoTabsOnVectors)});
}

TEST_F(ProfileCreation, SettingsReadBackAsTheyWereTaggedAndThePreviewIsPlaced)
{
    Select(Rectangle(0, 0, 10, 10));
    // The values set here differ from those of the fixture, such as 2.5 for the depth of 3, so the
    // settings read back must come from this toolpath's tags. Type 1 is the inside profile, for
    // which the 10 wide square leaves the 6 mm tool room.
    params.m_profileType = 1;
    params.m_cutDepth = 2.5;
    params.m_allowance = 0.25;
    params.m_squareCorners = true;
    ramping.m_doRamping = true;
    leads.m_doLeadOut = true;
    sequencing.SetSingleOption(3);
    // Called directly because Create sets only the interactive option and this test needs the
    // preview.
    mcToolpath* toolpath = mcCreateProfileToolpath({params, tabs, ramping, leads, sequencing, filter, depths}, pos,
                                                   &mill, {.makePreview = true});
    ASSERT_NE(toolpath, nullptr);
    EXPECT_NE(job.FindToolpathPreview(toolpath->GetId()), nullptr);

    mcProfileParameterData readParams;
    mcTabsData readTabs;
    mcRampingData readRamping;
    mcLeadData readLeads;
    mcSequencingData readSequencing;
    kcGeometryFilter readFilter;
    mcToolpathDepthData readDepths;
    EXPECT_TRUE(ReadProfileToolpathSettings(toolpath, readParams, readTabs, readRamping, readLeads, readSequencing,
                                            readFilter, readDepths));
    EXPECT_EQ(readParams.m_profileType, 1);
    EXPECT_DOUBLE_EQ(readParams.m_cutDepth, 2.5);
    EXPECT_DOUBLE_EQ(readParams.m_allowance, 0.25);
    EXPECT_TRUE(readParams.m_squareCorners);
    EXPECT_TRUE(readRamping.m_doRamping);
    EXPECT_TRUE(readLeads.m_doLeadOut);
    // Compared by text, so the test does not depend on how the record stores the option chosen
    // above.
    EXPECT_EQ(readSequencing.OptionText(), sequencing.OptionText());
}

TEST_F(ProfileCreation, AProjectedProfileFollowsTheReliefAndKeepsItsSettings)
{
    Select(Rectangle(10, 10, 20, 20));
    mcToolpath* toolpath = Create(false);
    ASSERT_NE(toolpath, nullptr);
    // A relief 2 below the surface over the whole job.
    cmMeshModel relief(300, 200, 300.0, 200.0);
    relief.SetOrigin(-50, -50, 0);
    relief.Reset(-2.0f);
    // A missing toolpath or a missing relief gives no result.
    EXPECT_EQ(ProjectToolpathOntoRelief(nullptr, &relief, 0.01, nullptr), nullptr);
    EXPECT_EQ(ProjectToolpathOntoRelief(toolpath, nullptr, 0.01, nullptr), nullptr);
    // Set on the source first, so that finding it clear on the projected toolpath below means
    // something.
    toolpath->SetContourFlag(true);
    std::unique_ptr<mcToolpath> projected = ProjectToolpathOntoRelief(toolpath, &relief, 0.01, nullptr);
    ASSERT_NE(projected, nullptr);
    EXPECT_FALSE(projected->GetContourFlag()) << "the projected moves leave the vectors' contours";
    EXPECT_EQ(projected->GetString("EditingDialog", "", false), "uiProfileMachineForm");
    EXPECT_EQ(projected->GetString("ToolpathType", "", false), "Profile Outside");
    int feeds = 0;
    for (const Move& m : Records(projected->GetMoves(), projected->GetMovesLength())) {
        if (m.type != mrFeed)
            continue;
        ++feeds;
        // The feeds lie on the relief itself. The original cut depth of 3 is not added, which
        // would have given -5.
        EXPECT_NEAR(m.ez, -2.0f, 1e-3) << m;
    }
    // Guards against a toolpath without feeds, for which the loop would check nothing.
    EXPECT_GT(feeds, 0);
}

TEST_F(ProfileCreation, TheTagsComeInTheirOrder)
{
    Select(Rectangle(0, 0, 10, 10));
    mcToolpath* toolpath = Create(false);
    ASSERT_NE(toolpath, nullptr);
    const utParameterList& list = toolpath->GetParameters();
    // Gives the place of the first parameter with that name, or -1 when there is none.
    auto at = [&list](const std::string& key) {
        for (size_t i = 0; i < list.GetCount(); ++i)
            if (list.GetAt(i)->GetName() == key)
                return static_cast<int>(i);
        return -1;
    };
    const std::vector<std::string> order = {"_ppdVersion",   "_mcrdVersion", "_mcldVersion",         "_mcsdVersion",
                                            "EditingDialog", "ToolpathType", "_2dToolpathTolerance", "tabsVersion",
                                            "_kcgfVersion",  "_mctddVersion"};
    // Checks neighbours in pairs, so other tags may stand between them. A missing last key is
    // caught too: its -1 cannot be greater than the place of the one before it.
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        ASSERT_GE(at(order[i]), 0) << order[i];
        EXPECT_LT(at(order[i]), at(order[i + 1])) << order[i] << " before " << order[i + 1];
    }
    EXPECT_EQ(toolpath->GetString("EditingDialog", "", false), "uiProfileMachineForm");
}

TEST_F(ProfileCreation, BadInputGivesItsMessageAndLeavesTheManagersList)
{
    // Nothing selected.
    EXPECT_EQ(Create(true), nullptr);
    // Stops the test here if there is no box, since the next line reads the first one.
    ASSERT_EQ(answers.Boxes().size(), 1u);
    EXPECT_EQ(answers.Boxes()[0].text, mcFormatToolpathText(mcMsgNothingSelected));

    // A cut below the material, cancelled: the list stays as it was.
    Select(Rectangle(0, 0, 10, 10));
    // Puts one toolpath in the list, so the count of 1 after the cancelled call shows that nothing
    // was added or removed.
    ASSERT_NE(Create(false), nullptr);
    answers.Clear();
    // The block is 18 thick, so a cut of 20 goes through it and raises the material question,
    // which the queued answer cancels.
    params.m_cutDepth = 20.0;
    answers.QueueAnswer(IDCANCEL);
    EXPECT_EQ(Create(true), nullptr);
    ASSERT_EQ(answers.Boxes().size(), 1u);
    EXPECT_EQ(answers.Boxes()[0].flags, mcMaterialQuestionFlags);
    EXPECT_EQ(manager.GetCount(), 1);

    // A male inlay whose inward offset leaves nothing: 690.
    answers.Clear();
    job.ClearSelection();
    // Going in by the radius of 3 from both sides needs more than 6, and this square is only 4
    // wide.
    Select(Rectangle(0, 0, 4, 4));
    // Back within the material, or the question about the cut depth would come up again.
    params.m_cutDepth = 3.0;
    params.m_profileMode = 1;
    EXPECT_EQ(Create(true), nullptr);
    std::vector<std::string> texts = Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), mcFormatToolpathText(mcMsgInlayOffsetFailed)), texts.end());

    // Beside a square the tool fits, the small one is lost: 723, and the inlay stands.
    answers.Clear();
    // The small square stays selected. This one is 20 wide and keeps 14 after the inward offset.
    Select(Rectangle(20, 0, 40, 20));
    EXPECT_NE(Create(true), nullptr);
    texts = Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), mcFormatToolpathText(mcMsgPartsLost)), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), mcFormatToolpathText(mcMsgInlayOffsetFailed)), texts.end());
}

TEST_F(ProfileCreation, AnEditThatYieldsNothingKeepsTheToolpathAndSaysSo)
{
    Select(Rectangle(0, 0, 10, 10));
    mcToolpath* first = Create(false);
    ASSERT_NE(first, nullptr);
    // The id is copied because the edit below replaces the toolpath, after which first must not be
    // used.
    const GUID id = first->GetId();
    // A successful edit takes the edited toolpath's place and id.
    Select(Rectangle(30, 0, 40, 10));
    // Names the toolpath to replace. It stays set for the rest of the test, so the failing calls
    // below are edits of the same toolpath.
    params.m_objectId = id;
    mcToolpath* edited = Create(false);
    ASSERT_NE(edited, nullptr);
    ASSERT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(manager.GetToolpath(0), edited);
    EXPECT_EQ(edited->GetId(), id);

    // An inside profile of the squares with a 12 mm tool leaves nothing.
    mcEndMillTool big = EndMill(12.0);
    params.m_profileType = 1;
    EXPECT_EQ(Create(false, &big), nullptr);
    ASSERT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(manager.GetToolpath(0)->GetId(), id);
    // Without the interactive flag the failure is told by the null result alone.
    EXPECT_TRUE(answers.Boxes().empty());

    // Interactively too the working toolpath stays; only the failure is shown.
    EXPECT_EQ(Create(true, &big), nullptr);
    ASSERT_EQ(manager.GetCount(), 1);
    // Compares the pointer as well as the count: the very same toolpath must remain, not one made
    // anew under its id.
    EXPECT_EQ(manager.GetToolpath(0), edited);
    std::vector<std::string> texts = Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), mcFormatToolpathText(mcMsgNoToolpath)), texts.end());
}

} // namespace
