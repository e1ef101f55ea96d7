/*
 * Follows a toolpath through its life: storing and reading, lengths and times, edits of depth,
 * scale and position, bounds around a rotary axis, and the walks that feed an output. Most tests
 * build a buffer with HandMadeMoves, pass it to SetMoves and read fields back by byte offset. They
 * share one layout, a 32-byte record head with the type at 0, start point at 4, end point at 16
 * and record size at 28; arcs and drill banks add fields behind it. The wrapping state and the
 * display list are global, so tests that change them put them back.
 */
#include "toolpaths/mcToolpath.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <tuple>

#include <gtest/gtest.h>

#include "cad/kcCadToolpathPreview.h"
#include "cad/keEntityGroup.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/k3dDisplayList.h"
#include "geometry/kdContourGroup.h"
#include "platform/Archive.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/RotaryWrapState.h"
#include "toolpaths/mcDrillingToolpath.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcTPO_Optimiser.h"
#include "toolpaths/mcToolpathDepths.h"
#include "toolpaths/tests/HandMadeMoves.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace {

using testmoves::At;
using testmoves::HandMadeMoves;
using testmoves::P3;

// Only the rates vary between tests; the rest is a fixed 6 mm tool. Unit code 1 means millimetres
// a minute, as the time tests work out.
std::unique_ptr<mcTool> EndMill(double feedRate, double plungeRate, int32_t rateUnits)
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 6.0;
    data.m_stepdown = 2.0;
    data.m_stepover = 3.0;
    data.m_feedRate = feedRate;
    data.m_plungeRate = plungeRate;
    data.m_rateUnits = rateUnits;
    data.m_spindleSpeed = 18000;
    return std::make_unique<mcEndMillTool>(data);
}

// Writes the toolpath as a tagged object, the form that Load expects; LoadRecord takes the
// untagged one.
std::vector<uint8_t> Store(mcToolpath& toolpath)
{
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    ar.WriteObject(&toolpath);
    return stream.Bytes();
}

// Reads a tagged object and takes ownership of it. Whatever the archive throws on bad or short
// bytes goes through to the caller.
std::unique_ptr<mcToolpath> Load(const std::vector<uint8_t>& bytes)
{
    MemoryArchiveStream stream(bytes);
    Archive ar(stream, Archive::Load);
    mcToolpath* toolpath = nullptr;
    ar >> toolpath;
    return std::unique_ptr<mcToolpath>(toolpath);
}

// The record's own form (no class tag), read into a fresh toolpath.
void LoadRecord(mcToolpath& toolpath, const std::vector<uint8_t>& bytes)
{
    MemoryArchiveStream stream(bytes);
    Archive ar(stream, Archive::Load);
    toolpath.Serialize(ar);
}

