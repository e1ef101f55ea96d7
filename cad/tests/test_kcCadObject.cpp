/*
 * Pins down what the common base of the drawing objects promises: default attributes, the stored
 * record in its six versions, cached extents, copying, parameters, contour export and pen choice.
 * Records are built by hand with CommonFields and a tail that grows with the version, then
 * compared with what Serialize writes or fed to it. Two small derived classes supply what the base
 * lacks, a contour and a computed box. The expected flags and state are literal bit patterns
 * because they are part of the stored form, so a renumbered bit shows up here as a failure.
 */
#include "cad/kcCadObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ge/geMatrix3.h"
#include "foundation/params/utParameterList.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/tests/ContourFixtures.h"
#include "testsupport/RecordBytes.h"
#include "testsupport/RecordingGraphicsView.h"

using testsupport::Bytes;

namespace {

// An object with a contour of its own, as the vector objects have.
class ContourObject : public kcCadObject {
public:
    // Takes ownership; GetContour lends the pointer, which stays good as long as the object lives.
    explicit ContourObject(std::unique_ptr<kdContour> contour) : m_contour(std::move(contour)) {}
    kdContour* GetContour() override { return m_contour.get(); }

private:
    std::unique_ptr<kdContour> m_contour;
};

// An object whose box is computed, counting the computations.
class BoxObject : public kcCadObject {
public:
    geBox2 box;
    int computed = 0;
    // Called by GetExtents while the cached box is unset. The result goes into m_extents, and
    // leaving it unset means the next query computes again.
    void CalculateExtents() override
    {
        ++computed;
        m_extents = box;
    }
};

// Sixteen consecutive byte values from the seed, so MakeGuid(1) holds 1 to 16 and MakeGuid(100)
// holds 100 to 115. A byte out of place or two ids swapped in a record therefore shows in a
// comparison.
GUID MakeGuid(uint8_t seed)
{
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i);
    return GUID::FromBytes(bytes);
}

// The id goes in as 16 bare bytes with no length before them, which the fixed offsets into a
// record rely on.
Bytes& AddGuid(Bytes& bytes, const GUID& id)
{
    uint8_t raw[16];
    id.ToBytes(raw);
    return bytes.raw(raw, 16);
}

// The fields every version holds, as a stored record opens.
Bytes CommonFields(int32_t version, uint32_t flags, uint32_t state)
{
    // The order is the stored format: version, id, layer id, colour, user value, flags, state,
    // revision, 56 bytes in all. The tests that use it expect the ids, 0x00123456, 77 and 9 by
    // value, so a change here must be made there too.
    Bytes bytes;
    bytes.i32(version);
    AddGuid(bytes, MakeGuid(1));
    AddGuid(bytes, MakeGuid(100));
    bytes.i32(0x00123456).i32(77).u32(flags).u32(state).i32(9);
    return bytes;
}

} // namespace

TEST(kcCadObject, NewObjectHasTheDefaultAttributes)
{
    kcCadObject object;
    EXPECT_EQ(object.GetFlags(), 0x82u);
    // MarkA is already among these bits and MarkB is not; setting MarkB adds 0x40 and gives the
    // 0x6a seen in later tests.
    EXPECT_EQ(object.GetState(), 0x2au);
    EXPECT_TRUE(object.HasStateFlag(kcCadObject::Shown));
    EXPECT_TRUE(object.IsMarkA());
    EXPECT_FALSE(object.IsMarkB());
    EXPECT_FALSE(object.IsSelected());
    EXPECT_EQ(object.GetSheetIndex(), 0);
    EXPECT_EQ(object.GetNumericId(), -1);
    EXPECT_EQ(object.GetColour(), 0);
    EXPECT_EQ(object.GetUserValue(), 0);
    EXPECT_EQ(object.GetRevision(), 0);
    EXPECT_TRUE(object.GetLayerId().IsNull());
    EXPECT_FALSE(object.GetId().IsNull());
    EXPECT_EQ(object.GetParameters(), nullptr);
    EXPECT_TRUE(object.GetCachedExtents().isUnset());
    EXPECT_FALSE(object.GetRotationAnchor().IsSet());

    kcCadObject other;
    EXPECT_NE(object.GetId(), other.GetId());
    const GUID before = other.GetId();
    other.CreateNewId();
    EXPECT_NE(other.GetId(), before);
}

