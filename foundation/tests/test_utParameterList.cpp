/*
 * Checks how a parameter list looks up, merges and copies its entries, and that its two stored
 * forms keep their exact bytes. Describe turns a list into one line of text, so a comparison
 * covers names, types, values and order together. SampleList supplies one entry of each storable
 * type; its bytes are spelled out by hand for the archive form and the tagged form, compared with
 * what the list writes, and read back into a list that already holds an entry. Failing input is
 * built field by field in the same way, and the tests also look at what the list still holds
 * afterwards.
 */
#include "foundation/params/utParameterList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/tagged/tfInstanceRecords.h"
#include "foundation/tagged/tfStreamIO.h"
#include "foundation/tagged/tfTaggedRecord.h"
#include "platform/Number.h"
#include "testsupport/RecordBytes.h"
#include "testsupport/TestEnvironment.h"

using testsupport::Bytes;

namespace {

// On a little-endian machine these sixteen bytes lie in memory as 1 to 16 in order, so a swapped
// field would show at once in the stored forms, while the text form begins 04030201-0605-0807.
const GUID kGuid = {0x04030201, 0x0605, 0x0807, {9, 10, 11, 12, 13, 14, 15, 16}};

// "name:type=value" for every entry, head first, so that whole lists compare as one text.
std::string Describe(const utParameterList& list)
{
    std::string text;
    for (size_t i = 0; i < list.GetCount(); ++i) {
        const utParameter& p = *list.GetAt(i);
        // The blank goes between entries and not in front of the first. Even a nameless entry
        // leaves its colon and value in the text, so the check for empty text still holds after
        // one.
        text += text.empty() ? "" : " ";
        text += p.GetName() + ":";
        switch (p.GetType()) {
        case utParameter::Double: text += "d=" + FormatNumber("%g", p.GetDouble()); break;
        case utParameter::Int: text += "i=" + std::to_string(p.GetInt()); break;
        case utParameter::Bool: text += p.GetBool() ? "b=true" : "b=false"; break;
        case utParameter::String: text += "s=" + p.GetString(); break;
        case utParameter::Guid: text += "g=" + p.GetGuid().ToString(GUID::TextForm::PlainLower); break;
        // A parameter that carries no value reports a type outside the five cases and lands here.
        default: text += "unset"; break;
        }
    }
    return text;
}

// A parameter as a stored file may hold one: a type code outside 0-4 and no value.
std::unique_ptr<utParameter> UnsetParameter(const char* name)
{
    auto p = std::make_unique<utParameter>();
    // Version 2, the name, then type code 7. Loading accepts the unknown code and leaves the
    // parameter without a value.
    testsupport::LoadRecord(*p, Bytes().i32(2).text(name).i32(7).data);
    return p;
}

// One of every type, as the byte-exact forms below expect them.
utParameterList SampleList()
{
    // The order of these calls is the order of the stored records, and the type codes come out as
    // 0 to 4 in turn. A change to a name or value here has to be carried into both byte tables and
    // the array of sizes below.
    utParameterList list;
    list.SetDouble("Depth", 2.5);
    list.SetInt("Passes", -3);
    list.SetBool("On", true);
    list.SetString("Tool", "ab");
    list.SetGuid("Id", kGuid);
    return list;
}

} // namespace