// Returns the message of a standard exception, or an empty string when nothing was thrown, so a
// missing refusal shows up as a mismatch with the expected text.
std::string ThrownText(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// A millimetre job without a block: the surface is Z 0, the safe height the 6 mm gap.
class Toolpath : public ::testing::Test {
protected:
    // True selects millimetres. As a fixture member it is in force before the test body builds its
    // toolpaths and ends after they are gone.
    testsupport::ScopedUnits m_units{true};
};

// Start, rapid, plunge, a run of feeds with an arc, retract, end.
HandMadeMoves SmallCut()
{
    HandMadeMoves m;
    m.Point(9, {0, 0, 20});
    m.Line(2, {0, 0, 20}, {10, 0, 6});
    m.Line(7, {10, 0, 6}, {10, 0, -3});
    m.Point(0, {10, 0, -3});
    m.Line(3, {10, 0, -3}, {20, 0, -3});
    // A half circle of radius 5 about (25, 0) through (25, 5). The header is followed by a feed
    // record for each of the two points listed.
    m.Arc({20, 0, -3}, {{25, 5, -3}, {30, 0, -3}}, 5.0, 1.0, {25, 0, -3}, {25, 5, -3}, 180.0);
    m.Point(1, {30, 0, -3});
    m.Line(8, {30, 0, -3}, {30, 0, 6});
    // The last move ends at (30, 0, 6), but this record lies at (0, 0, 20), so a test can tell the
    // end of the moves from the end record.
    m.Point(10, {0, 0, 20});
    return m;
}

// Gives each item a value of its own, stores the toolpath, reads it and stores it again. Equal
// bytes catch a field that is written but not read, and the getters catch one that lands in the
// wrong place.
TEST_F(Toolpath, StoredFormReadsBackToTheSameBytes)
{
    mcToolpath toolpath("Profile 1", EndMill(1000, 500, 1), mcToolpathPosData(), std::make_unique<keEntityGroup>());
    const HandMadeMoves moves = SmallCut();
    toolpath.SetMoves(moves.Take(), moves.Length());
    toolpath.SetGroupId(GUID::Create());
    toolpath.SetNotes("two passes");
    toolpath.SetActiveSheet(2);
    toolpath.SetUseSimulationColour(true);
    toolpath.SetSimulationColour(0x123456);
    toolpath.SetSlotNumber(3);
    toolpath.SetVisible(false, false);
    toolpath.SetContourFlag(true);

    const std::vector<uint8_t> first = Store(toolpath);
    std::unique_ptr<mcToolpath> read = Load(first);
    ASSERT_TRUE(read);
    EXPECT_EQ(Store(*read), first);
    EXPECT_EQ(read->GetId(), toolpath.GetId());
    EXPECT_EQ(read->GetGroupId(), toolpath.GetGroupId());
    EXPECT_EQ(read->GetName(), "Profile 1");
    ASSERT_TRUE(read->GetTool());
    EXPECT_EQ(read->GetTool()->GetData().m_feedRate, 1000.0);
    EXPECT_TRUE(read->GetEntityGroup());
    EXPECT_EQ(read->GetNotes(), "two passes");
    EXPECT_EQ(read->GetActiveSheet(), 2);
    // The slot number 3 fills the top byte and the colour 0x123456 the three below it.
    EXPECT_EQ(read->GetColourWord(), 0x03123456u);
    EXPECT_TRUE(read->GetUseSimulationColour());
    // Reads the flag itself. IsVisible would not do here, since it also depends on the toolpath
    // being in the display list.
    EXPECT_FALSE(read->k3dDrawable::IsFlaggedVisible());
    EXPECT_TRUE(read->GetContourFlag());
    ASSERT_EQ(read->GetMovesLength(), moves.Length());
    EXPECT_EQ(std::vector<uint8_t>(read->GetMoves(), read->GetMoves() + moves.Length()), moves.Bytes());
}

// A version-2 record: everything up to the contour flag byte, nothing of the later items.
std::vector<uint8_t> VersionRecord(int32_t version, const HandMadeMoves* moves)
{
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    mcToolpathPosData posData;
    ar << version << GUID::Create() << std::string("Old");
    // A null object stands where the tool would be, so the record can be read without one.
    ar.WriteObject(nullptr);
    posData.Serialize(ar);
    ar << static_cast<uint8_t>(0);
    // The length comes before the bytes. Without moves it is 0 and the contour flag follows at
    // once.
    ar << (moves ? moves->Length() : 0);
    if (moves)
        ar.Write(moves->Bytes().data(), moves->Bytes().size());
    ar << static_cast<uint8_t>(0);
    return stream.Bytes();
}

TEST_F(Toolpath, OlderRecordsReadWithTheDefaultsOfTheLaterItems)
{
    mcToolpath toolpath;
    // Set away from the defaults first, so the expectations below hold only if reading an old
    // record resets the items it does not carry.
    toolpath.SetVisible(false, false);
    toolpath.SetSimulationColour(0xABCDEF);
    const HandMadeMoves moves = SmallCut();
    LoadRecord(toolpath, VersionRecord(2, &moves));
    EXPECT_EQ(toolpath.GetName(), "Old");
    EXPECT_EQ(toolpath.GetParameters().GetCount(), 0u);
    EXPECT_FALSE(toolpath.HasGroupId());
    EXPECT_TRUE(toolpath.k3dDrawable::IsFlaggedVisible());
    // The default colour word, with slot 0 in its top byte.
    EXPECT_EQ(toolpath.GetColourWord(), 0x20100u);
    EXPECT_EQ(toolpath.GetMovesLength(), moves.Length());
}

TEST_F(Toolpath, NewerVersionsAreRefused)
{
    // Version 6 lies above the accepted range and 0 below it. Both must be refused by their
    // number, before anything behind it is interpreted.
    mcToolpath toolpath;
    EXPECT_EQ(ThrownText([&] { LoadRecord(toolpath, VersionRecord(6, nullptr)); }),
              "mcToolpath::Serialize - wrong version");
    EXPECT_EQ(ThrownText([&] { LoadRecord(toolpath, VersionRecord(0, nullptr)); }),
              "mcToolpath::Serialize - wrong version");

    MemoryArchiveStream stream;
    {
        // The inner block ends the storing archive before its bytes are read back.
        Archive ar(stream, Archive::Store);
        ar << int32_t{3} << int32_t{0} << 0.0;
    }
    mcToolpathDepths depths;
    EXPECT_EQ(ThrownText([&] {
                  MemoryArchiveStream in(stream.Bytes());
                  Archive ar(in, Archive::Load);
                  depths.Serialize(ar);
              }),
              "mcToolpathDepths::Serialize - wrong version");
}

TEST_F(Toolpath, DamagedMoveBuffersAreRefused)
{
    struct Case {
        const char* what;
        size_t offset; // into the buffer
        int32_t value;
    };
    // SmallCut: start 0, rapid 32, plunge 64, run start 96, feed 128, arc 160 (count at 240), feeds 248
    // and 280, run end 312, retract 344, end 376.
    const Case cases[] = {
        {"a size of 0", 32 + 28, 0},
        {"a size below the head", 64 + 28, 31},
        {"a size past the end", 344 + 28, 400},
        {"an arc count past the end", 240, 1000},
        {"a negative arc count", 240, -3},
        {"no end record", 376, 3},
    };
    for (const Case& c : cases) {
        HandMadeMoves moves = SmallCut();
        // Overwrites four bytes in place, so the buffer keeps its length and a single field is
        // wrong.
        moves.Put(c.offset, c.value);
        mcToolpath toolpath;
        EXPECT_EQ(ThrownText([&] { LoadRecord(toolpath, VersionRecord(2, &moves)); }),
                  "mcToolpath::Serialize - bad move buffer")
            << c.what;
    }

    // A drill-bank group whose count runs past the buffer.
    HandMadeMoves bank;
    bank.Point(9, {0, 0, 20});
    // Returns the byte offset of the group's head, which is where the next edit counts from.
    const size_t group = bank.DrillBank({0, 0, 6}, {0, 0, 6}, {0, 0, -5}, {{0, 0, -5}});
    bank.Point(10, {0, 0, 20});
    // The count sits at 32 in the group's head. The buffer holds one spindle record, so claiming
    // 50 runs far past its end.
    bank.Put(group + 32, int32_t{50});
    mcToolpath toolpath;
    EXPECT_EQ(ThrownText([&] { LoadRecord(toolpath, VersionRecord(2, &bank)); }),
              "mcToolpath::Serialize - bad move buffer");

    // A record cut short anywhere ends the read at the end of the stream, never past it.
    mcToolpath whole("Cut", EndMill(1000, 500, 1), mcToolpathPosData(), nullptr);
    const HandMadeMoves cut = SmallCut();
    whole.SetMoves(cut.Take(), cut.Length());
    const std::vector<uint8_t> bytes = Store(whole);
    // Tries each shorter length, from an empty stream to one byte missing, so the cut falls inside
    // every field in turn.
    for (size_t n = 0; n < bytes.size(); ++n) {
        const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_THROW(Load(part), std::exception) << n;
    }
}

// A stream that cannot tell how much it holds, as a compound-file stream of an older reader.
class UnsizedStream : public ArchiveStream {
public:
    // Passes on reading and writing but tells the archive no size, which leads the reader into its
    // piecewise path.
    explicit UnsizedStream(std::vector<uint8_t> bytes) : m_inner(std::move(bytes)) {}
    size_t Read(void* data, size_t size) override { return m_inner.Read(data, size); }
    void Write(const void* data, size_t size) override { m_inner.Write(data, size); }
    // For the tests alone, to see how far the archive has read.
    size_t Position() const { return m_inner.Position(); }

private:
    MemoryArchiveStream m_inner;
};

// Claims the largest 32-bit length in front of a small buffer and checks where the reader stops,
// for a stream that knows its size and for one that does not.
TEST_F(Toolpath, MoveLengthBeyondTheStreamIsRefused)
{
    const HandMadeMoves cut = SmallCut();
    MemoryArchiveStream record;
    {
        Archive ar(record, Archive::Store);
        mcToolpathPosData posData;
        ar << int32_t{2} << GUID::Create() << std::string("Old");
        ar.WriteObject(nullptr);
        posData.Serialize(ar);
        // The byte is the item that comes before the length; the length itself then promises
        // 2147483647 bytes, though only those of the small cut follow.
        ar << static_cast<uint8_t>(0) << std::numeric_limits<int32_t>::max();
        ar.Write(cut.Bytes().data(), cut.Bytes().size());
        ar << static_cast<uint8_t>(0);
    }
    const std::vector<uint8_t>& bytes = record.Bytes();
    // The position right behind the length field: the whole record less the moves and the single
    // flag byte after them.
    const size_t afterLength = bytes.size() - cut.Bytes().size() - 1;

    // A stream that knows its size refuses the length before reading or allocating for it.
    MemoryArchiveStream sized(bytes);
    {
        Archive ar(sized, Archive::Load);
        mcToolpath toolpath;
        // Caught by hand because the cause is checked as well as the type.
        try {
            toolpath.Serialize(ar);
            ADD_FAILURE() << "a 2 GB move buffer in a short stream was read";
        } catch (const ArchiveError& e) {
            EXPECT_EQ(e.GetCause(), ArchiveError::EndOfFile);
        }
    }
    // Not one byte of the moves was consumed, so the length was judged before the reading began.
    EXPECT_EQ(sized.Position(), afterLength);

    // Another stream is read in pieces until its end.
    UnsizedStream unsized(bytes);
    {
        Archive ar(unsized, Archive::Load);
        mcToolpath toolpath;
        EXPECT_THROW(toolpath.Serialize(ar), ArchiveError);
    }
    // Here the shortfall can only be found by running out of data, so the position is at the end
    // of the stream.
    EXPECT_EQ(unsized.Position(), bytes.size());
}

TEST_F(Toolpath, BigMoveBufferReadsBackFromAStreamOfUnknownSize)
{
    // Over a megabyte of moves, so the piecewise read grows its buffer several times.
    HandMadeMoves moves;
    moves.Point(9, {0, 0, 20});
    // 40000 feeds plus the start and end records, 32 bytes each, make 1280064 bytes.
    for (int i = 0; i < 40000; ++i)
        moves.Line(3, {float(i), 0, -3}, {float(i + 1), 0, -3});
    moves.Point(10, {0, 0, 20});
    mcToolpath whole("Long", EndMill(1000, 500, 1), mcToolpathPosData(), nullptr);
    // Copied before the moves are handed over, so the check does not depend on what the toolpath
    // does with them.
    const std::vector<uint8_t> expected = moves.Bytes();
    whole.SetMoves(moves.Take(), moves.Length());
    const std::vector<uint8_t> bytes = Store(whole);

    UnsizedStream stream(bytes);
    Archive ar(stream, Archive::Load);
    mcToolpath* read = nullptr;
    ar >> read;
    const std::unique_ptr<mcToolpath> copy(read);
    ASSERT_TRUE(copy);
    ASSERT_EQ(static_cast<size_t>(copy->GetMovesLength()), expected.size());
    EXPECT_EQ(std::memcmp(copy->GetMoves(), expected.data(), expected.size()), 0);
    EXPECT_EQ(Store(*copy), bytes);
}

TEST_F(Toolpath, AnotherStoredClassIsNoToolpath)
{
    // The tag names a different stored class, and reading it as a toolpath must throw and not hand
    // back an object of the wrong type.
    MemoryArchiveStream stream;
    {
        Archive ar(stream, Archive::Store);
        mcToolpathPosData posData;
        ar.WriteObject(&posData);
    }
    EXPECT_THROW(Load(stream.Bytes()), ArchiveError);
}

// The word is shared by two settings, the slot in the top byte and the colour in the lower three,
// so setting either must leave the other alone.
TEST_F(Toolpath, ColourWordKeepsTheSlotByte)
{
    mcToolpath toolpath;
    EXPECT_EQ(toolpath.GetColourWord(), 0x20100u);
    toolpath.SetSlotNumber(7);
    // With all colour bits set, anything spilling over would show in the slot byte.
    toolpath.SetSimulationColour(0xFFFFFF);
    EXPECT_EQ(toolpath.GetColourWord(), 0x07FFFFFFu);
    EXPECT_EQ(toolpath.GetSlotNumber(), 7);
    EXPECT_EQ(toolpath.GetSimulationColour(), 0xFFFFFFu);
    // Going from 255 to 2 shows that the old slot is cleared first: merging the bits would leave
    // 0xFF and not 0x02.
    toolpath.SetSlotNumber(255);
    toolpath.SetSlotNumber(2);
    EXPECT_EQ(toolpath.GetColourWord(), 0x02FFFFFFu);
}

TEST_F(Toolpath, IdentityNotesAndSheet)
{
    mcToolpath toolpath;
    EXPECT_FALSE(toolpath.GetId().IsNull());
    EXPECT_FALSE(toolpath.HasGroupId());
    // A toolpath without a group belongs to no group, not even to the null one, although the two
    // ids would compare equal.
    EXPECT_FALSE(toolpath.IsInGroup(GUID::Null()));
    const GUID group = GUID::Create();
    toolpath.SetGroupId(group);
    EXPECT_TRUE(toolpath.IsInGroup(group));
    EXPECT_FALSE(toolpath.IsInGroup(GUID::Null()));
    toolpath.SetName("A");
    // An empty name is ignored and the earlier one stays.
    toolpath.SetName("");
    EXPECT_EQ(toolpath.GetName(), "A");
    EXPECT_EQ(toolpath.GetNotes(), "");
    // A sheet of -1 means none. GetActiveSheet then answers 0, the same as for the first sheet, so
    // only HasActiveSheet can tell the two apart.
    toolpath.SetActiveSheet(-1);
    EXPECT_FALSE(toolpath.HasActiveSheet());
    EXPECT_EQ(toolpath.GetActiveSheet(), 0);
    toolpath.SetActiveSheet(0);
    EXPECT_TRUE(toolpath.HasActiveSheet());
    toolpath.RemoveActiveSheet();
    EXPECT_FALSE(toolpath.HasActiveSheet());

    mcToolpath other;
    other.SetGroupId(GUID::Create());
    other.SetNotes("other");
    // The four flags choose what is taken over; with none set the call reports that it did
    // nothing.
    EXPECT_FALSE(toolpath.CopySettingsFrom(other, false, false, false, false));
    // With the last three set, the id, the group and the notes all come from the other toolpath.
    EXPECT_TRUE(toolpath.CopySettingsFrom(other, false, true, true, true));
    EXPECT_EQ(toolpath.GetId(), other.GetId());
    EXPECT_EQ(toolpath.GetGroupId(), other.GetGroupId());
    EXPECT_EQ(toolpath.GetNotes(), "other");
}

// -- Lengths and time.

TEST_F(Toolpath, MachiningTimeByRatesAndScaleFactor)
{
    HandMadeMoves m;
    m.Point(9, {0, 0, 0});
    m.Line(3, {0, 0, 0}, {300, 0, 0});
    m.Line(3, {300, 0, 0}, {300, 300, 0});
    m.Point(10, {300, 300, 0});
    // The feed rate of 1000 in unit 1 is what the 600 mm below are timed with; the rate passed to
    // MachiningTime is for the rapids and retracts.
    mcToolpath toolpath("Feeds", EndMill(1000, 100, 1), mcToolpathPosData(), nullptr);
    toolpath.SetMoves(m.Take(), m.Length());
    // 600 mm at 1000 mm/min is 36 s, doubled by the scale factor.
    EXPECT_EQ(toolpath.MachiningTime(100, 0, 2.0), 72);

    HandMadeMoves r;
    r.Point(9, {0, 0, 0});
    r.Line(2, {0, 0, 0}, {500, 0, 0});
    r.Line(8, {500, 0, 0}, {500, 0, 100});
    // A dwell is given in seconds, so it enters the time directly whatever the rate.
    r.Dwell({500, 0, 100}, 2.5);
    r.Point(10, {500, 0, 100});
    toolpath.SetMoves(r.Take(), r.Length());
    struct Case {
        double rate;
        int units;
        double scale;
        int seconds;
    };
    // The scale factor stretches the retract but neither the rapid nor the dwell: at scale 3, 10 +
    // 2 x 3 + 2.5 = 18.5, and the total is cut to whole seconds, 18. At 1 in/s, 19.7 + 3 + 2.5 =
    // 25.2 gives 25.
    const Case cases[] = {
        // A rate of 0 or less counts as 50 mm/s: 10 s of rapid, 2 s of retract, 2.5 s of dwell.
        {0.0, 4, 1.0, 14},
        {-1.0, 1, 1.0, 14},
        {-1.0, 1, 3.0, 18},
        // 100 mm/s: 5 + trunc(1 x 1) + 2.5.
        {100.0, 0, 1.0, 8},
        // 6 m/min is 100 mm/s.
        {6.0, 2, 1.0, 8},
        // 1 in/s: 500 / 25.4 = 19.7 s of rapid, the retract's 3.9 s truncated with the scale.
        {1.0, 3, 1.0, 25},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toolpath.MachiningTime(c.rate, c.units, c.scale), c.seconds) << c.rate << " " << c.units;

    mcToolpath noTool;
    // Without a tool there are no rates to time with, and -1 says so.
    EXPECT_EQ(noTool.GetMachiningTime(true), -1);
}

TEST_F(Toolpath, RateTimeReadsTheRateByItsUnits)
{
    mcToolpath metric;
    struct Case {
        double rate;
        int units;
        double seconds; // for 254 mm
    };
    // The codes are 0 mm/s, 1 mm/min, 2 m/min, 3 in/s, 4 in/min and 5 ft/min; 9 and -1 are read as
    // mm/s. 50 ft/min is 600 in/min, or 10 in/s, which covers 254 mm in a second. A rate of 0 is
    // replaced by 0.0001, so the division stays finite.
    const Case cases[] = {
        {254.0, 0, 1.0}, {254.0 * 60, 1, 1.0}, {0.254 * 60, 2, 1.0}, {10.0, 3, 1.0},           {600.0, 4, 1.0},
        {50.0, 5, 1.0},  {254.0, 9, 1.0},      {254.0, -1, 1.0},     {0.0, 0, 254.0 / 0.0001},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(metric.RateTime(254.0, c.rate, c.units), c.seconds, 1e-9 * c.seconds) << c.units;

    testsupport::ScopedUnits inches(false);
    // Must be made after the units change, since the toolpath takes its units when it is built.
    mcToolpath inch; // its position data, and so its lengths, are in inches
    ASSERT_FALSE(inch.IsInMM());
    // 10 inches are 254 mm, so at 254 mm/s they take one second.
    EXPECT_NEAR(inch.RateTime(10.0, 254.0, 0), 1.0, 1e-12);
}

// One move of each kind with lengths that are easy to check: 5 from a 3-4-5 triangle, 27 straight
// down, 13 straight up.
TEST_F(Toolpath, MoveLengthsByKind)
{
    HandMadeMoves m;
    m.Point(9, {0, 0, 20});
    m.Line(2, {0, 0, 20}, {3, 4, 20});
    m.Line(7, {3, 4, 20}, {3, 4, -7});
    // The header's sweep of 10 degrees does not fit its two feeds. The expected 10 mm is the sum
    // of their straight lengths, 5 each, so the header itself adds nothing.
    m.Arc({3, 4, -7}, {{6, 8, -7}, {9, 12, -7}}, 5, 0.1, {0, 0, -7}, {6, 8, -7}, 10);
    m.Line(8, {9, 12, -7}, {9, 12, 6});
    m.Dwell({9, 12, 6}, 1.25);
    m.Point(10, {0, 0, 20});
    mcToolpath toolpath;
    toolpath.SetMoves(m.Take(), m.Length());
    const mcMoveLengths& lengths = toolpath.GetMoveLengths();
    EXPECT_EQ(lengths.valid, 1);
    EXPECT_DOUBLE_EQ(lengths.rapid, 5.0);
    EXPECT_DOUBLE_EQ(lengths.plunge, 27.0);
    EXPECT_DOUBLE_EQ(lengths.feed, 10.0);
    EXPECT_DOUBLE_EQ(lengths.retract, 13.0);
    EXPECT_DOUBLE_EQ(lengths.dwell, 1.25);
    EXPECT_DOUBLE_EQ(lengths.lowestZ, -7.0);

    mcToolpath empty;
    // Without moves the lowest Z is 0 and not the starting value of a search for a minimum.
    EXPECT_EQ(empty.GetMoveLengths().lowestZ, 0.0);
}

TEST_F(Toolpath, RotaryMovesOfARotaryToolpathAreMeasuredAroundTheAxis)
{
    HandMadeMoves m;
    m.Point(9, {0, 0, 20});
    m.Rotary(259, {0, 0, 10}, {5, 0, 10}, 0.0f, 90.0f); // a quarter turn at radius 10, 5 along X
    m.Rotary(259, {5, 0, 10}, {8, 0, 10}, 0.0f, 0.0f);  // no A: measured straight
    m.Point(10, {0, 0, 20});
    mcToolpath toolpath;
    toolpath.SetMoves(m.Take(), m.Length());
    // Until the toolpath is marked rotary the angle is ignored and both moves are measured
    // straight, 5 + 3.
    EXPECT_NEAR(toolpath.GetMoveLengths().feed, 8.0, 1e-12);

    toolpath.SetBool("IsRotaryToolpath", true);
    // Setting the moves again makes the lengths be measured afresh, now with the rotary mark in
    // force.
    toolpath.SetMoves(m.Take(), m.Length());
    // trunc(2 x 90 + 0.5) + 1 = 181 equal steps, each a chord of the helix.
    const int steps = 181;
    const double pi = 3.14159265358979323846;
    // A chord across an angle is twice the radius times the sine of half that angle; here 90
    // degrees are shared among 181 steps.
    const double chordAcross = 2.0 * 10.0 * std::sin(pi / 2.0 / steps / 2.0);
    const double along = 5.0 / steps;
    // About 16.48 for the quarter turn, against 5 when measured straight, plus the 3 mm of the
    // move without an angle.
    const double expected = steps * std::sqrt(chordAcross * chordAcross + along * along) + 3.0;
    EXPECT_NEAR(toolpath.GetMoveLengths().feed, expected, 1e-9);
}

// -- Edits.

TEST_F(Toolpath, LimitDepthRaisesOnlyWhatLiesBelow)
{
    HandMadeMoves m = SmallCut();
    // Offset 128 is the first feed; 12 and 24 within a record are the Z of its start and of its
    // end. Only the start lies below the first limit.
    m.Put(128 + 12, -8.0f); // the feed from -8 ...
    m.Put(128 + 24, -2.0f); // ... to -2
    mcToolpath toolpath;
    toolpath.SetMoves(m.Take(), m.Length());
    toolpath.LimitDepth(-5.0);
    // The same pointer is read again after the second limit, which works because the edit writes
    // into the buffer where it lies.
    const uint8_t* b = toolpath.GetMoves();
    EXPECT_EQ(At<float>(b, 128 + 12), -5.0f);
    EXPECT_EQ(At<float>(b, 128 + 24), -2.0f);
    // The plunge ends at -3, above the limit of -5, and stays.
    EXPECT_EQ(At<float>(b, 64 + 24), -3.0f);

    // Now the limit lies above the whole cut, so the arc is reached as well.
    toolpath.LimitDepth(-1.0);
    // The arc header takes the depth with its feeds: start, end, centre and mid point.
    for (size_t z : {160 + 12, 160 + 24, 160 + 56, 160 + 68, 248 + 12, 280 + 24})
        EXPECT_EQ(At<float>(b, z), -1.0f) << z;
    // The start height of 20 is above both limits.
    EXPECT_EQ(At<float>(b, 0 + 12), 20.0f);
}

TEST_F(Toolpath, ScaleScalesEveryPointAndTheArcs)
{
    const HandMadeMoves m = SmallCut();
    mcToolpath toolpath;
    toolpath.SetMoves(m.Take(), m.Length());
    // Zero would collapse the moves to a point and a negative factor would mirror them; both are
    // ignored and each byte stays.
    for (double factor : {0.0, -2.0}) {
        toolpath.Scale(factor);
        EXPECT_EQ(std::vector<uint8_t>(toolpath.GetMoves(), toolpath.GetMoves() + m.Length()), m.Bytes());
    }
    toolpath.Scale(25.4);
    const uint8_t* b = toolpath.GetMoves();
    // The stored points are floats, so the expected values are formed in single precision too and
    // can be compared exactly.
    const float f = 25.4f;
    EXPECT_EQ(At<float>(b, 32 + 16), 10.0f * f);
    EXPECT_EQ(At<float>(b, 64 + 24), -3.0f * f);
    EXPECT_EQ(At<float>(b, 160 + 4), 20.0f * f);
    EXPECT_EQ(At<float>(b, 160 + 48), 25.0f * f);
    EXPECT_EQ(At<float>(b, 160 + 64), 5.0f * f);
    // The radius is stored as a double but scaled by the float factor: 25.4f widened is not quite
    // 25.4, and the expectation follows it.
    EXPECT_DOUBLE_EQ(At<double>(b, 160 + 32), 5.0 * f);
    // A sweep is an angle and does not change with size.
    EXPECT_EQ(At<double>(b, 160 + 72), 180.0);
    EXPECT_EQ(At<float>(b, 280 + 16), 30.0f * f);
}

// Turns the moves by 90 degrees, where each expected value can be read off by swapping
// coordinates, and looks at the places where records keep points outside the common head.
TEST_F(Toolpath, TransformMovesPointsArcsAndDrillBanks)
{
    HandMadeMoves m;
    m.Point(9, {0, 0, 20});
    m.Line(2, {0, 0, 20}, {10, 0, 6});
    const size_t arc = m.Arc({10, 0, -1}, {{12, 2, -1}, {14, 0, -1}}, 2.0, 1.0, {12, 0, -1}, {12, 2, -1}, 180.0);
    // The group's head takes 52 bytes, with its third point at 40. A 64-byte record per spindle
    // follows, with the third point at 32, so two spindles start at 52 and 116 and the group's end
    // record at 180.
    const size_t group = m.DrillBank({20, 0, 6}, {20, 0, 6}, {20, 0, -4}, {{21, 0, -4}, {22, 0, -4}});
    m.Point(10, {0, 0, 20});
    mcToolpath toolpath;
    toolpath.SetMoves(m.Take(), m.Length());
    geMatrix3 m2;
    m2 = geMatrix3::rotation(90.0, gePoint2(0, 0));
    toolpath.Transform(m2);
    const uint8_t* b = toolpath.GetMoves();
    // The cosine of 90 degrees is not exactly zero in floating point, so turned points are
    // compared with a small tolerance.
    const auto near = [](float v, float e) { return std::fabs(v - e) < 1e-5f; };
    // (x, y) turns to (-y, x); Z stays.
    EXPECT_TRUE(near(At<float>(b, 32 + 16), 0.0f) && near(At<float>(b, 32 + 20), 10.0f));
    EXPECT_TRUE(near(At<float>(b, arc + 48), 0.0f) && near(At<float>(b, arc + 52), 12.0f));
    EXPECT_TRUE(near(At<float>(b, arc + 60), -2.0f) && near(At<float>(b, arc + 64), 12.0f));
    // A rotation keeps lengths, so the radius must come out as it went in.
    EXPECT_NEAR(At<double>(b, arc + 32), 2.0, 1e-5);
    // The arc header is 88 bytes long, so this is the end point of its first feed, (12, 2) turned
    // to (-2, 12).
    EXPECT_TRUE(near(At<float>(b, arc + 88 + 16), -2.0f) && near(At<float>(b, arc + 88 + 20), 12.0f));
    EXPECT_EQ(At<float>(b, arc + 88 + 24), -1.0f);
    // Every point of the group: head start, end and third point, each spindle's, the end record's.
    EXPECT_TRUE(near(At<float>(b, group + 4), 0.0f) && near(At<float>(b, group + 8), 20.0f));
    EXPECT_TRUE(near(At<float>(b, group + 40), 0.0f) && near(At<float>(b, group + 44), 20.0f));
    EXPECT_EQ(At<float>(b, group + 48), -4.0f);
    EXPECT_TRUE(near(At<float>(b, group + 52 + 32), 0.0f) && near(At<float>(b, group + 52 + 36), 21.0f));
    EXPECT_TRUE(near(At<float>(b, group + 116 + 32), 0.0f) && near(At<float>(b, group + 116 + 36), 22.0f));
    EXPECT_TRUE(near(At<float>(b, group + 180 + 16), 0.0f) && near(At<float>(b, group + 180 + 20), 20.0f));
}

// Shows which points of a group count for lengths and depths and which are reached only by the
// edits.
TEST_F(Toolpath, DrillBankGroupsCountInTheLengthsAndReachTheDepthEdits)
{
    HandMadeMoves m;
    m.Point(9, {0, 0, 20});
    m.Line(2, {0, 0, 20}, {20, 0, 6});
    // The second spindle goes down to -9, deeper than the head's -4. The lengths follow the head,
    // so the difference shows that the spindles do not enter them.
    const size_t group = m.DrillBank({20, 0, 6}, {20, 0, 6}, {20, 0, -4}, {{21, 0, -4}, {22, 0, -9}});
    m.Point(10, {0, 0, 20});
    mcToolpath toolpath;
    toolpath.SetMoves(m.Take(), m.Length());
    // Half of the 10 mm from the head's start to its third point down, half back up.
    EXPECT_DOUBLE_EQ(toolpath.GetMoveLengths().plunge, 5.0);
    EXPECT_DOUBLE_EQ(toolpath.GetMoveLengths().retract, 5.0);
    // The lowest Z is that of the moves' ends; third points are not ends.
    EXPECT_DOUBLE_EQ(toolpath.GetMoveLengths().lowestZ, 6.0);

    // The head's third point at -4 lies above the limit and stays, while the second spindle's at
    // -9 is raised.
    toolpath.LimitDepth(-6.0);
    const uint8_t* b = toolpath.GetMoves();
    EXPECT_EQ(At<float>(b, group + 48), -4.0f);
    EXPECT_EQ(At<float>(b, group + 116 + 40), -6.0f);
    toolpath.Scale(2.0);
    EXPECT_EQ(At<float>(b, group + 40), 40.0f);
    EXPECT_EQ(At<float>(b, group + 116 + 32), 44.0f);
    EXPECT_EQ(At<float>(b, group + 180 + 4), 40.0f);
    // Scaled by 2, the head's 10 mm become 20, half of which is 10. The lengths are thus worked
    // out again after an edit and not served from before it.
    EXPECT_DOUBLE_EQ(toolpath.GetMoveLengths().plunge, 10.0);
}

// Three runs linked by rapids become one: the rapids between them turn into feeds, the inner run
// markers go, and the rapid that leads to the first run stays.
TEST_F(Toolpath, JoinRunsMakesOneRun)
{
    HandMadeMoves m;
    m.Point(9, {0, 0, 20});
    m.Line(2, {0, 0, 20}, {0, 0, -1});
    m.Point(0, {0, 0, -1});
    m.Line(3, {0, 0, -1}, {10, 0, -1});
    m.Point(1, {10, 0, -1});
    m.Line(2, {10, 0, -1}, {20, 0, -1});
    m.Point(0, {20, 0, -1});
    m.Line(3, {20, 0, -1}, {30, 0, -1});
    m.Point(1, {30, 0, -1});
    m.Line(2, {30, 0, -1}, {40, 0, -1});
    m.Point(0, {40, 0, -1});
    m.Arc({40, 0, -1}, {{45, 5, -1}, {50, 0, -1}}, 5, 1, {45, 0, -1}, {45, 5, -1}, 180);
    m.Point(1, {50, 0, -1});
    m.Point(10, {1, 2, 3});
    mcToolpath toolpath;
    // Given before there are moves, so it is remembered; the end record at (1, 2, 3) is later
    // replaced by one at this point.
    toolpath.SetStartPoint(7, 8, 9);
    toolpath.SetMoves(m.Take(), m.Length());
    ASSERT_TRUE(toolpath.JoinRuns());
    // The middle six feeds are the first run's, a former rapid, the second run's, another former
    // rapid, and the arc's two.
    const int32_t expected[] = {9, 2, 0, 3, 3, 3, 3, 3, 3, 1, 10};
    const uint8_t* b = toolpath.GetMoves();
    // Dropping the 88-byte arc header leaves eleven records of 32 bytes each.
    ASSERT_EQ(toolpath.GetMovesLength(), 32 * 11);
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(At<int32_t>(b, 32 * i), expected[i]) << i;
    // The arc's feeds stay, its header goes; the new end record sits at the start point.
    EXPECT_EQ(At<float>(b, 32 * 7 + 16), 45.0f);
    EXPECT_EQ(At<float>(b, 32 * 10 + 4), 7.0f);
    EXPECT_EQ(At<float>(b, 32 * 10 + 24), 9.0f);

    HandMadeMoves noRun;
    noRun.Point(9, {0, 0, 20});
    noRun.Line(2, {0, 0, 20}, {10, 0, 20});
    // A run end without a run start gives nothing to join, so the call fails and the buffer must
    // not change.
    noRun.Point(1, {10, 0, 20});
    noRun.Line(2, {10, 0, 20}, {20, 0, 20});
    noRun.Point(10, {0, 0, 20});
    toolpath.SetMoves(noRun.Take(), noRun.Length());
    EXPECT_FALSE(toolpath.JoinRuns());
    EXPECT_EQ(std::vector<uint8_t>(toolpath.GetMoves(), toolpath.GetMoves() + noRun.Length()), noRun.Bytes());
}

TEST_F(Toolpath, StartEndAndFirstCutPoints)
{
    const HandMadeMoves m = SmallCut();
    mcToolpath toolpath;
    float point[4];
    // Without moves there is no end, and FLT_MAX marks that.
    toolpath.GetEndPoint(point);
    EXPECT_EQ(point[0], FLT_MAX);
    EXPECT_TRUE(toolpath.SetStartPoint(1, 2, 3));
    toolpath.SetMoves(m.Take(), m.Length());
    toolpath.GetEndPoint(point);
    // The end of the last move, the retract at (30, 0, 6), and not the end record at (0, 0, 20).
    EXPECT_EQ(point[0], 30.0f);
    EXPECT_EQ(point[2], 6.0f);
    toolpath.GetFirstCutPoint(point);
    EXPECT_EQ(point[0], 10.0f);
    // The point above the first cut where the opening rapid arrives, at height 6, and not the
    // bottom of the plunge.
    EXPECT_EQ(point[2], 6.0f);

    // Moves both points of the start record and the start of the rapid behind it. The rapid's
    // target stays, so the tool still arrives at the same cut.
    ASSERT_TRUE(toolpath.SetStartPoint(-5, -6, 30));
    const uint8_t* b = toolpath.GetMoves();
    EXPECT_EQ(At<float>(b, 4), -5.0f);
    EXPECT_EQ(At<float>(b, 24), 30.0f);
    EXPECT_EQ(At<float>(b, 32 + 4), -5.0f);
    EXPECT_EQ(At<float>(b, 32 + 12), 30.0f);
    EXPECT_EQ(At<float>(b, 32 + 16), 10.0f);

    // The box begins at X 10 and not at the start point's -5: the approach does not count. The
    // arc's middle point gives the upper Y of 5.
    const geBox2 box = toolpath.Get2DExtent();
    EXPECT_EQ(box.min.x, 10.0);
    EXPECT_EQ(box.max.x, 30.0);
    EXPECT_EQ(box.max.y, 5.0);

    HandMadeMoves plungeFirst;
    plungeFirst.Point(9, {0, 0, 20});
    // A plunge follows the start directly. Moving the start would slant it, so the call refuses
    // when there is no rapid to take up the change.
    plungeFirst.Line(7, {0, 0, 20}, {0, 0, 0});
    plungeFirst.Point(10, {0, 0, 20});
    toolpath.SetMoves(plungeFirst.Take(), plungeFirst.Length());
    EXPECT_FALSE(toolpath.SetStartPoint(0, 0, 0));
}

// The check lets a start record be longer than a head; moving the start point rewrites only its
// points, so the walk still steps over its tail, which here reads as a record far past the end.
TEST_F(Toolpath, SetStartPointKeepsTheSizeOfALongStartRecord)
{
    HandMadeMoves m;
    // Declares a start record of 64 bytes, twice the head, so its tail covers bytes 32 to 63.
    m.Head(9, {0, 0, 20}, {0, 0, 20}, 64);
    m.Put(32, int32_t(mrFeed));
    // Read as a record, the tail would be a feed of 1048576 bytes. A start record cut back to 32
    // would send the walk straight into it.
    m.Put(32 + 28, int32_t(1 << 20));
    m.Line(2, {0, 0, 20}, {10, 0, 6});
    m.Line(7, {10, 0, 6}, {10, 0, -1});
    m.Point(10, {0, 0, 20});
    ASSERT_TRUE(IsValidMoveBuffer(m.Bytes().data(), m.Length()));
    mcToolpath toolpath;
    toolpath.SetMoves(m.Take(), m.Length());

    ASSERT_TRUE(toolpath.SetStartPoint(-5, -6, 30));
    const uint8_t* b = toolpath.GetMoves();
    EXPECT_TRUE(IsValidMoveBuffer(b, toolpath.GetMovesLength()));
    EXPECT_EQ(At<int32_t>(b, 0), 9);
    // The size is what steps the walk over the tail, so it must survive the edit.
    EXPECT_EQ(At<int32_t>(b, 28), 64);
    EXPECT_EQ(At<float>(b, 4), -5.0f);
    EXPECT_EQ(At<float>(b, 24), 30.0f);
    EXPECT_EQ(std::vector<uint8_t>(b + 32, b + 64),
              std::vector<uint8_t>(m.Bytes().begin() + 32, m.Bytes().begin() + 64));
    // The real second record begins at 64, behind the tail.
    EXPECT_EQ(At<float>(b, 64 + 4), -5.0f); // the rapid behind it leaves from the new point
    EXPECT_EQ(At<float>(b, 64 + 12), 30.0f);
    EXPECT_EQ(At<float>(b, 64 + 16), 10.0f);
}

// A stored drilling toolpath (found by the fuzz target) whose start record hides older records
// in its tail: bounded, edited and given new position data, its moves stay one valid buffer, and
// the run order optimiser walks and rewrites them.
TEST_F(Toolpath, StoredLongStartRecordSurvivesTheEditsAndTheOptimiser)
{
    std::ifstream file(std::string(CALVORA_TESTDATA) +
                           "/fuzz/toolpath/start-point-edit-shortened-a-long-start-record.bin",
                       std::ios::binary);
    ASSERT_TRUE(file.good());
    const std::unique_ptr<mcToolpath> toolpath =
        Load(std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
    // The class tag decides what is built, so reading through the base class still gives a
    // drilling toolpath.
    ASSERT_NE(dynamic_cast<mcDrillingToolpath*>(toolpath.get()), nullptr);
    // Makes sure that the stored sample still has a start record longer than a head; without one
    // the test would prove nothing.
    ASSERT_GT(At<int32_t>(toolpath->GetMoves(), 28), 32);
    // Counts the run starts in whatever buffer the toolpath holds at that moment, so it asks for
    // the moves anew on each call.
    auto runStarts = [&] {
        int n = 0;
        for (const uint8_t* r = toolpath->GetMoves(); r; r = NextMoveRecord(r, mcMoveAbilities{}))
            n += GetRecordType(r) == mrRunStart;
        return n;
    };
    const int runs = runStarts();

    toolpath->Scale(25.4);
    toolpath->LimitDepth(-2.0);
    toolpath->Transform(geMatrix3::rotation(45, gePoint2(0, 0)));
    mcToolpathPosData moved = toolpath->GetPosData();
    // The gap and the home both change and a depth offset comes on top, so heights, start point
    // and cuts are all rewritten in one call.
    moved.SetSafeZGap(moved.GetSafeZGap() + 1.0);
    moved.SetHome(1, 2, 40);
    toolpath->ApplyPositionData(moved, -0.5);
    ASSERT_TRUE(IsValidMoveBuffer(toolpath->GetMoves(), toolpath->GetMovesLength()));
    EXPECT_EQ(At<float>(toolpath->GetMoves(), 4), 1.0f);
    EXPECT_EQ(At<float>(toolpath->GetMoves(), 24), 40.0f);
    EXPECT_EQ(runStarts(), runs);

    mcSequencingData sequencing;
    // Strategy 10 keeps the order, so the walk and the rewriting are tested without depending on a
    // search.
    ASSERT_TRUE(sequencing.ParseOptionText("V1|1|10|"));
    mcTPO_Optimiser optimiser(toolpath.get(), sequencing);
    EXPECT_TRUE(optimiser.OptimiseToolpath(toolpath.get()));
    ASSERT_TRUE(IsValidMoveBuffer(toolpath->GetMoves(), toolpath->GetMovesLength()));
    // The number of runs must survive the rewriting as it survived the edits.
    EXPECT_EQ(runStarts(), runs);
}

TEST_F(Toolpath, PositionDataMovesSafeHeightsAndShiftsCuts)
{
    // The records start at 0, 32 (rapid), 64 (plunge), 96 (feed), 128 (arc), 216 and 248 (its
    // feeds), 280 (retract), 312 (rapid) and 344 (end). With the surface at Z 0 and a gap of 6,
    // the safe height is 6.
    HandMadeMoves m;
    m.Point(9, {0, 0, 20});
    m.Line(2, {0, 0, 20}, {10, 0, 6});
    m.Line(7, {10, 0, 6}, {10, 0, -3});
    m.Line(3, {10, 0, -3}, {20, 0, -3});
    m.Arc({20, 0, -3}, {{25, 5, -3}, {30, 0, -3}}, 5.0, 1.0, {25, 0, -3}, {25, 5, -3}, 180.0);
    m.Line(8, {30, 0, -3}, {30, 0, 6});
    m.Line(2, {30, 0, 6}, {40, 0, 6});
    m.Point(10, {0, 0, 20});
    mcToolpath toolpath;
    toolpath.SetMoves(m.Take(), m.Length());

    // Same position data, a depth offset of -1: every cutting height shifts, safe heights stay.
    toolpath.ApplyPositionData(toolpath.GetPosData(), -1.0);
    // Kept across the following edits, which rely on being written into the same buffer.
    const uint8_t* b = toolpath.GetMoves();
    EXPECT_EQ(At<float>(b, 32 + 24), 6.0f);  // rapid ends at safe height
    EXPECT_EQ(At<float>(b, 64 + 12), 6.0f);  // plunge starts there
    EXPECT_EQ(At<float>(b, 64 + 24), -4.0f); // and ends deeper
    EXPECT_EQ(At<float>(b, 96 + 12), -4.0f);
    EXPECT_EQ(At<float>(b, 96 + 24), -4.0f);
    EXPECT_EQ(At<float>(b, 128 + 12), -4.0f); // the arc header follows its feeds
    EXPECT_EQ(At<float>(b, 128 + 24), -4.0f);
    EXPECT_EQ(At<float>(b, 128 + 56), -4.0f);
    EXPECT_EQ(At<float>(b, 128 + 68), -4.0f);
    EXPECT_EQ(At<float>(b, 280 + 12), -4.0f); // retract starts deeper
    EXPECT_EQ(At<float>(b, 280 + 24), 6.0f);

    // New safe gap 10 and home: heights at the old safe height move there.
    mcToolpathPosData raised = toolpath.GetPosData();
    // The safe height moves from 6 to 10. Heights equal to the old one follow it, while the cut at
    // -4 stays, as this call has no depth offset.
    raised.SetSafeZGap(10.0);
    raised.SetHome(1, 2, 25);
    toolpath.ApplyPositionData(raised, 0.0);
    EXPECT_EQ(At<float>(b, 32 + 24), 10.0f);
    EXPECT_EQ(At<float>(b, 64 + 12), 10.0f);
    EXPECT_EQ(At<float>(b, 64 + 24), -4.0f);
    EXPECT_EQ(At<float>(b, 280 + 24), 10.0f);
    EXPECT_EQ(At<float>(b, 312 + 12), 10.0f);
    EXPECT_EQ(At<float>(b, 312 + 24), 10.0f);
    EXPECT_EQ(At<float>(b, 4), 1.0f);
    EXPECT_EQ(At<float>(b, 12), 25.0f);
    // The first rapid leaves from the start record, so it has to take the new home height as well.
    EXPECT_EQ(At<float>(b, 32 + 12), 25.0f);
    EXPECT_EQ(toolpath.GetPosData().GetSafeZGap(), 10.0);

    // Nothing to change: the bytes stay as they are.
    const std::vector<uint8_t> before(b, b + toolpath.GetMovesLength());
    // With the same data and no offset the call must not disturb even a rounding digit.
    toolpath.ApplyPositionData(raised, 0.0);
    EXPECT_EQ(std::vector<uint8_t>(b, b + toolpath.GetMovesLength()), before);
}

TEST_F(Toolpath, ZAtDepthGoesThroughTheJobsBlock)
{
    EXPECT_EQ(ZAtDepth(2.5), -2.5f); // no block: the surface is Z 0
    mcMaterialBlock block;
    // A block 10 thick with Z 0 at its middle has its surface at 5, so a depth of 2 lies at 3.
    ASSERT_TRUE(block.SetBlock(true, 100, 100, 10, mcMaterialBlock::XYLowerLeft, {0, 0}, mcMaterialBlock::ZMiddle));
    // The hook returns the address of the local block, which is declared first and so outlives it.
    testsupport::ScopedJobHooks job({nullptr, [&] { return &block; }, nullptr});
    EXPECT_EQ(ZAtDepth(2.0), 3.0f);
    // Rounded to single precision.
    EXPECT_EQ(ZAtDepth(0.1), static_cast<float>(5.0 - 0.1));
}

// -- Bounds.

TEST_F(Toolpath, BoundsWrapAroundTheRotaryAxis)
{
    // The wrapping state is global; the guard clears it however the test ends, so later tests find
    // it off.
    struct WrapScope {
        ~WrapScope() { ResetRotaryWrapping(); }
    } wrapScope;
    HandMadeMoves m;
    m.Point(9, {0, 0, 0});
    m.Line(3, {0, 0, 0}, {0, 50, 0}); // half a turn of a 100 circumference
    m.Point(10, {0, 0, 0});
    mcToolpath toolpath;
    toolpath.SetMoves(m.Take(), m.Length());
    geBox3 flat = toolpath.GetBounds();
    EXPECT_EQ(flat.max.y, 50.0);

    // Wraps Y round the X axis: axis code 2, a circumference of 100 and an offset of 10 added to
    // the height as radius.
    GetRotaryWrapState() = {2, 100.0f, 10.0f};
    // Bounds are kept once worked out, and changing the global state does not tell the toolpath,
    // so it has to be told.
    toolpath.InvalidateBounds();
    const geBox3 wrapped = toolpath.GetBounds();
    // Half a turn from the top at radius 10: across from -0 to 10 only through the points between.
    EXPECT_NEAR(wrapped.max.y, 10.0, 1e-4);
    EXPECT_NEAR(wrapped.min.z, -10.0, 1e-4);
    EXPECT_NEAR(wrapped.max.z, 10.0, 1e-4);

    // A move shorter than a twentieth of the circumference adds only its ends.
    HandMadeMoves s;
    s.Point(9, {0, 0, 0});
    // A twentieth of 100 is 5 and this move is 4 long, so no points are put between. Its end is
    // turned by 14.4 degrees, which at radius 10 gives a Y of about 2.49.
    s.Line(3, {0, 0, 0}, {0, 4, 0});
    s.Point(10, {0, 0, 0});
    toolpath.SetMoves(s.Take(), s.Length());
    const geBox3 shortMove = toolpath.GetBounds();
    EXPECT_NEAR(shortMove.max.y, 10.0 * std::sin(4.0 / 100.0 * 2.0 * 3.14159265358979), 1e-4);
}

// -- Wrapped bounds and lengths against their straightforward computation.

namespace wrapref {

constexpr double kPi = 3.14159265358979323846;
// Used in sums that are compared bit for bit, so a change in even the last digit could fail the
// test.
constexpr double kRadiansPerDegree = 0.017453292519943295;

// The plain computation: every wrapped point and every angle through sin and cos.
void ToCylinder(const RotaryWrapState& st, float* p)
{
    // The wrapped coordinate becomes an angle, circumference for 360 degrees, and is then cleared,
    // while the height becomes the radius. For a code other than 1 and 2 the point keeps its own
    // angle and gets no offset.
    if (st.axis == 1) {
        p[3] = p[0] / st.circumference * 360.0f;
        p[0] = 0.0f;
        p[2] += st.radialOffset;
    } else if (st.axis == 2) {
        // The extra 90 degrees puts Y 0 at the top. With a circumference of 100, Y 25 gives 180
        // degrees, hence Y = r and Z = 0, a quarter turn on.
        p[3] = p[1] / st.circumference * 360.0f + 90.0f;
        p[1] = 0.0f;
        p[2] += st.radialOffset;
    }
    // From here on the arithmetic is in double and is rounded to float only when stored. Widening
    // or narrowing at another place would change the last bits.
    const double r = p[2];
    const double theta = p[3] * kRadiansPerDegree;
    if (st.axis == 2) {
        p[1] = static_cast<float>(-r * std::cos(theta));
        p[2] = static_cast<float>(r * std::sin(theta));
    } else {
        // The quarter turn is added in radians here, after the conversion, and not in degrees as
        // for the other axis. At X 0 it gives X 0 and Z = r.
        const double phi = theta + kPi / 2.0;
        p[0] = static_cast<float>(-r * std::cos(phi));
        p[2] = static_cast<float>(r * std::sin(phi));
    }
    p[3] = 0.0f;
}

// Differences and root are taken in double and only the result is rounded to float, which decides
// in close cases whether a move counts as long.
float Distance3(const float a[3], const float b[3])
{
    const double dx = double(b[0]) - a[0];
    const double dy = double(b[1]) - a[1];
    const double dz = double(b[2]) - a[2];
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

// Wraps each record's two points and, for long moves, points between them. A straight flat move
// becomes a curve, so its ends alone would miss the bulge.
geBox3 Bounds(const uint8_t* moves, const RotaryWrapState& st)
{
    geBox3 box;
    const float step = 0.05f * st.circumference;
    for (const uint8_t* r = moves; r; r = NextMoveRecord(r, mcMoveAbilities{false, false, true})) {
        const mcMovePoint4 from = GetRecordStart(r);
        const mcMovePoint4 to = GetRecordEnd(r);
        float s[4] = {from.x, from.y, from.z, from.a};
        float e[4] = {to.x, to.y, to.z, to.a};
        // Measured on the flat points. The interpolation needs them flat too, so the two ends are
        // wrapped last, as ToCylinder overwrites them.
        const float length = Distance3(s, e);
        if (length > step) {
            // At least three parts. With a circumference of 100 the step is 5: a move of 50 gets
            // 10 parts and 9 points between, and one of 5.1 gets 3 parts and 2 points.
            const int n = std::max(3, static_cast<int>(length / step));
            for (int i = 1; i < n; ++i) {
                const float t = static_cast<float>(i) / static_cast<float>(n);
                float p[4];
                for (int k = 0; k < 4; ++k)
                    p[k] = s[k] + (e[k] - s[k]) * t;
                ToCylinder(st, p);
                box.extend(gePoint3(p[0], p[1], p[2]));
            }
        }
        ToCylinder(st, s);
        box.extend(gePoint3(s[0], s[1], s[2]));
        ToCylinder(st, e);
        box.extend(gePoint3(e[0], e[1], e[2]));
    }
    return box;
}

// Places a point on the circle given by its distance from the X axis and its A angle in degrees. Y
// and Z contribute nothing but that distance, so at angle 0 the point is at the top.
void AroundAxis(const float q[4], double out[3])
{
    const double radius = std::sqrt(double(q[1]) * q[1] + double(q[2]) * q[2]);
    const double angle = q[3] * kRadiansPerDegree;
    out[0] = q[0];
    out[1] = -radius * std::sin(angle);
    out[2] = radius * std::cos(angle);
}

// Measures a move around the X axis as a chain of chords, with X, radius and angle changing evenly
// from one end to the other.
double WrappedLength(const float s[4], const float e[4])
{
    const float aStart = s[3];
    const float aEnd = e[3];
    double from[3];
    double to[3];
    AroundAxis(s, from);
    AroundAxis(e, to);
    // About two steps for each degree: 90 degrees give trunc(180.5) + 1 = 181. With equal angles
    // there is one step, a single straight line.
    const int steps = static_cast<int>(std::trunc(2.0 * std::fabs(double(aEnd) - aStart) + 0.5)) + 1;
    const double r0 = std::sqrt(double(s[1]) * s[1] + double(s[2]) * s[2]);
    const double r1 = std::sqrt(double(e[1]) * e[1] + double(e[2]) * e[2]);
    double px = from[0], py = from[1], pz = from[2];
    double length = 0.0;
    for (int i = 1; i <= steps; ++i) {
        double x = to[0], y = to[1], z = to[2];
        // The last step uses the end point itself and not an interpolated one, so no rounding is
        // left over there.
        if (i < steps) {
            const double t = double(i) / steps;
            const double radius = r0 + (r1 - r0) * t;
            const double angle = (aStart + (double(aEnd) - aStart) * t) * kRadiansPerDegree;
            x = s[0] + (double(e[0]) - s[0]) * t;
            y = -radius * std::sin(angle);
            z = radius * std::cos(angle);
        }
        length += std::sqrt((x - px) * (x - px) + (y - py) * (y - py) + (z - pz) * (z - pz));
        px = x;
        py = y;
        pz = z;
    }
    return length;
}

// Rapid and feed lengths of a toolpath of rotary rapids and feeds and plain feeds.
void Lengths(const uint8_t* moves, double& rapid, double& feed)
{
    rapid = feed = 0.0;
    for (const uint8_t* r = moves; r; r = NextMoveRecord(r, mcMoveAbilities{false, false, true})) {
        // Rotary rapids go to the one sum and the rest to the other; the start record lands there
        // too but has no length.
        const int32_t type = GetRecordType(r);
        const mcMovePoint4 from = GetRecordStart(r);
        const mcMovePoint4 to = GetRecordEnd(r);
        const float s[4] = {from.x, from.y, from.z, from.a};
        const float e[4] = {to.x, to.y, to.z, to.a};
        // A rotary record whose angles are both 0 is measured straight, and that length is rounded
        // to float, unlike the one around the axis.
        const double length =
            IsRotaryRecord(type) && (s[3] != 0.0f || e[3] != 0.0f) ? WrappedLength(s, e) : Distance3(s, e);
        (type == mrRotaryRapid ? rapid : feed) += length;
    }
}

// Stricter than ==, as it tells -0 from 0 and notices a difference in the last bit.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace wrapref

TEST_F(Toolpath, WrappedBoundsAndLengthsMatchTheirPlainComputationBitForBit)
{
    struct WrapScope {
        ~WrapScope() { ResetRotaryWrapping(); }
    } wrapScope;
    // Moves that mostly chain, at few radii and nearby angles (as rows and passes do), with jumps,
    // long moves that need points between and rotary moves without A; a few A values repeat exactly.
    // Over a whole turn and more, and within a part of one, where the box ends inside the circle.
    const auto moves = [](float lo, float hi) {
        // The seed is fixed, and both computations read the same finished buffer, so the
        // comparison does not depend on which values the distributions yield.
        std::mt19937 random(29);
        std::uniform_real_distribution<float> coordinate(lo, hi);
        std::uniform_real_distribution<float> nudge(-2.0f, 2.0f);
        std::uniform_real_distribution<float> angle(-400.0f, 400.0f);
        std::uniform_real_distribution<float> turn(-20.0f, 20.0f);
        std::uniform_int_distribution<int> choice(0, 9);
        std::uniform_int_distribution<int> level(-5, 5);
        // Clamps to the span, so the small steps cannot wander out of the chosen part of the turn.
        const auto within = [&](float v) { return std::min(hi, std::max(lo, v)); };
        HandMadeMoves m;
        m.Point(9, {0, 0, 20});
        P3 at{lo, lo, 5};
        float a = 0.0f;
        for (int i = 0; i < 4000; ++i) {
            const int kind = choice(random);
            // About one move in ten jumps to a new place and angle, so its start differs from the
            // end before it; the others chain.
            if (kind == 0) {
                at = {coordinate(random), coordinate(random), nudge(random) * 5.0f};
                a = angle(random);
            }
            P3 to = at;
            // Kind 1 crosses the span in Y, which gives moves long enough to need points between.
            // Other kinds step by at most 2.
            to.y = kind == 1 ? coordinate(random) : within(to.y + nudge(random));
            to.x = within(to.x + nudge(random) / 4.0f);
            if (kind == 2)
                to.z = static_cast<float>(level(random));
            // Kind 3 repeats the angle exactly, 4 returns to 0, 5 lands on a whole degree and the
            // others turn by up to 2 degrees.
            const float aTo = kind == 3   ? a
                              : kind == 4 ? 0.0f
                              : kind == 5 ? std::round(a + turn(random))
                                          : a + turn(random) / 10.0f;
            const int32_t type = kind == 6 ? mrFeed : kind == 7 ? mrRotaryRapid : mrRotaryFeed;
            if (type == mrFeed)
                m.Line(type, at, to);
            else
                m.Rotary(type, at, to, a, aTo);
            at = to;
            // A plain feed carries no angle, so the next move starts again from 0.
            a = type == mrFeed ? 0.0f : aTo;
        }
        m.Point(10, {0, 0, 20});
        return m;
    };
    // Creeping over the extremes along X or Y: nearly every point pushes the box out by a hair.
    const auto creeping = [](float lo, float hi, bool alongY) {
        HandMadeMoves m;
        const auto point = [&](float v, float z) { return P3{alongY ? 0.0f : v, alongY ? v : 0.0f, z}; };
        m.Point(9, point(lo, 5.0f));
        // The second pass lowers the radius by 0.001, so its points fall just inside the box left
        // by the first and must not move it.
        for (const float z : {5.0f, 4.999f}) {
            P3 at = point(lo, z);
            for (int i = 1; i <= 3000; ++i) {
                // Worked out from the index and not by adding steps, so rounding does not build up
                // and the last point lands on hi.
                const P3 to = point(lo + (hi - lo) * static_cast<float>(i) / 3000.0f, z);
                m.Rotary(mrRotaryFeed, at, to, 0.0f, 0.0f);
                at = to;
            }
        }
        m.Point(10, point(hi, 4.999f));
        return m;
    };
    // Axis code, circumference and radial offset. They cover both axes, no offset, a negative one
    // that can turn the radius negative, and code 3, which wraps neither X nor Y.
    const RotaryWrapState states[] = {
        {2, 100.0f, 10.0f}, {1, 62.83185f, 5.0f}, {2, 157.07964f, 0.0f}, {1, 100.0f, -3.0f}, {3, 100.0f, 2.0f}};
    mcToolpath toolpath;
    // Needed for the lengths, which are measured around the axis only for a rotary toolpath.
    toolpath.SetBool("IsRotaryToolpath", true);
    // 0: moves, 1 and 2: creeping along X and along Y.
    for (const auto& [lo, hi, kind] : {std::tuple{-60.0f, 60.0f, 0}, std::tuple{5.0f, 35.0f, 0},
                                       std::tuple{-60.0f, 60.0f, 1}, std::tuple{-60.0f, 60.0f, 2}}) {
        const HandMadeMoves m = kind == 0 ? moves(lo, hi) : creeping(lo, hi, kind == 2);
        toolpath.SetMoves(m.Take(), m.Length());
        for (const RotaryWrapState& st : states) {
            GetRotaryWrapState() = st;
            // The moves stay the same from state to state, so without this the box of the state
            // before would be returned.
            toolpath.InvalidateBounds();
            const geBox3 box = toolpath.GetBounds();
            const geBox3 expected = wrapref::Bounds(toolpath.GetMoves(), st);
            EXPECT_TRUE(wrapref::SameBits(box.min.x, expected.min.x) && wrapref::SameBits(box.min.y, expected.min.y) &&
                        wrapref::SameBits(box.min.z, expected.min.z) && wrapref::SameBits(box.max.x, expected.max.x) &&
                        wrapref::SameBits(box.max.y, expected.max.y) && wrapref::SameBits(box.max.z, expected.max.z))
                << "set " << kind << " span " << lo << " axis " << st.axis << " offset " << st.radialOffset;
        }

        double rapid = 0.0;
        double feed = 0.0;
        // Lengths use the moves' own angles and not the wrapping state, so one comparison for each
        // buffer is enough.
        wrapref::Lengths(toolpath.GetMoves(), rapid, feed);
        mcMoveLengths lengths;
        toolpath.ComputeMoveLengths(lengths);
        // Rules out a match between two sums that were never filled.
        EXPECT_GT(feed, 0.0);
        EXPECT_TRUE(wrapref::SameBits(lengths.rapid, rapid)) << lengths.rapid - rapid;
        EXPECT_TRUE(wrapref::SameBits(lengths.feed, feed)) << lengths.feed - feed;
    }
}

// -- Through the drawing's interface.

TEST_F(Toolpath, ThePreviewsReachTheToolpathThroughItsInterface)
{
    mcToolpath toolpath;
    const HandMadeMoves m = SmallCut();
    toolpath.SetMoves(m.Take(), m.Length());
    // The drawing knows toolpaths by id only; this hook turns the id into the object, or into null
    // for an unknown one.
    testsupport::ScopedToolpathHooks hooks(
        {[&](const GUID& id) -> mcIToolpath* { return id == toolpath.GetId() ? &toolpath : nullptr; }, nullptr});

    kcCadToolpathPreview preview(toolpath.GetId(), std::make_unique<kdContourGroup>(), kcCadToolpathPreview::Plain, 6.0,
                                 true, false);
    ASSERT_EQ(preview.GetToolpath(), &toolpath);
    // The flag is set, but visibility also requires a place in the display list.
    EXPECT_FALSE(preview.GetToolpath()->IsVisible()); // not in the display list
    k3dDisplayList::Get().Add(&toolpath, false, false);
    EXPECT_TRUE(preview.GetToolpath()->IsVisible());
    const int64_t redraws = k3dDisplayList::Get().GetRedrawCount();
    // The second argument asks for a redraw. It is false here, so the flag changes and the redraw
    // count does not.
    toolpath.SetVisible(false, false);
    EXPECT_FALSE(preview.GetToolpath()->IsVisible());
    EXPECT_EQ(k3dDisplayList::Get().GetRedrawCount(), redraws);
    toolpath.SetVisible(true, true); // shown again, and the view asked to redraw
    EXPECT_EQ(k3dDisplayList::Get().GetRedrawCount(), redraws + 1);

    // Moving an outline of older jobs moves the toolpaths it lists.
    kcCadToolpathOutline outline;
    // The outline stores the id and finds the toolpath through the hook when it is moved.
    outline.AddToolpathId(toolpath.GetId());
    outline.Transform(geMatrix3::translation(gePoint2(5, -1)));
    // The rapid's target (10, 0) is shifted by (5, -1); the shift is flat, so Z stays at 6.
    EXPECT_EQ(At<float>(toolpath.GetMoves(), 32 + 16), 15.0f);
    EXPECT_EQ(At<float>(toolpath.GetMoves(), 32 + 20), -1.0f);
    EXPECT_EQ(At<float>(toolpath.GetMoves(), 32 + 24), 6.0f);
    // The list is shared by the whole program and the toolpath is local, so leaving it in would
    // keep a pointer to a dead object.
    k3dDisplayList::Get().Remove(&toolpath, false);
}

} // namespace

namespace {

// What an output was handed and asked; it outlives an output the simulation made and deleted.
struct OutputLog {
    std::vector<int32_t> kinds;
    // The toolpath passed to Begin; it stays null when the output was never begun.
    mcToolpath* begun = nullptr;
    int ended = 0;
    // The working count seen at the latest move, or -1 when no move arrived.
    int workingDuringMoves = -1;
};

// Accepts whatever it is handed and notes it in a log kept outside, so the log must live longer
// than the output. Rotary support is the one feature it can claim.
class RecordingOutput : public mcToolpathOutput {
public:
    explicit RecordingOutput(OutputLog& log, bool rotary = false) : m_log(log), m_rotary(rotary) {}
    bool Supports(int32_t feature) override { return feature == ofRotary && m_rotary; }
    bool Begin(mcToolpathInfo*, mcToolpath* toolpath, utParameterList*) override
    {
        m_log.begun = toolpath;
        return true;
    }
    int StartToolpath(mcToolpathInfo*) override { return 0; }
    bool Move(const mcOutputMove& move, bool, const mcTool*) override
    {
        m_log.kinds.push_back(move.kind);
        // Sampled during the walk, because the count is back to its old value by the time the
        // caller can look.
        m_log.workingDuringMoves = GetWorkingCount();
        return true;
    }
    bool End() override
    {
        ++m_log.ended;
        return true;
    }

private:
    OutputLog& m_log;
    bool m_rotary;
};

// Start, rapid, a drill-bank group of one spindle, plunge, retract, end.
HandMadeMoves WithDrillBank()
{
    HandMadeMoves m;
    m.Point(9, {0, 0, 20});
    m.Line(2, {0, 0, 20}, {10, 0, 6});
    m.DrillBank({10, 0, 6}, {10, 0, 6}, {10, 0, -4}, {{10, 0, -4}});
    m.Line(7, {10, 0, 6}, {10, 0, -1});
    m.Line(8, {10, 0, -1}, {10, 0, 6});
    m.Point(10, {0, 0, 20});
    return m;
}

// Runs one toolpath into three kinds of output: a plain one, one without and one with rotary
// support, and then tries a toolpath that has no tool.
TEST_F(Toolpath, OutputWalksTheMovesIntoTheOutput)
{
    mcToolpath toolpath("Cut", EndMill(1000, 500, 1), mcToolpathPosData(), nullptr);
    const HandMadeMoves m = SmallCut();
    toolpath.SetMoves(m.Take(), m.Length());
    OutputLog log;
    RecordingOutput output(log);
    ASSERT_TRUE(toolpath.Output(&output, true, nullptr));
    // Rapid, plunge, feed, the arc's two feeds, retract; run markers never reach the output.
    EXPECT_EQ(log.kinds, (std::vector<int32_t>{omRapid, omPlunge, omFeed, omFeed, omFeed, omRetract}));

    // A rotary toolpath is refused by an output without rotary support before any move.
    toolpath.SetBool("IsRotaryToolpath", true);
    OutputLog flatLog;
    RecordingOutput flat(flatLog);
    EXPECT_FALSE(toolpath.Output(&flat, true, nullptr));
    EXPECT_TRUE(flatLog.kinds.empty());
    OutputLog rotaryLog;
    RecordingOutput rotary(rotaryLog, true);
    EXPECT_TRUE(toolpath.Output(&rotary, true, nullptr));
    // The same six moves as in the plain walk: marking the toolpath rotary decides who may receive
    // it, not what is sent.
    EXPECT_EQ(rotaryLog.kinds.size(), 6u);

    // No tool: no information block, no walk.
    mcToolpath toolless;
    toolless.SetMoves(m.Take(), m.Length());
    OutputLog noneLog;
    RecordingOutput none(noneLog);
    EXPECT_FALSE(toolless.Output(&none, true, nullptr));
    EXPECT_TRUE(noneLog.kinds.empty());
}

// Covers both ways to simulate, into an output that the installed factory makes and into one that
// the caller passes in, and how each treats a drill-bank group.
TEST_F(Toolpath, SimulateWalksDrillBanksIntoTheSimulationOutput)
{
    mcToolpath toolpath("Bank", EndMill(1000, 500, 1), mcToolpathPosData(), nullptr);
    const HandMadeMoves m = WithDrillBank();
    toolpath.SetMoves(m.Take(), m.Length());

    // Until the simulation installs its output, there is nothing to simulate into.
    testsupport::ScopedHooks<mcSimulationOutputFactory, &InstallSimulationOutputFactory> factory(
        mcSimulationOutputFactory{});
    // The factory installed above is empty, so the call has nowhere to send the moves and fails.
    EXPECT_FALSE(toolpath.Simulate(nullptr, nullptr, nullptr, nullptr, 0));

    OutputLog made;
    // The simulation owns the output it gets from here and deletes it when done, so what it saw is
    // kept in the log made outside.
    InstallSimulationOutputFactory([&](mcToolpath& tp, cmMeshModel*, k3dIGraphicsView*) {
        EXPECT_EQ(&tp, &toolpath);
        return std::unique_ptr<mcToolpathOutput>(std::make_unique<RecordingOutput>(made));
    });
    std::vector<bool> toolbox;
    utToolboxHooks installed;
    installed.enableToolpathToolbox = [&](bool enable) { toolbox.push_back(enable); };
    testsupport::ScopedToolboxHooks hooks(installed);
    // Taken beforehand, so the test holds even if something else has already raised the count.
    const int working = GetWorkingCount();
    EXPECT_TRUE(toolpath.Simulate(nullptr, nullptr, nullptr, nullptr, mcToolpath::kSimulateEnableToolbox));
    EXPECT_EQ(made.begun, &toolpath);
    EXPECT_EQ(made.ended, 1);
    // One higher while the moves are walked and back afterwards: the working state is entered and
    // left in balance.
    EXPECT_EQ(made.workingDuringMoves, working + 1);
    EXPECT_EQ(GetWorkingCount(), working);
    EXPECT_EQ(toolbox, std::vector<bool>{true});
    // Checked first, since reading the front or back of an empty list is undefined.
    ASSERT_FALSE(made.kinds.empty());
    EXPECT_EQ(made.kinds.front(), omRapid);
    EXPECT_EQ(made.kinds.back(), omRetract);

    // A plain walk steps over the group; the simulation visits its three records too.
    OutputLog plain;
    RecordingOutput plainOutput(plain);
    mcToolpathOutputState plainCursor(&toolpath, &plainOutput, nullptr);
    ASSERT_TRUE(toolpath.Output(&plainOutput, true, &plainCursor));
    EXPECT_EQ(plain.kinds, (std::vector<int32_t>{omRapid, omPlunge, omRetract}));
    // Four records. The simulation below adds the group's head, its one spindle and its end
    // record, which makes 7.
    EXPECT_EQ(plainCursor.m_movesWalked, 4);

    // A given output is begun and walked, but not ended: it is the caller's.
    OutputLog given;
    RecordingOutput givenOutput(given);
    mcToolpathOutputState cursor(&toolpath, &givenOutput, nullptr);
    EXPECT_TRUE(toolpath.Simulate(nullptr, nullptr, &givenOutput, &cursor, 0));
    EXPECT_EQ(cursor.m_movesWalked, 7);
    EXPECT_EQ(given.begun, &toolpath);
    EXPECT_EQ(given.ended, 0);
    // An output passed in sees the same moves as one from the factory.
    EXPECT_EQ(given.kinds, made.kinds);
    // The flags were 0 this time, so the toolbox was not touched again.
    EXPECT_EQ(toolbox.size(), 1u);

    // Without a tool or moves there is nothing to simulate.
    mcToolpath empty;
    // Fails although an output is given, so a toolpath with neither tool nor moves is turned away
    // on its own account.
    EXPECT_FALSE(empty.Simulate(nullptr, nullptr, &givenOutput, nullptr, 0));
}

} // namespace