TEST(kcCadObject, StoresVersionSixFieldByField)
{
    kcCadObject object;
    object.SetId(MakeGuid(1));
    object.SetLayer(MakeGuid(100));
    object.SetColour(0x00123456);
    object.SetUserValue(77);
    object.SetFlag(0x80, false);
    object.SetFlag(0x1000, true); // not read, still stored
    object.SetMarkB(true);
    // Brings the revision to the 9 that CommonFields writes; there is no setter used here, just
    // the increment.
    for (int i = 0; i < 9; ++i)
        object.IncrementRevision();
    object.SetNumericId(42);
    object.SetSheetIndex(3);
    object.GetRotationAnchor().SetPoint({1.5, -2.5});

    // Flags: 0x82 less 0x80 plus 0x1000 is 0x1002. State: the default 0x2a with MarkB's 0x40 is
    // 0x6a.
    Bytes expected = CommonFields(6, 0x1002, 0x6a);
    // After the common fields come the numeric id, the parameter list, the sheet, and the anchor
    // as a set mark with two coordinates. The object has no parameters, so a 16-bit zero stands
    // where the list would be.
    expected.i32(42).u16(0).i32(3).i32(1).f64(1.5).f64(-2.5);
    EXPECT_EQ(testsupport::StoredRecord(object), expected.data);
}

TEST(kcCadObject, SelectedObjectIsStoredUnselectedAndStaysSelected)
{
    kcCadObject object;
    object.SetSelected(true);
    const std::vector<uint8_t> bytes = testsupport::StoredRecord(object);
    uint32_t storedState = 0;
    // The state lies at byte 48: 4 for the version, 32 for the two ids and 12 for colour, user
    // value and flags.
    std::memcpy(&storedState, bytes.data() + 4 + 16 + 16 + 12, 4);
    EXPECT_EQ(storedState, 0x2au);
    // Storing must leave the live object alone, so that saving a drawing doesn't drop the user's
    // selection.
    EXPECT_TRUE(object.IsSelected());

    kcCadObject read;
    testsupport::LoadRecord(read, bytes);
    EXPECT_FALSE(read.IsSelected());
    EXPECT_EQ(read.GetState(), 0x2au);
    EXPECT_EQ(read.GetId(), object.GetId());
}

TEST(kcCadObject, ReadsEveryOlderVersionAsItWasWritten)
{
    struct Case {
        int32_t version;
        uint32_t storedFlags;
        uint32_t flags;
        int32_t numericId;
        bool parameters;
        int32_t sheet;
        bool anchor;
    };
    // Versions below 4 were always coloured by layer and drawn; fields come in with their versions.
    const Case cases[] = {
        {1, 0x0, 0x82, -1, false, 0, false}, {2, 0x1, 0x83, 5, false, 0, false}, {3, 0x0, 0x82, 5, true, 0, false},
        {4, 0x0, 0x00, 5, true, 0, false},   {5, 0x4, 0x04, 5, true, 2, false},  {6, 0x0, 0x00, 5, true, 2, true},
    };
    // Each record is the common part plus the fields its version had. For versions 1 to 3 the
    // reader adds 0x82 to the stored flags, so 0x1 becomes 0x83; from version 4 on the flags are
    // taken as stored, so 0x0 stays 0x0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        MemoryArchiveStream stream;
        {
            Archive ar(stream, Archive::Store);
            // State 0x42 differs from the default 0x2a, so the check below proves that it was read
            // and not left over from construction.
            Bytes common = CommonFields(c.version, c.storedFlags, 0x42);
            ar.Write(common.data.data(), common.data.size());
            if (c.version >= 2)
                ar << int32_t(5);
            // Built for each case but written from version 3 on. Its one value is read back below
            // to show that the list itself came through, not just a pointer.
            utParameterList list;
            list.SetInt("Passes", 4);
            if (c.version >= 3)
                ar.WriteObject(&list);
            if (c.version >= 5)
                ar << int32_t(2);
            if (c.version >= 6)
                ar << int32_t(1) << 7.0 << 8.0;
        }
        kcCadObject object;
        Archive in(stream, Archive::Load);
        object.Serialize(in);
        // The reader must use up the record exactly; a field read too many or too few would shift
        // whatever follows the object in a real archive.
        EXPECT_EQ(stream.Position(), stream.Bytes().size());
        EXPECT_EQ(object.GetId(), MakeGuid(1));
        EXPECT_EQ(object.GetLayerId(), MakeGuid(100));
        EXPECT_EQ(object.GetColour(), 0x00123456);
        EXPECT_EQ(object.GetUserValue(), 77);
        EXPECT_EQ(object.GetState(), 0x42u);
        EXPECT_EQ(object.GetRevision(), 9);
        EXPECT_EQ(object.GetFlags(), c.flags);
        // Version 1 has no numeric id, so the constructor's -1 must survive the load.
        EXPECT_EQ(object.GetNumericId(), c.numericId);
        ASSERT_EQ(object.GetParameters() != nullptr, c.parameters);
        if (c.parameters) {
            EXPECT_EQ(object.GetIntParameter("Passes", 0, false), 4);
        }
        EXPECT_EQ(object.GetSheetIndex(), c.sheet);
        EXPECT_EQ(object.GetRotationAnchor().IsSet(), c.anchor);
        if (c.anchor) {
            EXPECT_EQ(object.GetRotationAnchor().GetPoint().x, 7.0);
            EXPECT_EQ(object.GetRotationAnchor().GetPoint().y, 8.0);
        }
        // The box isn't part of the record, so a loaded object has to compute it on first use.
        EXPECT_TRUE(object.GetCachedExtents().isUnset());
    }
}

