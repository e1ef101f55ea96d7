/*
 * Checks a group of contours that either owns its members or only lends them, a choice fixed when
 * the group is constructed. Contours come from polyline helpers or hand-written archive records,
 * go through the group's operations, and are then compared by id, pointer identity or vertices.
 * Ownership runs through the tests: owning groups take and return unique_ptrs, while lending ones
 * take raw pointers whose owners must outlive the group. Duplicate removal is also compared with a
 * slower reference search written out below, over a large generated set of shapes.
 */
#include "geometry/kdContourGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geometry/kdContour.h"
#include "geometry/tests/ContourFixtures.h"
#include "testsupport/RecordBytes.h"

using namespace contourtest;

namespace {

// A contour that reports its own deletion, to tell discarding that deletes from unlinking.
class Probe : public kdContour {
public:
    // Clears the flag on construction, so one bool can serve several probes in turn. A true value
    // then refers to the latest probe, provided the earlier ones are already gone.
    explicit Probe(bool* deleted) : kdContour(0.001), m_deleted(deleted) { *deleted = false; }
    ~Probe() override { *m_deleted = true; }

private:
    // Not owned. The destructor writes through it, so the bool has to outlive the probe; the tests
    // declare it first for that reason.
    bool* m_deleted;
};

// Builds a probe from straight spans that all carry the given type. A single point gives a contour
// that has a start but no span, which a group still stores, unlike an empty one.
std::unique_ptr<Probe> ProbeThrough(bool* deleted, std::initializer_list<gePoint3> points, int32_t type = 1)
{
    auto probe = std::make_unique<Probe>(deleted);
    for (const gePoint3& p : points) {
        // Only the first point finds the contour empty. MoveTo ends that state, so every later
        // point adds a line.
        if (probe->IsEmpty())
            probe->MoveTo(p);
        else
            probe->LineToWithType(p, type);
    }
    return probe;
}

// The square (0,0)-(1,1) at height 1, id 1: what every clean-up below keeps.
std::unique_ptr<kdContour> Keeper()
{
    // Height 1 matters to the flat-span case: its limit of 0.5 lies between this square and the
    // probe's loop at height 0.
    auto square = Polyline3D({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}, true);
    square->SetId(1);
    return square;
}

// Lists ids in list order, so one comparison checks which contours remain and how they are
// ordered.
std::vector<int32_t> Ids(const kdContourGroup& group)
{
    std::vector<int32_t> ids;
    for (const kdContour* contour : group.GetContourList())
        ids.push_back(contour->GetId());
    return ids;
}

// Passes ownership straight through, so a contour can be numbered inside the call that adds it.
std::unique_ptr<kdContour> WithId(std::unique_ptr<kdContour> contour, int32_t id)
{
    contour->SetId(id);
    return contour;
}

std::vector<uint8_t> Store(kdContourGroup& group) { return testsupport::StoredRecord(group); }

} // namespace

// Every clean-up removes the contour it is meant for and keeps the square. An owning group
// deletes what it removes; a group that lends its contours only unlinks them and the owner keeps
// them alive.
TEST(kdContourGroup, CleanUpsDeleteOnlyWhatTheGroupOwns)
{
    // Each case builds its probe afresh through a function because it runs twice, once per kind of
    // ownership, and the owning run destroys the probe.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Probe>(bool*)> make;
        std::function<int(kdContourGroup&)> clean; // the count the clean-up reports, or -1
        int reported;
    };
    const Case cases[] = {
        {"degenerate",
         [](bool* d) {
             // The only span is 0.0001 long, a tenth of the probe's tolerance of 0.001.
             return ProbeThrough(d, {{5, 5, 0}, {5.0001, 5, 0}});
         },
         [](kdContourGroup& g) { return g.RemoveDegenerateContours(); }, 1},
        {"open",
         [](bool* d) {
             return ProbeThrough(d, {{5, 5, 1}, {6, 5, 1}, {6, 6, 1}});
         },
         [](kdContourGroup& g) { return g.RemoveOpenAndZeroAreaContours(); }, 1},
        {"zero area",
         [](bool* d) {
             // Runs out to (6,5) and back to its start. It is therefore closed, and only its lack
             // of area can get it removed.
             return ProbeThrough(d, {{5, 5, 1}, {6, 5, 1}, {5, 5, 1}});
         },
         [](kdContourGroup& g) { return g.RemoveOpenAndZeroAreaContours(); }, 1},
        {"point",
         [](bool* d) {
             return ProbeThrough(d, {{5, 5, 0}});
         },
         [](kdContourGroup& g) { return g.RemovePointContours(); }, 1},
        {"duplicate",
         [](bool* d) {
             // Same corners as the kept square, closed by repeating the first point. It is added
             // second, and without the depth rule the later of two equal contours is the one to
             // go.
             return ProbeThrough(d, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1}});
         },
         [](kdContourGroup& g) { return g.RemoveDuplicateContours(0.01, false); }, 1},
        {"connectors only",
         [](bool* d) {
             // Every span is a connector, so tidying leaves nothing of the contour and the group
             // has to drop it.
             return ProbeThrough(d, {{5, 5, 1}, {6, 5, 1}, {6, 6, 1}}, kdSpan::TypeConnectorOut);
         },
         [](kdContourGroup& g) {
             g.TidyConnectors(0.1);
             return -1;
         },
         -1},
        {"flat loop",
         [](bool* d) {
             return ProbeThrough(d, {{5, 5, 0}, {6, 5, 0}, {6, 6, 0}, {5, 5, 0}});
         },
         [](kdContourGroup& g) {
             EXPECT_TRUE(g.StripFlatSpans(0.5));
             return -1;
         },
         -1},
    };
    for (const Case& c : cases) {
        for (bool owning : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (owning ? ", owning" : ", lending"));
            // Declared before the probe and the group, and so destroyed after both. In the lending
            // run the probe dies at the end of the loop body and still writes to this flag.
            bool deleted = false;
            std::unique_ptr<Probe> probe = c.make(&deleted);
            std::unique_ptr<kdContour> keeper = Keeper();
            // The addresses are taken before any move, since the unique_ptrs are null once an
            // owning group has accepted them.
            kdContour* keeperAt = keeper.get();
            Probe* probeAt = probe.get();
            kdContourGroup group(owning);
            if (owning) {
                ASSERT_TRUE(group.AddContour(std::move(keeper)));
                ASSERT_TRUE(group.AddContour(std::move(probe)));
            } else {
                ASSERT_TRUE(group.AddContour(keeperAt));
                ASSERT_TRUE(group.AddContour(probeAt));
            }
            ASSERT_EQ(group.GetCount(), 2);
            EXPECT_EQ(c.clean(group), c.reported);
            ASSERT_EQ(group.GetCount(), 1);
            EXPECT_EQ(group.FirstContour(), keeperAt);
            // In the owning run the removal has already destroyed the probe. In the lending run
            // the local unique_ptr still holds it here, so the flag must be false.
            EXPECT_EQ(deleted, owning);
        }
    }
}

