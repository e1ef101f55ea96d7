#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "foundation/params/utParameterObject.h"
#include "geometry/kdContour.h"
#include "geometry/kdSpan.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcRampingData.h"

namespace {

double Tan(double degrees) { return std::tan(degrees * std::numbers::pi / 180.0); }

// A closed square of the given side, from the origin, at a fine tolerance.
std::unique_ptr<kdContour> Square(double side)
{
    auto contour = std::make_unique<kdContour>(0.001);
    contour->AddLine2D({0, 0}, {side, 0});
    contour->AddLine2D({side, 0}, {side, side});
    contour->AddLine2D({side, side}, {0, side});
    contour->AddLine2D({0, side}, {0, 0});
    return contour;
}

std::unique_ptr<kdContour> OpenLine(double length)
{
    auto contour = std::make_unique<kdContour>(0.001);
    contour->AddLine2D({0, 0}, {length, 0});
    return contour;
}

mcRampingData Ramping(int32_t type, int32_t constraint)
{
    mcRampingData ramping;
    ramping.m_doRamping = true;
    ramping.m_rampingType = type;
    ramping.m_rampingConstraint = constraint;
    return ramping;
}

} // namespace

TEST(RampingData, ZigzagByAngleSplitsASteepDescentIntoCycles)
{
    testsupport::ScopedUnits units(true);
    const auto square = Square(100.0);
    struct Case {
        double maxDistance;
        double leg;
        int32_t cycles;
    } cases[] = {
        {0.0, 0.5 * 5.0 / Tan(20.0), 1}, // no maximum: one cycle
        {100.0, 0.5 * 5.0 / Tan(20.0), 1},
        // 2 * tan 20 * 2 = 1.456 per cycle: 3 whole cycles and a remainder of 0.632 > 0.1456.
        {2.0, 2.0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxDistance);
        mcRampingData ramping = Ramping(mcRampingData::Zigzag, mcRampingData::ByAngle);
        ramping.m_rampingAngleMaxDistance = c.maxDistance;
        mcRampingData::Ramp ramp;
        ASSERT_TRUE(ramping.ComputeRamp(*square, 5.0, 0.0, true, ramp));
        EXPECT_TRUE(ramp.zigzag);
        EXPECT_NEAR(ramp.rampLength, c.leg, 1e-9);
        EXPECT_EQ(ramp.cycles, c.cycles);
        EXPECT_FALSE(ramp.onLeadIn);
    }
    EXPECT_NEAR(0.5 * 5.0 / Tan(20.0), 6.87, 0.005);
}