TEST(kcCadObject, NewerOrNegativeVersionIsRefused)
{
    // Version 6 is the newest, so 7 is the first that must be refused. The record ends after the
    // common fields, and the exact message separates a refusal by version from a failure to read
    // on.
    for (int32_t version : {7, 100, -1}) {
        SCOPED_TRACE(version);
        kcCadObject object;
        Bytes record = CommonFields(version, 0, 0);
        EXPECT_EQ(testsupport::LoadRecordThrows(object, record.data), "kcCadObject::Serialize - wrong version");
    }
}

TEST(kcCadObject, RoundTripsByClassNameAndCutRecordsFailCleanly)
{
    kcCadObject object;
    object.SetLayer(MakeGuid(50));
    object.SetStringParameter("Name", "Outline");
    object.SetDoubleParameter("_Depth", 2.5);
    object.SetSheetIndex(1);
    object.GetRotationAnchor().SetPoint({3, 4});
    MemoryArchiveStream stream;
    {
        Archive ar(stream, Archive::Store);
        ar.WriteObject(&object);
    }
    {
        Archive ar(stream, Archive::Load);
        std::unique_ptr<kcCadObject> read(ar.ReadObjectAs<kcCadObject>());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetId(), object.GetId());
        EXPECT_EQ(read->GetLayerId(), object.GetLayerId());
        EXPECT_EQ(read->GetStringParameter("Name", "", false), "Outline");
        EXPECT_EQ(read->GetDoubleParameter("_Depth", 0, false), 2.5);
        EXPECT_EQ(read->GetSheetIndex(), 1);
        EXPECT_EQ(read->GetRotationAnchor().GetPoint().y, 4.0);
    }
    const std::vector<uint8_t>& bytes = stream.Bytes();
    // Tries each proper prefix, from no bytes to one short of the whole, so the cut falls inside
    // the class name, the ids, the parameters and the anchor in turn. Each must end in
    // ArchiveError and not in a half-read object.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        MemoryArchiveStream shortStream(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
        Archive ar(shortStream, Archive::Load);
        // The delete frees the object should a cut record load after all, so a failing check
        // doesn't also leak.
        EXPECT_THROW(delete ar.ReadObject(), ArchiveError) << "cut at " << cut;
    }
}

TEST(kcCadObject, ExtentsAreComputedWhileUnset)
{
    BoxObject object;
    EXPECT_TRUE(object.GetExtents().isUnset());
    EXPECT_TRUE(object.GetExtents().isUnset());
    EXPECT_EQ(object.computed, 2); // an unset answer is computed again

    object.box = geBox2({0, 0}, {2, 1});
    EXPECT_EQ(object.GetExtents().max.x, 2.0);
    object.box = geBox2({0, 0}, {5, 5});
    EXPECT_EQ(object.GetExtents().max.x, 2.0); // cached
    // Two queries found the box unset and the third filled it; the fourth was answered from the
    // cache although the source box had already changed.
    EXPECT_EQ(object.computed, 3);
    // The object can't notice that its source box changed; code that changes the geometry has to
    // drop the cached box itself.
    object.InvalidateExtents();
    EXPECT_EQ(object.GetExtents().max.x, 5.0);

    // Box selection holds the whole box, borders included; crossing does not change that here.
    EXPECT_TRUE(object.IsInBox(geBox2({0, 0}, {5, 5}), false, nullptr));
    // The test box ends at 4.9 and the object at 5, so it sticks out by 0.1 and is rejected even
    // with crossing on.
    EXPECT_FALSE(object.IsInBox(geBox2({0, 0}, {4.9, 5}), true, nullptr));
}