TEST(utParameterList, KeyIsTheNameWithoutCaseAndTheType)
{
    utParameterList list;
    list.SetDouble("Depth", 1.0);
    // The second call finds the first entry despite the other case, changes its value and leaves
    // the spelling Depth as it was.
    list.SetDouble("DEPTH", 2.0);
    EXPECT_EQ(Describe(list), "Depth:d=2");
    // Another type is another key, so these two join the list beside the double of the same name.
    list.SetInt("Depth", 3);
    list.SetString("depth", "x");
    EXPECT_EQ(Describe(list), "Depth:d=2 Depth:i=3 depth:s=x");
    EXPECT_EQ(list.Find("dEpTh", utParameter::Int)->GetInt(), 3);
    EXPECT_FALSE(list.Exists("Depth", utParameter::Bool));

    // A set with an empty name appends each time; nameless entries are never found again.
    list.SetDouble("", 1.0);
    list.SetDouble("", 2.0);
    EXPECT_EQ(list.GetCount(), 5u);
    EXPECT_FALSE(list.Exists("", utParameter::Double));
    // The stored 1 and 2 stay out of reach: the lookup by an empty name misses and the default 9
    // comes back.
    EXPECT_EQ(list.GetDouble("", 9.0, false), 9.0);

    EXPECT_TRUE(list.Remove("DEPTH", utParameter::Int));
    // The first call took out the int entry, so its key is gone now, while the double and the
    // string of that name stay.
    EXPECT_FALSE(list.Remove("DEPTH", utParameter::Int));
    EXPECT_EQ(Describe(list), "Depth:d=2 depth:s=x :d=1 :d=2");

    // A setter of another kind on the entry itself makes it of that kind.
    utParameter* p = list.Find("Depth", utParameter::Double);
    // Find hands out the list's own entry, so the change shows in the list without a further call,
    // and the entry's key moves from double to bool.
    p->SetBool(true);
    EXPECT_EQ(p->GetType(), utParameter::Bool);
    EXPECT_TRUE(list.Exists("Depth", utParameter::Bool));
}

TEST(utParameterList, GettersStoreTheDefaultOnlyWhenAsked)
{
    utParameterList list;
    // With the last argument false, a miss returns the default and leaves the list alone, which
    // the empty list at the end of this group confirms.
    EXPECT_EQ(list.GetDouble("X", 2.5, false), 2.5);
    EXPECT_EQ(list.GetInt("N", 7, false), 7);
    EXPECT_TRUE(list.GetBool("B", true, false));
    EXPECT_EQ(list.GetString("S", "dflt", false), "dflt");
    EXPECT_EQ(list.GetGuid("G", kGuid, false), kGuid);
    EXPECT_TRUE(list.IsEmpty());

    EXPECT_EQ(list.GetDouble("X", 2.5, true), 2.5);
    EXPECT_EQ(list.GetInt("N", 7, true), 7);
    // A default of false is stored like any other value, so B appears in the text below.
    EXPECT_FALSE(list.GetBool("B", false, true));
    EXPECT_EQ(list.GetString("S", "dflt", true), "dflt");
    EXPECT_EQ(list.GetGuid("G", kGuid, true), kGuid);
    EXPECT_EQ(Describe(list), "X:d=2.5 N:i=7 B:b=false S:s=dflt G:g=04030201-0605-0807-090a-0b0c0d0e0f10");

    // Found entries answer with their own values, whatever the default.
    EXPECT_EQ(list.GetDouble("x", 0.0, true), 2.5);
    EXPECT_EQ(list.GetString("s", "other", true), "dflt");
    EXPECT_EQ(list.GetCount(), 5u);
}