TEST(kdContourGroup, AddingTakesTheFormThatFitsTheOwnershipAndNeverStoresAnEmptyContour)
{
    // Owning: the unique_ptr form; an empty contour is deleted, the call succeeds.
    kdContourGroup owning(true);
    bool deleted = false;
    auto empty = std::make_unique<Probe>(&deleted);
    EXPECT_TRUE(owning.AddContour(std::move(empty)));
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(owning.IsEmpty());
    auto square = UnitSquare();
    // The refusal leaves the square with its unique_ptr, which the next call can then hand over.
    EXPECT_FALSE(owning.AddContour(square.get())); // a lent contour is refused
    EXPECT_TRUE(owning.AddContour(std::move(square)));
    EXPECT_FALSE(square);
    // A null pointer counts as success but adds nothing, as the two-entry id list below confirms.
    EXPECT_TRUE(owning.AddContour(std::unique_ptr<kdContour>()));
    EXPECT_TRUE(owning.AddContourAtHead(WithId(OpenL(), 9)));
    // 9 was added last but at the head, and -1 is the id of the square, which was never given one.
    EXPECT_EQ(Ids(owning), (std::vector<int32_t>{9, -1}));

    // Lending: the plain form; an empty contour is left with its owner, unlinked.
    kdContourGroup lending(false);
    // Constructing this probe resets the flag that the first one left true, so the check two lines
    // down starts from false.
    auto emptyLent = std::make_unique<Probe>(&deleted);
    EXPECT_TRUE(lending.AddContour(emptyLent.get()));
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(lending.IsEmpty());
    auto lent = UnitSquare();
    auto refused = OpenL();
    // On refusal the pointer must not be moved from, so the call has to take it by reference and
    // empty it only once it accepts. The contour is lent through its raw pointer a few lines
    // below.
    EXPECT_FALSE(lending.AddContour(std::move(refused)));
    EXPECT_TRUE(refused); // still the caller's
    EXPECT_TRUE(lending.AddContour(lent.get()));
    EXPECT_TRUE(lending.AddContourAtHead(refused.get()));
    EXPECT_TRUE(lending.AddContour(nullptr));
    EXPECT_EQ(lending.FirstContour(), refused.get());
    EXPECT_EQ(lending.LastContour(), lent.get());
    // A null result here does not mean an empty group: a lending group cannot give away ownership,
    // and this call leaves both contours listed.
    EXPECT_FALSE(lending.RemoveFirstContour()); // nothing to hand over: the caller owns them
    EXPECT_EQ(lending.GetCount(), 2);
    // Unlike the call above, this one does unlink everything. The returned vector is empty because
    // there is no ownership to pass on.
    EXPECT_TRUE(lending.RemoveAll().empty());
    EXPECT_TRUE(lending.IsEmpty());
    EXPECT_EQ(lent->GetSpanCount(), 4); // still alive

    kdContourGroup none(true);
    EXPECT_EQ(none.FirstContour(), nullptr);
    EXPECT_EQ(none.LastContour(), nullptr);
}