TEST(kcCadObject, CopyAttributesTakesAttributesButNotIdentityPlaceOrParameters)
{
    kcCadObject source;
    source.SetLayer(MakeGuid(9));
    source.SetColour(0xFF);
    source.SetUserValue(5);
    source.SetFlag(0x80, false);
    source.SetMarkB(true);
    source.SetSelected(true);
    source.IncrementRevision();
    source.SetSheetIndex(4);
    source.SetNumericId(12);
    source.SetIntParameter("A", 1);

    kcCadObject target;
    // The target gets a sheet, a parameter and an anchor of its own, so the checks can tell
    // attributes that were left alone from ones that were overwritten.
    target.SetSheetIndex(2);
    target.SetIntParameter("B", 2);
    target.GetRotationAnchor().SetPoint({1, 1});
    const GUID id = target.GetId();
    target.CopyAttributes(&source);
    EXPECT_EQ(target.GetLayerId(), MakeGuid(9));
    EXPECT_EQ(target.GetColour(), 0xFF);
    EXPECT_EQ(target.GetUserValue(), 5);
    // The default 0x82 without the 0x80 cleared on the source: the flags are replaced as a whole,
    // not merged with the target's.
    EXPECT_EQ(target.GetFlags(), 0x02u);
    EXPECT_EQ(target.GetState(), 0x6au); // the source's state without Selected
    EXPECT_EQ(target.GetRevision(), 1);
    EXPECT_EQ(target.GetId(), id);
    EXPECT_EQ(target.GetSheetIndex(), 2);
    EXPECT_EQ(target.GetNumericId(), -1);
    EXPECT_FALSE(target.HasParameter("A", utParameter::Int));
    EXPECT_TRUE(target.GetRotationAnchor().IsSet());
    // A null source is accepted and leaves the earlier values in place.
    target.CopyAttributes(nullptr);
    EXPECT_EQ(target.GetColour(), 0xFF);
}

TEST(kcCadObject, CopyParametersMergesAsAsked)
{
    kcCadObject source;
    source.SetIntParameter("Passes", 3);
    source.SetIntParameter("_Hidden", 1);

    struct Case {
        bool includeHidden, replace;
        int32_t passes;
        bool hidden;
    };
    // A leading underscore makes a parameter hidden. Without replace, the target's 9 wins over the
    // source's 3 but a missing name is still added, as the second case shows with _Hidden. With
    // replace the 3 wins, while _Hidden stays out because it wasn't asked for.
    for (const Case& c : {Case{false, false, 9, false}, Case{true, false, 9, true}, Case{false, true, 3, false}}) {
        kcCadObject target;
        target.SetIntParameter("Passes", 9);
        target.CopyParameters(&source, c.includeHidden, c.replace);
        EXPECT_EQ(target.GetIntParameter("Passes", 0, false), c.passes);
        EXPECT_EQ(target.HasParameter("_Hidden", utParameter::Int), c.hidden);
    }
    // An empty source must not leave an empty list behind, even with both options on; the second
    // copy then shows that a list is made once there is something to put in it.
    kcCadObject empty, target;
    target.CopyParameters(&empty, true, true);
    EXPECT_EQ(target.GetParameters(), nullptr);
    target.CopyParameters(&source, false, false);
    ASSERT_NE(target.GetParameters(), nullptr);
    EXPECT_EQ(target.GetIntParameter("Passes", 0, false), 3);
}