TEST(RampingData, NoRampForShortContoursTinyStepsOrRampingOff)
{
    struct Case {
        bool metric;
        double side; // an open line of this length
        double step;
        bool doRamping;
        bool expected;
    } cases[] = {
        {true, 0.5, 5.0, true, false},    // below 1 mm
        {true, 10.0, 0.005, true, false}, // step below 0.01 mm
        {true, 10.0, 0.01, true, true},     {true, 10.0, 5.0, false, false},
        {false, 0.03, 0.2, true, false},    // below 1 mm in inches
        {false, 0.05, 0.0003, true, false}, // below 0.01 mm in inches
        {false, 0.05, 0.2, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        SCOPED_TRACE(c.step);
        testsupport::ScopedUnits units(c.metric);
        mcRampingData ramping = Ramping(mcRampingData::Zigzag, mcRampingData::ByDistance);
        ramping.m_doRamping = c.doRamping;
        mcRampingData::Ramp ramp;
        ramp.cycles = 7;
        EXPECT_EQ(ramping.ComputeRamp(*OpenLine(c.side), c.step, 0.0, true, ramp), c.expected);
        if (!c.expected) {
            EXPECT_EQ(ramp.cycles, 0);
            EXPECT_EQ(ramp.rampLength, 0.0);
        }
    }
}

TEST(RampingData, OneWayOnOpenContoursBecomesZigzagUnlessAllowed)
{
    testsupport::ScopedUnits units(true);
    mcRampingData ramping = Ramping(mcRampingData::OneWay, mcRampingData::ByDistance);
    ramping.m_rampingDistance = 30.0;
    mcRampingData::Ramp ramp;

    ASSERT_TRUE(ramping.ComputeRamp(*Square(100.0), 3.0, 0.0, false, ramp));
    EXPECT_FALSE(ramp.zigzag);
    EXPECT_EQ(ramp.cycles, 0);
    EXPECT_EQ(ramp.rampLength, 30.0);

    ASSERT_TRUE(ramping.ComputeRamp(*OpenLine(100.0), 3.0, 0.0, false, ramp));
    EXPECT_TRUE(ramp.zigzag);
    EXPECT_EQ(ramp.cycles, 1);
    EXPECT_EQ(ramp.rampLength, 30.0);

    ASSERT_TRUE(ramping.ComputeRamp(*OpenLine(100.0), 3.0, 0.0, true, ramp));
    EXPECT_FALSE(ramp.zigzag);

    // A closed contour led in by a lead-in span counts as open.
    auto ledIn = std::make_unique<kdContour>(0.001);
    ledIn->AddLine2D({-5, 0}, {0, 0}, kdSpan::TypeLeadInLine);
    ledIn->AddLine2D({0, 0}, {50, 0});
    ledIn->AddLine2D({50, 0}, {-5, 0});
    ASSERT_TRUE(ramping.ComputeRamp(*ledIn, 3.0, 0.0, false, ramp));
    EXPECT_TRUE(ramp.zigzag);

    // Longer than the contour: clamped to it.
    ramping.m_rampingDistance = 500.0;
    ASSERT_TRUE(ramping.ComputeRamp(*Square(10.0), 3.0, 0.0, true, ramp));
    EXPECT_NEAR(ramp.rampLength, 40.0, 1e-9);
    // A distance of 0 ramps along the whole contour.
    ramping.m_rampingDistance = 0.0;
    EXPECT_TRUE(ramping.IsWholeContourRamp());
    ASSERT_TRUE(ramping.ComputeRamp(*Square(10.0), 3.0, 0.0, true, ramp));
    EXPECT_NEAR(ramp.rampLength, 40.0, 1e-9);

    // One way by angle: the whole step on one slope.
    mcRampingData byAngle = Ramping(mcRampingData::OneWay, mcRampingData::ByAngle);
    ASSERT_TRUE(byAngle.ComputeRamp(*Square(100.0), 2.0, 0.0, true, ramp));
    EXPECT_NEAR(ramp.rampLength, 2.0 / Tan(20.0), 1e-9);
    EXPECT_FALSE(byAngle.IsWholeContourRamp());
    EXPECT_TRUE(Ramping(mcRampingData::Spiral, mcRampingData::ByAngle).IsWholeContourRamp());
}

TEST(RampingData, RampOnLeadInUsesTheLeadIn)
{
    testsupport::ScopedUnits units(true);
    auto contour = std::make_unique<kdContour>(0.001);
    contour->AddLine2D({-20, 0}, {0, 0}, kdSpan::TypeLeadInLine);
    contour->AddLine2D({0, 0}, {10, 0});
    mcRampingData::Ramp ramp;

    mcRampingData zigzag = Ramping(mcRampingData::Zigzag, mcRampingData::ByDistance);
    zigzag.m_rampOnLeadIn = true;
    ASSERT_TRUE(zigzag.ComputeRamp(*contour, 3.0, 0.0, true, ramp));
    EXPECT_NEAR(ramp.rampLength, 19.0, 1e-9);
    EXPECT_TRUE(ramp.zigzag);
    EXPECT_EQ(ramp.cycles, 1);
    EXPECT_FALSE(ramp.onLeadIn);

    // Any other type runs one way along the whole lead-in, unclamped by the contour's length.
    mcRampingData oneWay = Ramping(mcRampingData::OneWay, mcRampingData::ByDistance);
    oneWay.m_rampOnLeadIn = true;
    ASSERT_TRUE(oneWay.ComputeRamp(*contour, 3.0, 0.0, true, ramp));
    EXPECT_NEAR(ramp.rampLength, 20.0, 1e-9);
    EXPECT_FALSE(ramp.zigzag);
    EXPECT_TRUE(ramp.onLeadIn);

    // Without a lead-in span the ramp is sized as usual.
    ASSERT_TRUE(oneWay.ComputeRamp(*OpenLine(50.0), 3.0, 0.0, true, ramp));
    EXPECT_FALSE(ramp.onLeadIn);
    EXPECT_EQ(ramp.rampLength, 50.0);
}

TEST(RampingData, OutOfRangeAngleBecomes45InTheRecord)
{
    testsupport::ScopedUnits units(true);
    for (double angle : {95.0, -1.0}) {
        mcRampingData ramping = Ramping(mcRampingData::Zigzag, mcRampingData::ByAngle);
        ramping.m_rampingAngle = angle;
        ramping.m_rampingAngleMaxDistance = 0.0;
        mcRampingData::Ramp ramp;
        ASSERT_TRUE(ramping.ComputeRamp(*Square(100.0), 4.0, 0.0, true, ramp));
        EXPECT_EQ(ramping.m_rampingAngle, 45.0);
        EXPECT_NEAR(ramp.rampLength, 2.0, 1e-9);
        utParameterObject list;
        ramping.Write(&list);
        EXPECT_EQ(list.GetDouble("_mcrdRampingAngle", 0, false), 45.0);
    }
}

TEST(RampingData, ListAndProfileStoresRoundTripAndConvert)
{
    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units(false);
    mcRampingData written = Ramping(mcRampingData::Spiral, mcRampingData::ByAngle);
    written.m_rampingDistance = 2.0;
    written.m_rampingAngle = 12.5;
    written.m_rampingAngleMaxDistance = 0.5;
    written.m_rampOnLeadIn = true;
    utParameterObject list;
    EXPECT_FALSE(written.Write(nullptr));
    ASSERT_TRUE(written.Write(&list));
    std::vector<std::string> names;
    for (size_t i = 0; i < list.GetParameters().GetCount(); ++i)
        names.emplace_back(list.GetParameters().GetAt(i)->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"_mcrdVersion", "_mcrdInMM", "_mcrdDoRamping", "_mcrdRampingType",
                                               "_mcrdRampingConstraint", "_mcrdRampingDistance", "_mcrdRampingAngle",
                                               "_mcrdRampingAngleMaxDistance", "_mcrdRampOnLeadIn"}));
    written.WriteToProfile("ProfileForm");

    testsupport::ScopedUnits mm(true);
    for (int store = 0; store < 2; ++store) {
        SCOPED_TRACE(store);
        mcRampingData read;
        if (store == 0)
            ASSERT_TRUE(read.Read(&list));
        else
            read.ReadFromProfile("ProfileForm");
        EXPECT_TRUE(read.m_doRamping);
        EXPECT_EQ(read.m_rampingType, mcRampingData::Spiral);
        EXPECT_EQ(read.m_rampingConstraint, mcRampingData::ByAngle);
        EXPECT_NEAR(read.m_rampingDistance, 50.8, 1e-9);
        EXPECT_NEAR(read.m_rampingAngleMaxDistance, 12.7, 1e-9);
        EXPECT_EQ(read.m_rampingAngle, 12.5); // an angle is no length
        EXPECT_TRUE(read.m_rampOnLeadIn);
        EXPECT_FALSE(read.m_newerVersion);
    }

    // Without a version the record is left alone; a newer one is read and marked.
    utParameterObject empty;
    mcRampingData untouched;
    EXPECT_FALSE(mcRampingData::IsPresent(&empty));
    EXPECT_FALSE(mcRampingData::IsPresent(nullptr));
    EXPECT_FALSE(untouched.Read(&empty));
    EXPECT_FALSE(untouched.Read(nullptr));
    EXPECT_EQ(empty.GetParameters().GetCount(), 0u);
    EXPECT_EQ(untouched.m_rampingDistance, 100.0);
    utParameterObject newer;
    newer.SetInt("_mcrdVersion", 2);
    ASSERT_TRUE(untouched.Read(&newer));
    EXPECT_TRUE(untouched.m_newerVersion);
    EXPECT_TRUE(newer.HasParameter("_mcrdRampOnLeadIn", utParameter::Bool));

    // Assignment carries the settings but not the newer-version mark.
    mcRampingData copy;
    copy = written;
    copy = untouched;
    EXPECT_FALSE(copy.m_newerVersion);
    EXPECT_EQ(copy.m_rampingDistance, 100.0);
}