TEST(kdContourGroup, RemovingHandsOverOrUnlinks)
{
    // Ids run through 1,2,3,4, then 2,3,4 after the first is taken, 2,4 after the detach and 4
    // after the removal at the head.
    kdContourGroup group(true);
    for (int32_t id = 1; id <= 4; ++id)
        group.AddContour(WithId(UnitSquare(), id));
    std::unique_ptr<kdContour> first = group.RemoveFirstContour();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetId(), 1);
    // Taken after the first contour has gone, so the head is id 2 and the position after it is id
    // 3.
    auto second = std::next(group.HeadPosition());
    std::unique_ptr<kdContour> detached = group.DetachAt(second);
    ASSERT_TRUE(detached);
    EXPECT_EQ(detached->GetId(), 3);
    EXPECT_EQ(Ids(group), (std::vector<int32_t>{2, 4}));
    // Removal returns the position that follows, so a loop can go on from there without touching
    // the one it removed.
    auto after = group.RemoveAt(group.HeadPosition());
    ASSERT_NE(after, group.NoPosition());
    EXPECT_EQ((*after)->GetId(), 4);
    // NoPosition is accepted and returned unchanged, so removing at the end of the list does
    // nothing.
    EXPECT_EQ(group.RemoveAt(group.NoPosition()), group.NoPosition());
    std::vector<std::unique_ptr<kdContour>> rest = group.RemoveAll();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0]->GetId(), 4);
    EXPECT_TRUE(group.IsEmpty());
}

TEST(kdContourGroup, AbsorbingMovesTheOtherGroupsContoursOfTheSameOwnership)
{
    kdContourGroup group(true);
    group.AddContour(WithId(UnitSquare(), 1));
    auto other = std::make_unique<kdContourGroup>(true);
    other->AddContour(WithId(OpenL(), 2));
    other->AddContour(WithId(UnitSquareClockwise(), 3));
    // On success the other group is consumed and its contours follow the existing ones in their
    // own order, giving 1,2,3.
    EXPECT_TRUE(group.AbsorbGroup(std::move(other)));
    EXPECT_FALSE(other);
    EXPECT_EQ(Ids(group), (std::vector<int32_t>{1, 2, 3}));

    auto lending = std::make_unique<kdContourGroup>(false);
    auto square = UnitSquare();
    lending->AddContour(square.get());
    // Mixing would leave the owning group deleting a contour that belongs to the local unique_ptr.
    // The refusal keeps the argument intact, so the lending group below can still absorb it.
    EXPECT_FALSE(group.AbsorbGroup(std::move(lending)));
    ASSERT_TRUE(lending); // left with the caller
    EXPECT_EQ(group.GetCount(), 3);
    kdContourGroup lender(false);
    EXPECT_TRUE(lender.AbsorbGroup(std::move(lending)));
    EXPECT_EQ(lender.FirstContour(), square.get());
    EXPECT_FALSE(group.AbsorbGroup(nullptr));
}

TEST(kdContourGroup, CloneKeepsTheGuidAndSkipsEmptyContoursAndReductionMakesANewGroup)
{
    // An empty contour can only come in through an archive.
    kdContourGroup stored(true);
    stored.AddContour(WithId(UnitSquare(), 1));
    stored.AddContour(WithId(OpenL(), 2));
    stored.SetGuid(CountingGuid(50));
    std::vector<uint8_t> bytes;
    {
        MemoryArchiveStream stream;
        Archive ar(stream, Archive::Store);
        kdContour empty(0.001);
        // A version 3 record written by hand: version, contour count, the contours, the attribute
        // byte, then the GUID. AddContour never stores an empty contour, so Store could not
        // produce this record.
        ar << int32_t(3) << int32_t(2);
        ar.WriteObject(stored.FirstContour());
        ar.WriteObject(&empty);
        ar << uint8_t(0) << CountingGuid(50);
        bytes = stream.Bytes();
    }
    kdContourGroup read(true);
    testsupport::LoadRecord(read, bytes);
    // Loading keeps the empty contour, so code that walks a loaded group has to cope with one.
    // Cloning is where it gets dropped.
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_TRUE(read.LastContour()->IsEmpty());

    std::unique_ptr<kdContourGroup> clone = read.Clone();
    ASSERT_TRUE(clone);
    EXPECT_TRUE(clone->OwnsContours());
    EXPECT_EQ(Ids(*clone), (std::vector<int32_t>{1}));
    // The clone holds its own copy of the contour. Two owning groups sharing one pointer would
    // both delete it.
    EXPECT_NE(clone->FirstContour(), read.FirstContour());
    EXPECT_EQ(clone->GetGuid(), CountingGuid(50));

    // A run of collinear lines becomes one line; the GUID is not copied.
    kdContourGroup bent(true);
    bent.SetGuid(CountingGuid(60));
    // The points (1,0) and (2,0) lie on the line from (0,0) to (3,0) and vanish, so four spans
    // become two.
    bent.AddContour(Polyline({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 3}}));
    std::unique_ptr<kdContourGroup> reduced = bent.CreateReduced(0.01);
    ASSERT_TRUE(reduced);
    ASSERT_EQ(reduced->GetCount(), 1);
    EXPECT_TRUE(SameVertices(*reduced->FirstContour(), {{0, 0}, {3, 0}, {3, 3}}));
    EXPECT_TRUE(reduced->GetGuid().IsNull());
    // A null result covers both a tolerance of zero and a group with nothing to reduce, so callers
    // have to test the pointer.
    EXPECT_FALSE(bent.CreateReduced(0.0));
    EXPECT_FALSE(kdContourGroup(true).CreateReduced(0.01));
}