TEST(kcCadObject, ParameterReadersMakeNoListWritersDo)
{
    kcCadObject object;
    // The last argument asks for the default to be added when the name is missing. Without a list
    // there is nowhere to add it, so the default is returned and the object stays without
    // parameters.
    EXPECT_EQ(object.GetDoubleParameter("Depth", 1.25, true), 1.25);
    EXPECT_EQ(object.GetStringParameter("Name", "none", true), "none");
    EXPECT_FALSE(object.HasParameter("Depth", utParameter::Double));
    EXPECT_FALSE(object.RemoveParameter("Depth", utParameter::Double));
    EXPECT_EQ(object.GetParameters(), nullptr);

    object.SetGuidParameter("Source", MakeGuid(3));
    ASSERT_NE(object.GetParameters(), nullptr);
    EXPECT_EQ(object.GetGuidParameter("Source", GUID::Null(), false), MakeGuid(3));
    // The same call as at the start, but the list made by the writer now exists, so Depth is
    // stored with its default of 1.25.
    EXPECT_EQ(object.GetDoubleParameter("Depth", 1.25, true), 1.25);
    EXPECT_TRUE(object.HasParameter("Depth", utParameter::Double)); // added now that a list exists
    EXPECT_TRUE(object.RemoveParameter("Depth", utParameter::Double));
}

TEST(kcCadObject, AppendContoursHandsOutACloneCarryingTheObjectsId)
{
    kcCadObject plain;
    kdContourGroup group(true);
    // The caller starts this at true and an object lacking a mark clears it, so one flag can
    // gather the answer over many objects. An object without a contour returns false and leaves it
    // alone.
    bool allMarked = true;
    EXPECT_FALSE(plain.AppendContours(group, 0.01, &allMarked));
    EXPECT_TRUE(allMarked);
    EXPECT_TRUE(group.IsEmpty());

    ContourObject object(contourtest::UnitSquare());
    EXPECT_TRUE(object.AppendContours(group, 0.01, &allMarked));
    EXPECT_FALSE(allMarked); // MarkB is clear on a new object
    ASSERT_EQ(group.GetCount(), 1);
    // The group gets a copy, so changing it can't touch the object's geometry; the copy carries
    // the object's id so that it can be traced back.
    EXPECT_NE(group.FirstContour(), object.GetContour());
    EXPECT_EQ(group.FirstContour()->GetGuid(), object.GetId());
    EXPECT_EQ(group.FirstContour()->GetSpanCount(), object.GetContour()->GetSpanCount());

    object.SetMarkB(true);
    // Set again by hand because the previous call cleared it.
    allMarked = true;
    EXPECT_TRUE(object.AppendContours(group, 0.01, &allMarked));
    EXPECT_TRUE(allMarked);
    // With MarkB still set, clearing MarkA is enough to clear the flag: both marks are needed.
    object.SetMarkA(false);
    EXPECT_TRUE(object.AppendContours(group, 0.01, &allMarked));
    EXPECT_FALSE(allMarked);
    EXPECT_TRUE(object.AppendContours(group, 0.01, nullptr));
    // Four calls on the contour object added one contour each, the one with a null flag included;
    // the plain object added none.
    EXPECT_EQ(group.GetCount(), 4);
}

TEST(kcCadObject, PenFollowsLayerOrOwnColourAndTheViewsSelection)
{
    struct Case {
        const char* name;
        bool byLayer, selected;
        uint32_t highlight;
        bool highlightOn;
        uint32_t colour;
        bool dotted;
    };
    // Three different colours, so the recorded pen tells which source was chosen.
    constexpr uint32_t layer = 0x00AA0000, own = 0x000000BB, highlight = 0x0000FF00;
    // Selection takes the view's highlight colour ahead of both the layer's and the object's own.
    // highlightOn decides the dotting, not the colour: switched off, the pen is solid but still
    // highlighted. The value 0xFFFFFFFE stands for no selection colour, so the pen falls back to
    // the layer's and just the dots show the selection.
    const Case cases[] = {
        {"by layer", true, false, highlight, true, layer, false},
        {"own colour", false, false, highlight, true, own, false},
        {"selected", false, true, highlight, true, highlight, true},
        {"selected, solid style", true, true, highlight, false, highlight, false},
        {"selected, no selection colour", true, true, 0xFFFFFFFE, true, layer, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::RecordingGraphicsView view;
        view.highlightColour = c.highlight;
        view.highlightOn = c.highlightOn;
        kcCadObject object;
        object.SetColour(static_cast<int32_t>(own));
        object.SetFlag(kcCadObject::ColourByLayer, c.byLayer);
        object.SetSelected(c.selected);
        object.SelectPen(&view, layer);
        ASSERT_EQ(view.calls.size(), 1u);
        EXPECT_EQ(view.calls[0].colour, c.colour);
        EXPECT_EQ(view.calls[0].dotted, c.dotted);
    }
}