// The first flag decides what happens to keys that both lists have. The second decides whether
// names that start with an underscore take part at all.
TEST(utParameterList, MergeFollowsReplaceAndUnderscore)
{
    utParameterList base;
    base.SetDouble("B", 1);
    base.SetDouble("A", 1);
    base.SetDouble("_pdCut", 1);
    utParameterList other;
    other.SetDouble("b", 2);
    other.SetDouble("_pdCut", 2);
    other.SetDouble("C", 2);
    // Shares its name with the double A in the base but has another type, so it joins as a new
    // entry in all four cases and replaces nothing.
    other.SetInt("A", 5);
    other.SetDouble("_new", 2);
    // Has no value, so Merge passes it over and none of the expected texts contains U.
    other.Append(UnsetParameter("U"));

    struct Case {
        bool replace, withUnderscore;
        const char* expected;
    };
    // With both flags true, B leaves and b joins the tail, giving A _pdCut b; then _pdCut leaves
    // and joins again, giving A b _pdCut; C, the int A and _new follow.
    const Case cases[] = {
        {false, false, "B:d=1 A:d=1 _pdCut:d=1 C:d=2 A:i=5"},
        // A replaced entry leaves its place and comes in at the tail, under the other's name.
        {true, false, "A:d=1 _pdCut:d=1 b:d=2 C:d=2 A:i=5"},
        {false, true, "B:d=1 A:d=1 _pdCut:d=1 C:d=2 A:i=5 _new:d=2"},
        {true, true, "A:d=1 b:d=2 _pdCut:d=2 C:d=2 A:i=5 _new:d=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.replace) + std::to_string(c.withUnderscore));
        // Merge changes the list it is called on, so each case starts from its own copy of the
        // base.
        utParameterList list(base);
        list.Merge(&other, c.replace, c.withUnderscore);
        EXPECT_EQ(Describe(list), c.expected);
    }

    utParameterList list(base);
    // A null list has nothing to give. A list merged into itself stays as it is, even with replace
    // on, where entries would otherwise move to the tail.
    list.Merge(nullptr, true, true);
    list.Merge(&list, true, true);
    EXPECT_EQ(Describe(list), Describe(base));
}

TEST(utParameterList, CopyTakesOnlySetParameters)
{
    utParameterList other;
    other.SetDouble("A", 1);
    other.Append(UnsetParameter("U"));
    other.SetString("S", "t");
    ASSERT_EQ(other.GetCount(), 3u);
    // An unset parameter yields no clone, in keeping with the copies below, which lack it.
    EXPECT_FALSE(other.GetAt(1)->Clone());

    utParameterList list;
    // Copy replaces the content and does not merge, so Old is gone afterwards.
    list.SetInt("Old", 1);
    list.Copy(&other);
    EXPECT_EQ(Describe(list), "A:d=1 S:s=t");
    EXPECT_EQ(Describe(utParameterList(other)), "A:d=1 S:s=t");
    // Copying a list onto itself must not clear the entries before they are read. A null source,
    // by contrast, empties the list.
    list.Copy(&list);
    EXPECT_EQ(Describe(list), "A:d=1 S:s=t");
    list.Copy(nullptr);
    EXPECT_TRUE(list.IsEmpty());
}

TEST(utParameterList, ArchiveFormByteForByte)
{
    utParameterList list = SampleList();
    // The list version 1 and the count 5 come first. Each object then has a class tag, its own
    // version 2, the name, the type code and a value whose width depends on the type: 8 bytes for
    // a double, 4 for an int, 1 for a bool, a text, or 16 raw bytes for a GUID. The class name
    // appears once; later objects use 0x8001, the high bit together with index 1.
    const Bytes expected = Bytes()
                               .i32(1)
                               .i32(5)
                               .newClass("utParameter")
                               .i32(2)
                               .text("Depth")
                               .i32(0)
                               .f64(2.5)
                               .u16(0x8001) // the class met before
                               .i32(2)
                               .text("Passes")
                               .i32(1)
                               .i32(-3)
                               .u16(0x8001)
                               .i32(2)
                               .text("On")
                               .i32(2)
                               .u8(1)
                               .u16(0x8001)
                               .i32(2)
                               .text("Tool")
                               .i32(3)
                               .text("ab")
                               .u16(0x8001)
                               .i32(2)
                               .text("Id")
                               .i32(4)
                               .raw(&kGuid, 16);
    EXPECT_EQ(testsupport::StoredRecord(list), expected.data);

    // Reading appends to what the list holds.
    utParameterList back;
    back.SetInt("Kept", 1);
    testsupport::LoadRecord(back, expected.data);
    EXPECT_EQ(Describe(back), "Kept:i=1 " + Describe(list));
}

TEST(utParameterList, ArchiveOlderRecordsAndBadVersions)
{
    // For a double, versions 0 and 1 have the layout of version 2 apart from the number itself,
    // and both must still load.
    const Bytes v1 = Bytes().i32(1).text("Depth").i32(0).f64(4.0);
    const Bytes v0 = Bytes().i32(0).text("Depth").i32(0).f64(4.0);
    // An unknown type code stores no value: the next record follows at once.
    const Bytes odd = Bytes().i32(2).text("Odd").i32(9);
    const Bytes narrow = Bytes().i32(2).text("Name").i32(3).u8(3).ascii("abc"); // the older single-byte text
    const Bytes list = Bytes()
                           .i32(1)
                           .i32(4)
                           .newClass("utParameter")
                           .append(v1)
                           .u16(0x8001)
                           .append(v0)
                           .u16(0x8001)
                           .append(odd)
                           .u16(0x8001)
                           .append(narrow);
    utParameterList read;
    testsupport::LoadRecord(read, list.data);
    // The two Depth records share a key, yet both remain: reading appends and does not look for an
    // existing entry as the setters do.
    EXPECT_EQ(Describe(read), "Depth:d=4 Depth:d=4 Odd:unset Name:s=abc");

    struct Case {
        const char* what;
        Bytes bytes;
        const char* thrown;
    };
    // The stream numbers classes and objects together: the class gets 1 and the first parameter 2,
    // so a tag of 2 names that parameter again. A tag of 0 stands for no object.
    const Case cases[] = {
        {"parameter 3", Bytes().i32(1).i32(1).newClass("utParameter").i32(3).text("A").i32(0).f64(1),
         "utParameter::Serialize - wrong version"},
        {"list 2", Bytes().i32(2).i32(0), "utParameterList::Serialize - wrong version"},
        {"missing parameter", Bytes().i32(1).i32(1).u16(0), "utParameterList::Serialize - missing or shared parameter"},
        // The second object refers back to the first (index 2): one parameter cannot sit twice.
        {"shared parameter", Bytes().i32(1).i32(2).newClass("utParameter").append(v1).u16(2),
         "utParameterList::Serialize - missing or shared parameter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        utParameterList bad;
        EXPECT_EQ(testsupport::LoadRecordThrows(bad, c.bytes.data), c.thrown);
    }

    // A count of 0 or less reads nothing; a count beyond the bytes ends at the end of the stream.
    for (int32_t count : {0, -5}) {
        utParameterList none;
        testsupport::LoadRecord(none, Bytes().i32(1).i32(count).data);
        EXPECT_TRUE(none.IsEmpty());
    }
    // The count promises far more than the one record that follows. That record is read and kept,
    // then the stream ends, so a failed load can leave part of a list behind.
    utParameterList cut;
    EXPECT_THROW(testsupport::LoadRecord(cut, Bytes().i32(1).i32(0x7FFFFFFF).newClass("utParameter").append(v1).data),
                 ArchiveError);
    EXPECT_EQ(Describe(cut), "Depth:d=4");
}

TEST(utParameterList, TaggedFormByteForByte)
{
    const utParameterList list = SampleList();
    // Unlike the archive form, this one has no class tags, uses 16-bit versions for list and
    // parameter, and puts a length of 4 in front of the type code. Version and count take 6 bytes
    // and the parameters 29, 27, 16, 26 and 31, which makes 135 in all.
    const Bytes expected = Bytes()
                               .u16(1)
                               .u32(5)
                               .u16(1)
                               .tagged("Depth")
                               .u16(4)
                               .i32(0)
                               .f64(2.5)
                               .u16(1)
                               .tagged("Passes")
                               .u16(4)
                               .i32(1)
                               .i32(-3)
                               .u16(1)
                               .tagged("On")
                               .u16(4)
                               .i32(2)
                               .u8(1)
                               .u16(1)
                               .tagged("Tool")
                               .u16(4)
                               .i32(3)
                               .tagged("ab")
                               .u16(1)
                               .tagged("Id")
                               .u16(4)
                               .i32(4)
                               .raw(&kGuid, 16);
    tfMemoryIO out;
    ASSERT_EQ(list.WriteTagged(&out), tfOK);
    EXPECT_EQ(out.Bytes(), expected.data);
    // GetTaggedSize takes no stream and works apart from WriteTagged, so the two have to be kept
    // in step.
    EXPECT_EQ(list.GetTaggedSize(), expected.data.size());
    // Each parameter: 2 + the name's string size + 6 + the value's size.
    const uint32_t sizes[] = {2 + 13 + 6 + 8, 2 + 15 + 6 + 4, 2 + 7 + 6 + 1, 2 + 11 + 6 + 7, 2 + 7 + 6 + 16};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(list.GetAt(i)->GetTaggedSize(), sizes[i]) << i;
    // An empty name still costs its 3 bytes, and an unset parameter adds nothing for the value,
    // which gives 11.
    EXPECT_EQ(utParameter().GetTaggedSize(), 2u + 3 + 6);

    utParameterList back;
    back.SetInt("Kept", 1);
    tfMemoryIO in(expected.data);
    ASSERT_EQ(back.ReadTagged(&in), tfOK);
    EXPECT_EQ(Describe(back), "Kept:i=1 " + Describe(list));
    // A reader that took too few bytes could pass the comparison above and still leave the stream
    // in the wrong place for whatever comes next.
    EXPECT_TRUE(in.IsAtEnd());
}

TEST(utParameterList, TaggedFailuresGiveTheirCodes)
{
    utParameterList list = SampleList();
    // A missing stream has its own code, apart from failed reads and writes, for the list and for
    // a single parameter alike.
    EXPECT_EQ(list.WriteTagged(nullptr), tfErrNoStream);
    EXPECT_EQ(list.ReadTagged(nullptr), tfErrNoStream);
    EXPECT_EQ(utParameter("A", 1.0).WriteTagged(nullptr), tfErrNoStream);
    EXPECT_EQ(utParameter().ReadTagged(nullptr), tfErrNoStream);

    // An unset parameter cannot be written, nor a list that holds one.
    tfMemoryIO sink;
    EXPECT_EQ(utParameter().WriteTagged(&sink), tfErrWrite);
    // The sample list can be written by itself; the one unset entry at its tail makes the whole
    // write report failure.
    list.Append(UnsetParameter("U"));
    EXPECT_EQ(list.WriteTagged(&sink), tfErrWrite);

    // One good parameter record, for the cases that vary the list's own version or count.
    const Bytes depth = Bytes().u16(1).tagged("D").u16(4).i32(0).f64(1.5);
    struct Case {
        const char* what;
        Bytes bytes;
        int code;
        const char* kept; // what the list holds after the read
    };
    // A bad version of the list itself gives tfErrVersion, while trouble inside a parameter
    // reaches the caller as tfErrRead. Parameters read in full before it remain: with a count of
    // 0xFFFFFFFF and one record, D stays and the second read fails.
    const Case cases[] = {
        {"list version 2", Bytes().u16(2).u32(0), tfErrVersion, ""},
        {"parameter version 2", Bytes().u16(1).u32(1).u16(2).tagged("D").u16(4).i32(0).f64(1), tfErrRead, ""},
        {"type 5", Bytes().u16(1).u32(1).u16(1).tagged("D").u16(4).i32(5), tfErrRead, ""},
        {"type -1", Bytes().u16(1).u32(1).u16(1).tagged("D").u16(4).i32(-1), tfErrRead, ""},
        {"type of 8 bytes", Bytes().u16(1).u32(1).u16(1).tagged("D").u16(8).i32(0).i32(0).f64(1), tfErrRead, ""},
        {"string marker 0", Bytes().u16(1).u32(1).u16(1).u8(0).u16(0).u16(4).i32(0).f64(1), tfErrRead, ""},
        {"count beyond the bytes", Bytes().u16(1).u32(0xFFFFFFFF).append(depth), tfErrRead, "D:d=1.5"},
        {"version 0 reads", Bytes().u16(0).u32(1).append(depth), tfOK, "D:d=1.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        utParameterList read;
        tfMemoryIO in(c.bytes.data);
        EXPECT_EQ(read.ReadTagged(&in), c.code);
        EXPECT_EQ(Describe(read), c.kept);
    }
    // A parameter's own version above 1 is its tfErrVersion; the list reports the failed read.
    utParameter p;
    tfMemoryIO newer(Bytes().u16(2).tagged("D").u16(4).i32(0).f64(1).data);
    EXPECT_EQ(p.ReadTagged(&newer), tfErrVersion);

    // Every cut of a good list fails, and keeps the parameters read before the cut.
    tfMemoryIO whole;
    ASSERT_EQ(SampleList().WriteTagged(&whole), tfOK);
    // Starts with no bytes at all and ends one byte short of the whole, so the cut falls in the
    // version, in the count and in the fields of all five parameters. At the longest cut the GUID
    // lacks its last byte and four parameters are kept.
    for (size_t n = 0; n < whole.Bytes().size(); ++n) {
        tfMemoryIO in(std::vector<uint8_t>(whole.Bytes().begin(), whole.Bytes().begin() + n));
        utParameterList read;
        ASSERT_EQ(read.ReadTagged(&in), tfErrRead) << n;
        EXPECT_LT(read.GetCount(), 5u);
    }
}

// An empty name or text was once written as a zero-byte transfer, which the file stream refuses,
// so such a parameter could be neither saved (9) nor read back (10).
TEST(utParameterList, EmptyNameAndTextGoThroughAFile)
{
    utParameterList list;
    list.SetString("", "");
    list.SetString("Empty", "");
    const auto path = testsupport::FreshFolder("params") / "list.bin";
    {
        // The inner block destroys the writer before the same path is opened for reading.
        tfFileIO out(path, true);
        ASSERT_EQ(list.WriteTagged(&out), tfOK);
    }
    tfFileIO in(path, false);
    utParameterList back;
    ASSERT_EQ(back.ReadTagged(&in), tfOK);
    EXPECT_EQ(Describe(back), ":s= Empty:s=");
}

TEST(utParameterList, NodeRecordsCarryARealList)
{
    tfNodeProperties properties;
    properties.name = u"Rose";
    auto parameters = std::make_shared<utParameterList>();
    parameters->SetDouble("Height", 3.5);
    parameters->SetString("Script", "lua");
    properties.parameters = parameters;
    tfModelInstanceInfoRecord record(properties, kGuid);
    tfMemoryIO out;
    ASSERT_EQ(record.Write(&out), tfOK);
    // The list's bytes are part of the record's, so the record has to count them in its own size
    // too.
    EXPECT_EQ(out.Bytes().size(), record.GetSize());

    tfMemoryIO in(out.Bytes());
    const std::unique_ptr<tfTaggedRecord> back = tfReadRecord(&in);
    ASSERT_TRUE(back);
    // The cast to a reference throws when the record read is of another type. The pointer cast
    // after it gives null instead, which the assertion catches before the list is used.
    const auto& read = dynamic_cast<tfModelInstanceInfoRecord&>(*back);
    const auto* list = dynamic_cast<const utParameterList*>(read.parameters.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Describe(*list), "Height:d=3.5 Script:s=lua");

    // A node whose list is empty stores none.
    properties.parameters = std::make_shared<utParameterList>();
    tfModelInstanceInfoRecord empty(properties, kGuid);
    // Written out, an empty list would cost 6 bytes for its version and count. The difference is
    // the full size of the first list, so not even those are stored. The variable parameters still
    // points to that first list, since just the pointer in properties was changed.
    EXPECT_EQ(empty.GetSize(), record.GetSize() - parameters->GetTaggedSize());
}