TEST(kdContourGroup, StoresVersionThreeAndReadsEveryOlderVersion)
{
    kdContourGroup group(true);
    group.AddContour(LineAndArc());
    group.AddContour(OpenL());
    group.SetAttribute(false);
    group.SetGuid(CountingGuid(7));
    const std::vector<uint8_t> bytes = Store(group);
    // The record opens with two 32-bit integers, the version and the contour count.
    int32_t head[2];
    std::memcpy(head, bytes.data(), 8);
    EXPECT_EQ(head[0], 3);
    EXPECT_EQ(head[1], 2);
    // The GUID fills the last 16 bytes, which puts the attribute 17 from the end. It is 0 because
    // the attribute was set to false above.
    EXPECT_EQ(bytes[bytes.size() - 17], 0); // the attribute, then the GUID's bytes
    uint8_t guid[16];
    CountingGuid(7).ToBytes(guid);
    EXPECT_EQ(std::memcmp(&bytes[bytes.size() - 16], guid, 16), 0);

    kdContourGroup read(true);
    testsupport::LoadRecord(read, bytes);
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.FirstContour()->GetId(), 7);
    EXPECT_EQ(Types(*read.FirstContour()), Types(*group.FirstContour()));
    EXPECT_FALSE(read.GetAttribute());
    EXPECT_EQ(read.GetGuid(), CountingGuid(7));

    // Writes a one-contour record in an older layout. The attribute byte exists from version 2 on
    // and neither version has a GUID, so for version 1 the attribute argument is ignored.
    auto record = [&group](int32_t version, uint8_t attribute) {
        MemoryArchiveStream stream;
        Archive ar(stream, Archive::Store);
        ar << version << int32_t(1);
        ar.WriteObject(group.FirstContour());
        if (version >= 2)
            ar << attribute;
        return stream.Bytes();
    };
    kdContourGroup two(true);
    // Set beforehand to show that a version 2 record, which has no GUID, leaves the group's
    // present one alone.
    two.SetGuid(CountingGuid(90));
    testsupport::LoadRecord(two, record(2, 0));
    EXPECT_FALSE(two.GetAttribute());
    EXPECT_EQ(two.GetGuid(), CountingGuid(90));
    EXPECT_EQ(two.GetCount(), 1);
    kdContourGroup one(true);
    // Starts from false so that the true found after loading can only come from the read: a
    // version 1 record has no attribute and resets it to true.
    one.SetAttribute(false);
    testsupport::LoadRecord(one, record(1, 0));
    EXPECT_TRUE(one.GetAttribute());
    EXPECT_EQ(one.GetCount(), 1);
    kdContourGroup flagged(true);
    testsupport::LoadRecord(flagged, record(2, 7)); // any non-zero byte is true
    EXPECT_TRUE(flagged.GetAttribute());
}