namespace {

struct RampMove {
    float sx, sy, sz, ex, ey, ez;
};

// The ramp written from a cursor at (0, 0, z0), as its moves; every one must be a plunge.
std::vector<RampMove> RampMoves(const kdContour& piece, double z0, double z1, double length, int32_t cycles,
                                mcMoveWriteCursor& cursor)
{
    cursor = {0.0f, 0.0f, static_cast<float>(z0), 0.0f};
    mcMoveWriteCursor sizing = cursor;
    const int32_t size = mcRampingData::WriteZigzagRamp(piece, z0, z1, length, cycles, sizing, nullptr, 0);
    std::vector<uint8_t> buffer(static_cast<size_t>(size));
    EXPECT_EQ(mcRampingData::WriteZigzagRamp(piece, z0, z1, length, cycles, cursor, buffer.data(), 0), size);
    std::vector<RampMove> moves;
    for (int32_t offset = 0; offset < size; offset += 32) {
        const uint8_t* record = buffer.data() + offset;
        EXPECT_EQ(GetRecordType(record), mrPlunge);
        const mcMovePoint4 start = GetRecordStart(record);
        const mcMovePoint4 end = GetRecordEnd(record);
        moves.push_back({start.x, start.y, start.z, end.x, end.y, end.z});
    }
    return moves;
}

} // namespace