TEST(kdContourGroup, RefusesRecordsItCannotHold)
{
    using testsupport::Bytes;
    // An empty expected text means that some exception must come but its wording is not compared.
    // The short record, which promises five contours and holds two bytes, uses this.
    struct Case {
        const char* name;
        Bytes bytes;
        bool owning;
        std::string thrown;
    };
    const std::vector<Case> cases = {
        {"newer", Bytes().i32(4).i32(0).u8(1), true, "kdContourGroup::Serialize - wrong version"},
        {"never written", Bytes().i32(0).i32(0), true, "kdContourGroup::Serialize - wrong version"},
        {"negative count", Bytes().i32(3).i32(-1), true, "kdContourGroup::Serialize - bad contour count"},
        {"short", Bytes().i32(3).i32(5).u16(0), true, ""},
        {"lending group", Bytes().i32(3).i32(0).u8(1), false,
         "kdContourGroup::Serialize - group does not own its contours"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kdContourGroup group(c.owning);
        const std::string thrown = testsupport::LoadRecordThrows(group, c.bytes.data);
        if (c.thrown.empty())
            EXPECT_NE(thrown, "nothing thrown");
        else
            EXPECT_EQ(thrown, c.thrown);
    }

    // A contour stored once but listed twice would be owned twice.
    auto square = UnitSquare();
    MemoryArchiveStream stream;
    {
        Archive ar(stream, Archive::Store);
        ar << int32_t(3) << int32_t(2);
        ar.WriteObject(square.get());
        // The second write refers to the object already stored, so reading yields the same pointer
        // twice. An owning group that accepted both would delete the contour twice.
        ar.WriteObject(square.get());
        ar << uint8_t(1) << GUID::Null();
    }
    kdContourGroup group(true);
    EXPECT_EQ(testsupport::LoadRecordThrows(group, stream.Bytes()), "kdContourGroup::Serialize - shared contour");
    EXPECT_EQ(group.GetCount(), 1); // what was read stays, and is deleted with the group
}

TEST(kdContourGroup, MeasuresItsContours)
{
    kdContourGroup group(true);
    // Starting at 5 proves that an empty group writes zeros to both outputs as well as returning
    // false.
    double low = 5, high = 5;
    EXPECT_FALSE(group.GetZRange(low, high));
    EXPECT_EQ(low, 0.0);
    EXPECT_EQ(high, 0.0);
    // Holds a real extent first, so finding it unset shows that GetBounds resets the box instead
    // of leaving or extending it.
    geBox2 box({-1, -1}, {0, 0});
    group.GetBounds(box);
    EXPECT_TRUE(box.isUnset());
    EXPECT_TRUE(group.GetOuterReferencePoint().isUnset());

    // Length is measured in the plane: 4 along x plus 3 along y. The changes in z would make it
    // longer but are not counted.
    group.AddContour(Polyline3D({{0, 0, 2}, {4, 0, -1}, {4, 3, 0}}));                   // open, length 7
    group.AddContour(Polyline3D({{10, 10, 5}, {11, 10, 5}, {11, 11, 5}, {10, 10, 5}})); // closed
    group.AddContour(FourArcCircle());                                                  // closed, about (1,2)-(5,6)
    EXPECT_EQ(group.GetOpenContourCount(), 1);
    EXPECT_EQ(group.GetClosedContourCount(), 2);
    EXPECT_TRUE(group.GetZRange(low, high));
    EXPECT_EQ(low, -1.0);
    EXPECT_EQ(high, 5.0);
    group.GetBounds(box);
    EXPECT_EQ(box.min, gePoint2(0, 0));
    EXPECT_EQ(box.max, gePoint2(11, 11));
    // ExtendBounds keeps what the box already covers: its minimum stays at (-3,0) and only the
    // maximum grows, to (11,11).
    geBox2 wider({-3, 0}, {-2, 0});
    group.ExtendBounds(wider);
    EXPECT_EQ(wider.min, gePoint2(-3, 0));
    EXPECT_EQ(wider.max, gePoint2(11, 11));
    geBox3 box3;
    group.GetBounds3D(box3);
    EXPECT_EQ(box3.min.z, -1.0);
    EXPECT_EQ(box3.max.z, 5.0);
    // Twice the maximum minus the minimum of the bounds: 2 * 11 - 0 = 22 on each axis, a point
    // beyond the top right corner.
    EXPECT_EQ(group.GetOuterReferencePoint(), gePoint2(22, 22));
    // The open polyline gives 7, the triangle 1 + 1 + sqrt(2), and the circle of radius 2 gives 4
    // pi.
    EXPECT_NEAR(group.GetTotalLength(), 7.0 + 2.0 + std::sqrt(2.0) + 4.0 * gePi, 0.01);
    EXPECT_FALSE(group.HasBezierSpans());

    // Contours without spans have no z range: the outputs stay.
    kdContourGroup hollow(true);
    {
        MemoryArchiveStream stream;
        Archive ar(stream, Archive::Store);
        kdContour empty(0.001);
        ar << int32_t(3) << int32_t(1);
        ar.WriteObject(&empty);
        ar << uint8_t(1) << GUID::Null();
        testsupport::LoadRecord(hollow, stream.Bytes());
    }
    // This differs from the group with no contours, which zeroes the outputs. Here both values
    // must survive the failed call.
    low = high = 9;
    EXPECT_FALSE(hollow.GetZRange(low, high));
    EXPECT_EQ(low, 9.0);
    EXPECT_EQ(high, 9.0);
}

TEST(kdContourGroup, OpenAndZeroAreaClean_UpEmptiesAGroupOfOpenContours)
{
    kdContourGroup group(true);
    group.AddContour(OpenL());
    group.AddContour(Polyline({{5, 5}, {6, 6}}));
    group.AddContour(Polyline({{5, 5}, {6, 6}, {7, 5}}));
    // Every contour goes, the head and the tail included, so the walk has to carry on correctly
    // after each removal until the list is empty.
    EXPECT_EQ(group.RemoveOpenAndZeroAreaContours(), 3);
    EXPECT_TRUE(group.IsEmpty());
}

TEST(kdContourGroup, DuplicatesGoByPositionShapeAndDepth)
{
    // Squares of side 2 at (x, 0), height z, with ids from 1 in list order.
    struct Square {
        double x, z;
    };
    struct Case {
        const char* name;
        std::vector<Square> squares;
        bool byDepth;
        std::vector<int32_t> kept;
    };
    // For the last case the bounds are (0,0)-(2.005,2), so the reference point is (4.01,4). The
    // lower left corner (0,0) is about 5.664 from it and (0.005,0) about 5.660, so square 2 comes
    // first and square 1 is dropped. Equal squares have equal keys and keep their list order,
    // which is why the depth rule drops the first of two at the same height.
    const Case cases[] = {
        {"the later of two equal squares goes", {{0, 0}, {0, 0}}, false, {1}},
        {"by depth the one reaching higher goes", {{0, 3}, {0, -2}}, true, {2}},
        {"by depth at equal height the first in key order goes", {{0, 1}, {0, 1}}, true, {2}},
        {"squares apart by more than the tolerance stay", {{0, 0}, {0.02, 0}}, false, {1, 2}},
        // The one nearer the top right comes first in key order and stays.
        {"squares apart by less than the tolerance are one", {{0, 0}, {0.005, 0}}, false, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kdContourGroup group(true);
        for (const Square& s : c.squares) {
            group.AddContour(
                WithId(Polyline3D({{s.x, 0, s.z}, {s.x + 2, 0, s.z}, {s.x + 2, 2, s.z}, {s.x, 2, s.z}}, true),
                       group.GetCount() + 1));
        }
        const int before = group.GetCount();
        EXPECT_EQ(group.RemoveDuplicateContours(0.01, c.byDepth), before - static_cast<int>(c.kept.size()));
        EXPECT_EQ(Ids(group), c.kept);
    }

    // Single spans are compared 0.43 of the way along; a single span and a longer contour are
    // one only when neither has area.
    struct Shapes {
        const char* name;
        std::vector<std::vector<gePoint2>> polylines;
        std::vector<int32_t> kept;
    };
    // At 0.43 the line is at (1.72,0) and its reverse at (2.28,0), 0.56 apart, so they differ; the
    // midpoint would be the same for both. The flat polyline spans a triangle of area 4 * 0.00001
    // / 2 = 0.00002, below the limit of 0.0001. The bent one spans 0.008 and stays, although its
    // rise of 0.004 is within the tolerance.
    const Shapes shapes[] = {
        {"a line and its reverse differ", {{{0, 0}, {4, 0}}, {{4, 0}, {0, 0}}, {{0, 0}, {4, 0}}}, {1, 2}},
        {"a line and a flat polyline", {{{0, 0}, {4, 0}}, {{0, 0}, {2, 0.00001}, {4, 0}}}, {1}},
        {"a line and a bent polyline with area", {{{0, 0}, {4, 0}}, {{0, 0}, {2, 0.004}, {4, 0}}}, {1, 2}},
    };
    for (const Shapes& c : shapes) {
        SCOPED_TRACE(c.name);
        kdContourGroup group(true);
        for (const std::vector<gePoint2>& points : c.polylines) {
            std::vector<gePoint3> at0;
            for (const gePoint2& p : points)
                at0.emplace_back(p, 0.0);
            group.AddContour(WithId(PolylineThrough(at0, false, 0.001), group.GetCount() + 1));
        }
        const int before = group.GetCount();
        EXPECT_EQ(group.RemoveDuplicateContours(0.01, false), before - static_cast<int>(c.kept.size()));
        EXPECT_EQ(Ids(group), c.kept);
    }
    kdContourGroup single(true);
    single.AddContour(UnitSquare());
    // One contour has nothing to be compared with, however wide the tolerance.
    EXPECT_EQ(single.RemoveDuplicateContours(1.0, false), 0);
}

namespace {

// The duplicate search in its plain form: every contour's key, a stable sort, and each pair
// within the key band tested from scratch. The search keeps its reads in one array and
// computes centroids once; its flags must be these.
std::vector<bool> PlainDuplicateSearch(const std::vector<const kdContour*>& contours, double tolerance, bool byDepth)
{
    const size_t n = contours.size();
    std::vector<bool> marked(n, false);
    geBox2 all;
    for (const kdContour* contour : contours)
        all.extend(contour->GetBounds());
    // Lies beyond the top right of all bounds, so contours nearer that corner get smaller keys and
    // are visited first.
    const gePoint2 reference(2.0 * all.max.x - all.min.x, 2.0 * all.max.y - all.min.y);
    std::vector<double> key(n);
    for (size_t i = 0; i < n; ++i)
        key[i] = (contours[i]->GetLowerLeftPoint() - reference).length();
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    // Stability matters because exact copies have equal keys: their list order then decides which
    // one is p, and so which one is flagged.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key[a] < key[b]; });
    const auto near = [](const gePoint2& a, const gePoint2& b, double d) { return (a - b).length() < d; };
    const auto top = [](const kdContour& c) {
        double low = 0, high = 0;
        c.GetZRange(low, high);
        return high;
    };
    for (size_t i = 0; i < n; ++i) {
        const size_t p = order[i];
        // A flagged contour flags no others, so closeness does not chain. With a tolerance of 0.05
        // and equal squares at x = 0, 0.04 and 0.08, the one at 0.08 comes first and flags 0.04,
        // while 0 is too far from it and stays.
        if (marked[p])
            continue;
        const kdContour& a = *contours[p];
        // Two corners less than a tolerance apart have keys that differ by less than a tolerance,
        // so stopping at twice that misses no pair. Equal keys alone prove nothing, hence the
        // position tests below.
        for (size_t j = i + 1; j < n && key[order[j]] <= key[p] + 2.0 * tolerance; ++j) {
            const size_t q = order[j];
            const kdContour& b = *contours[q];
            if (marked[q] || !near(a.GetLowerLeftPoint(), b.GetLowerLeftPoint(), tolerance) ||
                !near(a.GetBounds().min, b.GetBounds().min, tolerance) ||
                !near(a.GetBounds().max, b.GetBounds().max, tolerance) ||
                !near(a.ComputeCentroid(), b.ComputeCentroid(), 2.0 * tolerance))
                continue;
            const bool pSingle = a.GetSpanCount() == 1, qSingle = b.GetSpanCount() == 1;
            if (pSingle != qSingle) {
                // Assigning instead of setting true clears nothing: an already flagged q was
                // skipped above.
                marked[q] = a.GetArea() < 0.0001 && b.GetArea() < 0.0001;
            } else if (pSingle) {
                marked[q] = near(a.FirstSpan()->GetPointAt(0.43), b.FirstSpan()->GetPointAt(0.43), tolerance);
            } else if (byDepth && !(top(a) < top(b))) {
                // p goes when it reaches at least as high as q, ties included. The break is needed
                // because p, once flagged, must not flag any later contour.
                marked[p] = true;
                break;
            } else {
                marked[q] = true;
            }
        }
    }
    return marked;
}

} // namespace

TEST(kdContourGroup, TheDuplicateSearchFlagsWhatThePlainSearchFlags)
{
    // Squares, circles, lines either way and flat polylines over them on a grid of cells 3 apart,
    // many cells holding a second or third copy: exact (equal keys), shifted by less or more than
    // the tolerance, or lower or higher.
    constexpr double tolerance = 0.05;
    // A fixed seed repeats the same draws on every run. Taking remainders also avoids the standard
    // distributions, whose results may differ between libraries.
    std::mt19937 draw(45);
    const auto pick = [&draw](int n) { return static_cast<int>(draw() % static_cast<unsigned>(n)); };
    std::vector<std::unique_ptr<kdContour>> made;
    for (int cell = 0; cell < 120; ++cell) {
        // Twelve columns by ten rows. The shapes are 2 wide and shift by at most 0.08, so they
        // never reach a neighbouring cell and only copies within one cell can match.
        const double x = (cell % 12) * 3.0, y = (cell / 12) * 3.0;
        const int kind = pick(4);
        const int copies = 1 + pick(3);
        for (int copy = 0; copy < copies; ++copy) {
            // The first copy sits exactly on the cell. Later shifts fall on both sides of the
            // tolerance of 0.05: (0.02,0.04) is about 0.045 long and (0.04,0.04) about 0.057.
            const double dx = copy == 0 ? 0.0 : pick(5) * 0.02, dy = copy == 0 ? 0.0 : pick(3) * 0.02;
            const double z = pick(3) * 1.0;
            const double ax = x + dx, ay = y + dy;
            switch (kind) {
            case 0:
                made.push_back(Polyline3D({{ax, ay, z}, {ax + 2, ay, z}, {ax + 2, ay + 2, z}, {ax, ay + 2, z}}, true));
                break;
            case 1: made.push_back(CreateCircleContour(ax + 1, ay + 1, 1.0, 0.001, z)); break;
            case 2:
                made.push_back(pick(2) ? Polyline({{ax, ay}, {ax + 2, ay + 1}})
                                       : Polyline({{ax + 2, ay + 1}, {ax, ay}}));
                break;
            default:
                // The middle point lies either on the straight line or 0.1 above it. Raised, it
                // gives an area of 0.1, far over the 0.0001 limit, so such a polyline is no
                // duplicate of a single line.
                made.push_back(pick(2) ? Polyline({{ax, ay}, {ax + 2, ay + 1}})
                                       : Polyline({{ax, ay}, {ax + 1, ay + 0.5 + pick(2) * 0.1}, {ax + 2, ay + 1}}));
            }
        }
    }
    // A crowd: squares 0.01 apart along a row and a column, more to a tolerance than the search
    // looks at one by one, and their neighbours across columns.
    for (int k = 0; k < 80; ++k) {
        // The first 40 squares step along x and the other 40 along y, both starting at (50,0), so
        // the two runs share one position. The grid ends near x = 35 and does not interfere.
        const double ax = 50.0 + (k < 40 ? k * 0.01 : 0.0), ay = k < 40 ? 0.0 : (k - 40) * 0.01;
        made.push_back(Polyline3D({{ax, ay, 0}, {ax + 2, ay, 0}, {ax + 2, ay + 2, 0}, {ax, ay + 2, 0}}, true));
    }
    // Shuffling separates list order from position, so flags returned in key order instead of list
    // order would show up.
    std::shuffle(made.begin(), made.end(), draw);
    std::vector<const kdContour*> contours;
    for (const std::unique_ptr<kdContour>& contour : made)
        contours.push_back(contour.get());

    for (bool byDepth : {false, true}) {
        SCOPED_TRACE(byDepth);
        const std::vector<bool> expected = PlainDuplicateSearch(contours, tolerance, byDepth);
        // Guards the comparison itself: if almost nothing were flagged, two searches could agree
        // without testing much.
        ASSERT_GT(std::count(expected.begin(), expected.end(), true), 20);
        EXPECT_EQ(kdContourGroup::FindDuplicateContours(contours, tolerance, byDepth), expected);
        // The group discards what is flagged and keeps the rest in order.
        kdContourGroup group(false);
        std::vector<int32_t> kept;
        for (size_t i = 0; i < made.size(); ++i) {
            made[i]->SetId(static_cast<int32_t>(i));
            // Lent, not handed over, because the second pass and the raw pointers in contours
            // still need every shape after this group has dropped some.
            group.AddContour(made[i].get());
            if (!expected[i])
                kept.push_back(static_cast<int32_t>(i));
        }
        EXPECT_EQ(group.RemoveDuplicateContours(tolerance, byDepth), static_cast<int>(made.size() - kept.size()));
        EXPECT_EQ(Ids(group), kept);
    }
    // The result has one flag per input contour, so a single contour gives one false and no
    // contours give an empty vector.
    EXPECT_EQ(kdContourGroup::FindDuplicateContours({contours.front()}, tolerance, false), std::vector<bool>{false});
    EXPECT_TRUE(kdContourGroup::FindDuplicateContours({}, tolerance, false).empty());
}

TEST(kdContourGroup, SplitsAContourIntoItsSpansEitherWay)
{
    auto contour = Polyline({{0, 0}, {1, 0}, {1, 1}});
    contour->ArcTo2D({0, 1}, 0.5);
    // An uncommon value, so finding it on the pieces shows that they inherit the contour's
    // tolerance.
    contour->SetTolerance(0.02);
    std::unique_ptr<kdContourGroup> forwards = SplitContourIntoSpans(contour.get(), false);
    ASSERT_TRUE(forwards);
    ASSERT_EQ(forwards->GetCount(), 3);
    std::vector<std::vector<gePoint2>> pieces;
    for (const kdContour* piece : forwards->GetContourList()) {
        EXPECT_EQ(piece->GetSpanCount(), 1);
        EXPECT_EQ(piece->GetTolerance(), 0.02);
        pieces.push_back(Vertices(*piece));
    }
    EXPECT_EQ(pieces, (std::vector<std::vector<gePoint2>>{{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, {{1, 1}, {0, 1}}}));
    EXPECT_TRUE(forwards->LastContour()->FirstSpan()->IsArc());

    // Backwards reverses the order of the pieces and the direction of each, so the arc comes first
    // and runs from (0,1) to (1,1). The contour can be split again because the first call left it
    // unchanged.
    std::unique_ptr<kdContourGroup> backwards = SplitContourIntoSpans(contour.get(), true);
    ASSERT_TRUE(backwards);
    pieces.clear();
    for (const kdContour* piece : backwards->GetContourList())
        pieces.push_back(Vertices(*piece));
    EXPECT_EQ(pieces, (std::vector<std::vector<gePoint2>>{{{0, 1}, {1, 1}}, {{1, 1}, {1, 0}}, {{1, 0}, {0, 0}}}));
    EXPECT_FALSE(SplitContourIntoSpans(nullptr, false));
}

TEST(kdContourGroup, OrdersNumbersAndMapsEveryContour)
{
    kdContourGroup group(true);
    group.AddContour(WithId(UnitSquare(), 1));
    group.AddContour(WithId(OpenL(), 2));
    group.AddContour(WithId(UnitSquareClockwise(), 3));
    group.NumberContours();
    // Numbering starts at 0 in list order while the ids start at 1, hence the difference of one.
    for (const kdContour* contour : group.GetContourList())
        EXPECT_EQ(contour->GetOrderIndex(), contour->GetId() - 1);
    // Gives ids 1, 2 and 3 the indices 2, 0 and 1, so sorting has to yield 2, 3, 1.
    const int32_t order[] = {2, 0, 1};
    int i = 0;
    for (kdContour* contour : group.GetContourList())
        contour->SetOrderIndex(order[i++]);
    group.SortByOrderIndex();
    EXPECT_EQ(Ids(group), (std::vector<int32_t>{2, 3, 1}));

    group.ReverseAll();
    // After the sort the head is the open contour with id 2, whose vertices now run from its
    // former end to its former start.
    EXPECT_TRUE(SameVertices(*group.FirstContour(), {{2, 0}, {0, 0}, {0, 2}}));
    group.SetZ(3.0);
    group.OffsetZ(-1.0);
    double low = 0, high = 0;
    ASSERT_TRUE(group.GetZRange(low, high));
    // SetZ puts everything at 3 and OffsetZ adds -1 to that, so both ends of the range are 2.
    EXPECT_EQ(low, 2.0);
    EXPECT_EQ(high, 2.0);
    // A negative tolerance is ignored and the contours keep the 0.001 they had.
    group.SetTolerance(-1.0);
    EXPECT_EQ(group.FirstContour()->GetTolerance(), 0.001);
    group.SetTolerance(0.05);
    EXPECT_EQ(group.LastContour()->GetTolerance(), 0.05);
}

TEST(kdContourGroup, FlattensCurvesAndJoinsEnds)
{
    kdContourGroup group(true);
    group.AddContour(LineAndArc());
    auto bezier = std::make_unique<kdContour>(0.01);
    bezier->AddBezier2D({0, 0}, {3, 0}, {1, 1}, {2, 1});
    group.AddContour(std::move(bezier));
    EXPECT_TRUE(group.HasBezierSpans());
    // A tolerance of zero is refused, and the Bezier span has to survive for the call on the next
    // line.
    EXPECT_FALSE(group.FlattenBeziers(0.0, true));
    ASSERT_TRUE(group.FlattenBeziers(0.01, true));
    EXPECT_FALSE(group.HasBezierSpans());
    EXPECT_TRUE(group.FirstContour()->HasArcSpans()); // kept
    // With false the arcs are flattened too. The call succeeds although the previous one left no
    // Bezier spans.
    ASSERT_TRUE(group.FlattenBeziers(0.01, false));
    EXPECT_FALSE(group.FirstContour()->HasArcSpans());

    // Ends within a contour's own tolerance meet; farther ones do not.
    kdContourGroup open(true);
    // The gap of 0.0005 is half the contour's tolerance and closes. The next contour's gap of 0.01
    // is ten times its tolerance and stays open.
    open.AddContour(Polyline({{0, 0}, {1, 0}, {1, 1}, {0, 0.0005}}, 0.001));
    open.AddContour(Polyline({{5, 0}, {6, 0}, {6, 1}, {5, 0.01}}, 0.001));
    open.JoinAllEnds();
    EXPECT_TRUE(open.FirstContour()->IsClosed());
    EXPECT_FALSE(open.LastContour()->IsClosed());
}