TEST(RampingData, ZigzagRampDescendsLegByLegAlongThePiece)
{
    testsupport::ScopedUnits units(true);
    auto piece = std::make_unique<kdContour>(0.001);
    piece->AddLine(gePoint3(0, 0, -4), gePoint3(2, 0, -4), kdSpan::TypeLine);
    piece->AddLine(gePoint3(2, 0, -4), gePoint3(6, 0, -4), kdSpan::TypeLine);
    mcMoveWriteCursor cursor;
    // Two cycles from 0 to -4: each leg descends 1 over its first 2 units of travel.
    const std::vector<RampMove> moves = RampMoves(*piece, 0.0, -4.0, 2.0, 2, cursor);
    const float expected[][3] = {{2, 0, -1}, {6, 0, -1}, {2, 0, -2}, {0, 0, -2},
                                 {2, 0, -3}, {6, 0, -3}, {2, 0, -4}, {0, 0, -4}};
    ASSERT_EQ(moves.size(), std::size(expected));
    float x = 0, y = 0, z = 0;
    for (size_t i = 0; i < moves.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(moves[i].sx, x);
        EXPECT_EQ(moves[i].sy, y);
        EXPECT_EQ(moves[i].sz, z);
        EXPECT_FLOAT_EQ(moves[i].ex, expected[i][0]);
        EXPECT_FLOAT_EQ(moves[i].ey, expected[i][1]);
        EXPECT_FLOAT_EQ(moves[i].ez, expected[i][2]);
        x = moves[i].ex;
        y = moves[i].ey;
        z = moves[i].ez;
    }
    EXPECT_EQ(cursor.x, 0.0f);
    EXPECT_EQ(cursor.z, -4.0f);

    // The piece's Z is a floor that a ramp aimed lower stops on.
    auto floor = std::make_unique<kdContour>(0.001);
    floor->AddLine(gePoint3(0, 0, -1), gePoint3(4, 0, -1), kdSpan::TypeLine);
    const std::vector<RampMove> floored = RampMoves(*floor, 0.0, -4.0, 4.0, 1, cursor);
    ASSERT_EQ(floored.size(), 2u);
    EXPECT_FLOAT_EQ(floored[0].ez, -1.0f);
    EXPECT_FLOAT_EQ(floored[1].ez, -1.0f);
    EXPECT_TRUE(RampMoves(*floor, 0.0, -4.0, 4.0, 0, cursor).empty());
    // A point within the link tolerance of the tool is no move: out to (4, 0), back to the start.
    auto hook = std::make_unique<kdContour>(0.001);
    hook->AddLine(gePoint3(0, 0, 0), gePoint3(4, 0, 0), kdSpan::TypeLine);
    hook->AddLine(gePoint3(4, 0, 0), gePoint3(4, 0.0001, 0), kdSpan::TypeLine);
    const std::vector<RampMove> level = RampMoves(*hook, 0.0, 0.0, 4.0, 1, cursor);
    ASSERT_EQ(level.size(), 2u);
    EXPECT_EQ(level[0].ex, 4.0f);
    EXPECT_EQ(level[1].ex, 0.0f);
}

TEST(RampingData, ComputedRampByAngleBecomesLegsOfEqualDescent)
{
    testsupport::ScopedUnits units(true);
    mcRampingData ramping = Ramping(mcRampingData::Zigzag, mcRampingData::ByAngle);
    ramping.m_rampingAngleMaxDistance = 2.0;
    mcRampingData::Ramp ramp;
    ASSERT_TRUE(ramping.ComputeRamp(*Square(100.0), 5.0, 0.0, true, ramp));
    auto piece = std::make_unique<kdContour>(0.001);
    piece->AddLine(gePoint3(0, 0, -5), gePoint3(2, 0, -5), kdSpan::TypeLine);
    mcMoveWriteCursor cursor;
    const std::vector<RampMove> moves = RampMoves(*piece, 0.0, -5.0, ramp.rampLength, ramp.cycles, cursor);
    ASSERT_EQ(moves.size(), 8u);
    for (size_t i = 0; i < moves.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(moves[i].sz - moves[i].ez, 0.625, 1e-6);
        EXPECT_NEAR(std::abs(moves[i].ex - moves[i].sx), 2.0, 1e-6);
    }
    EXPECT_FLOAT_EQ(cursor.z, -5.0f);
}
